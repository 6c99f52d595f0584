/*
 * Decides, for each source row, whether an admission book stays visible. The three tests in
 * filterAcceptsRow are joined with AND and read the book id, draft and sync cells by fixed column.
 */
#include "admissionsortfilterproxymodel.h"

#include "proxyfilters.h"

namespace {
// These positions follow AdmissionModelItem's field order: bookId is 0, isDraft is 4 and sync is
// 6.
enum Column { BookIdColumn = 0, IsDraftColumn = 4, SyncColumn = 6 };
}

AdmissionSortFilterProxyModel::AdmissionSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool AdmissionSortFilterProxyModel::checkItemAvailable(const QString &isDraft) const
{
    return ProxyFilters::containsUnlessAll(m_item, ProxyFilters::allItems, isDraft);
}

void AdmissionSortFilterProxyModel::setFilterItem(const QString &Item)
{
    m_item = Item;
}

void AdmissionSortFilterProxyModel::showDesyncedOnly(const bool &show)
{
    m_desyncedOnly = show;
}

bool AdmissionSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    using namespace ProxyFilters;
    const QAbstractItemModel *source = sourceModel();
    // The tests short-circuit, so a row that fails the search text never has its draft or sync
    // cell read.
    return textMatches(filterRegExp(), cell(source, sourceRow, BookIdColumn, sourceParent).toString())
        && checkItemAvailable(cell(source, sourceRow, IsDraftColumn, sourceParent).toString())
        && syncMatches(m_desyncedOnly, cell(source, sourceRow, SyncColumn, sourceParent).toBool());
}
