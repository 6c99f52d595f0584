#pragma once

#include "listmodelbase.h"

// The LU codes that the prescription editor offers, shown through LUSortFilterProxyModel.
class LUModel : public ListModelBase<LUModelItem>
{
    Q_OBJECT

public:
    explicit LUModel(QObject *parent = nullptr);

public slots:
    bool appendRow(const LUModelItem &item);
    bool appendRows(const QVector<LUModelItem> &items);
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    void clear();
};
