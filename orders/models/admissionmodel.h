#pragma once

#include "listmodelbase.h"

// The admission books of the binder, shown through AdmissionSortFilterProxyModel.
class AdmissionModel : public ListModelBase<AdmissionModelItem>
{
    Q_OBJECT

public:
    explicit AdmissionModel(QObject *parent = nullptr);

public slots:
    bool appendRow(const AdmissionModelItem &item);
    bool appendRows(const QVector<AdmissionModelItem> &items);
    bool prependRow(const AdmissionModelItem &item);
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Removes the first row whose bookNo equals the key exactly.
    void removeRowWithKey(const QString &key);
    void clear();
};
