#pragma once

#include <QSortFilterProxyModel>

// Filters the residents by the search text (name or room) and the unit, and sorts them by the
// criteria chosen on the resident page.
class ResidentSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ResidentSortFilterProxyModel(QObject *parent = nullptr);

    // Only stores the unit; the owner sets the filter text afterwards to apply it.
    void setFilterUnit(const QString &unit);
    bool checkUnitAvailable(const QString &unit) const;
    // "Name (A-Z)", "Name (Z-A)", "Room# (0-9)", "Room# (9-0)"; any other text keeps the
    // source model's order.
    void setSortOrder(const QString &order);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_unit;
};
