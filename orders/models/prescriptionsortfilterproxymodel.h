#pragma once

#include <QSortFilterProxyModel>

// Filters prescription and viewer pages by the search text (patient name or page address, and
// for an admission page its book's number or id), the unit, the order category and the
// desynced-only switch. It reads fixed columns of ViewerModel. Over PrescriptionModel the unit
// column is the metadata text (which carries the unit name) and the admission and sync columns
// do not exist, so every row reads as neither an admission nor synchronised. Never sorts.
class PrescriptionSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit PrescriptionSortFilterProxyModel(QObject *parent = nullptr);

    bool checkUnitAvailable(const QString &unit) const;
    bool checkOrderCatAvailable(const bool &admission) const;

public slots:
    QString filterunit();
    // The setters only store their value; the owner sets the filter text afterwards to apply it.
    void setFilterUnit(const QString &unit);
    void showDesyncedOnly(const bool &show);
    void setFilteredOrders(const QString &filteredOrder);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_unit;
    QString m_orderCategory;
    bool m_desyncedOnly = false;
};
