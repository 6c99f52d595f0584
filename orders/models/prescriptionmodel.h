#pragma once

#include "listmodelbase.h"

// The prescription pages of the binder, shown through PrescriptionSortFilterProxyModel.
class PrescriptionModel : public ListModelBase<PrescriptionModelItem>
{
    Q_OBJECT

public:
    explicit PrescriptionModel(QObject *parent = nullptr);

public slots:
    bool appendRow(const PrescriptionModelItem &item);
    bool appendRows(const QVector<PrescriptionModelItem> &items);
    bool prependRow(const PrescriptionModelItem &item);
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Removes the first row whose pageInfoCOde equals the key exactly.
    void removeRowWithKey(const QString &key);
    void clear();
};
