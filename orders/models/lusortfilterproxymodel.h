#pragma once

#include <QSortFilterProxyModel>

// Filters the LU codes by the search text (code or description) and keeps them sorted by code,
// ascending from construction on.
class LUSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit LUSortFilterProxyModel(QObject *parent = nullptr);

    // Sorts by code, descending when true.
    void setSortOrder(bool descending);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
