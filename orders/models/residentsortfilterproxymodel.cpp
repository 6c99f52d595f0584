#include "residentsortfilterproxymodel.h"

#include "proxyfilters.h"

#include <QDebug>

namespace {
enum Column { NameColumn = 0, RoomColumn = 2, UnitColumn = 4 };
}

ResidentSortFilterProxyModel::ResidentSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void ResidentSortFilterProxyModel::setFilterUnit(const QString &unit)
{
    m_unit = unit;
}

bool ResidentSortFilterProxyModel::checkUnitAvailable(const QString &unit) const
{
    return ProxyFilters::containsUnlessAll(m_unit, ProxyFilters::allUnits, unit);
}

void ResidentSortFilterProxyModel::setSortOrder(const QString &order)
{
    qInfo("resident sorting changed from proxy model");
    int column = -1;
    Qt::SortOrder direction = Qt::AscendingOrder;
    if (order == QLatin1String("Name (A-Z)")) {
        column = NameColumn;
    } else if (order == QLatin1String("Name (Z-A)")) {
        column = NameColumn;
        direction = Qt::DescendingOrder;
    } else if (order == QLatin1String("Room# (0-9)")) {
        column = RoomColumn;
    } else if (order == QLatin1String("Room# (9-0)")) {
        column = RoomColumn;
        direction = Qt::DescendingOrder;
    }
    // The base sorts its current order stably, so residents with equal keys would stay in the
    // order of the previous criteria. Going back to the source order first lets them keep the
    // order of the list.
    if (column != sortColumn())
        sort(-1, Qt::AscendingOrder);
    sort(column, direction);
}

bool ResidentSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    using namespace ProxyFilters;
    const QAbstractItemModel *source = sourceModel();
    if (!checkUnitAvailable(cell(source, sourceRow, UnitColumn, sourceParent).toString()))
        return false;
    const QRegExp filter = filterRegExp();
    return textMatches(filter, cell(source, sourceRow, NameColumn, sourceParent).toString())
        || textMatches(filter, cell(source, sourceRow, RoomColumn, sourceParent).toString());
}
