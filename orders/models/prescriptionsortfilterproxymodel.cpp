/*
 * Stores the unit, order-category and desynced-only settings and applies them together with the
 * search text in filterAcceptsRow. A row is kept only when it passes the text test, the unit test,
 * the category test and the sync test, each reading a fixed ViewerModel column.
 */
#include "prescriptionsortfilterproxymodel.h"

#include "proxyfilters.h"

namespace {
// Columns of ViewerModel.
enum Column {
    PatientNameColumn = 0,
    PageAddressColumn = 3,
    UnitColumn = 6,
    BookNoColumn = 12,
    BookIdColumn = 13,
    AdmissionColumn = 16,
    SyncColumn = 18
};
} // namespace

PrescriptionSortFilterProxyModel::PrescriptionSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool PrescriptionSortFilterProxyModel::checkUnitAvailable(const QString &unit) const
{
    // With m_unit set to "3 West", a row whose unit text is "3 West A" passes and "3 west" fails,
    // because the test is case-sensitive.
    return ProxyFilters::containsUnlessAll(m_unit, ProxyFilters::allUnits, unit);
}

bool PrescriptionSortFilterProxyModel::checkOrderCatAvailable(const bool &admission) const
{
    // With category "ADMISSION", only rows whose admission flag is true pass; any other non-empty
    // text keeps only the rows where it is false.
    return ProxyFilters::categoryMatches(m_orderCategory, admission);
}

QString PrescriptionSortFilterProxyModel::filterunit()
{
    return m_unit;
}

void PrescriptionSortFilterProxyModel::setFilterUnit(const QString &unit)
{
    m_unit = unit;
}

void PrescriptionSortFilterProxyModel::showDesyncedOnly(const bool &show)
{
    m_desyncedOnly = show;
}

void PrescriptionSortFilterProxyModel::setFilteredOrders(const QString &filteredOrder)
{
    m_orderCategory = filteredOrder;
}

bool PrescriptionSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    using namespace ProxyFilters;
    const QAbstractItemModel *source = sourceModel();
    const QRegExp filter = filterRegExp();
    // The admission flag is read once and used by both the text test and the category test.
    const bool admission = cell(source, sourceRow, AdmissionColumn, sourceParent).toBool();
    const auto matches = [&](int column) {
        return textMatches(filter, cell(source, sourceRow, column, sourceParent).toString());
    };
    // An admission page is also found by its book's number or id.
    const bool textPasses = matches(PatientNameColumn) || matches(PageAddressColumn)
        || (admission && (matches(BookNoColumn) || matches(BookIdColumn)));
    return textPasses && checkUnitAvailable(cell(source, sourceRow, UnitColumn, sourceParent).toString())
        && checkOrderCatAvailable(admission)
        && syncMatches(m_desyncedOnly, cell(source, sourceRow, SyncColumn, sourceParent).toBool());
}
