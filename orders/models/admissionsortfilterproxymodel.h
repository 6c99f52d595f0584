#pragma once

#include <QSortFilterProxyModel>

// Filters the admission books of the binder by the search text (book id), the item chosen from
// the menu (matched against the book's draft text) and the desynced-only switch. Never sorts.
class AdmissionSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit AdmissionSortFilterProxyModel(QObject *parent = nullptr);

    bool checkItemAvailable(const QString &isDraft) const;

public slots:
    // The setters only store their value; the owner sets the filter text afterwards to apply it.
    void setFilterItem(const QString &Item);
    void showDesyncedOnly(const bool &show);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_item;
    bool m_desyncedOnly = false;
};
