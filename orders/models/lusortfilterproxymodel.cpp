/*
 * Keeps LU rows whose code or description matches the search text, sorted by the code column's
 * text.
 */
#include "lusortfilterproxymodel.h"

#include "proxyfilters.h"

namespace {
enum Column { CodeColumn = 1, DescColumn = 2 };
}

LUSortFilterProxyModel::LUSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Calling sort before any source is set stores column 1 as the sort key, so rows are sorted as
    // they arrive.
    sort(CodeColumn, Qt::AscendingOrder);
}

void LUSortFilterProxyModel::setSortOrder(bool descending)
{
    sort(CodeColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool LUSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    using namespace ProxyFilters;
    const QAbstractItemModel *source = sourceModel();
    const QRegExp filter = filterRegExp();
    // A match in either the code or the description keeps the row; an empty pattern passes both.
    return textMatches(filter, cell(source, sourceRow, CodeColumn, sourceParent).toString())
        || textMatches(filter, cell(source, sourceRow, DescColumn, sourceParent).toString());
}
