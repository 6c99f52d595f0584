/*
 * Slots for the LU codes over ListModelBase: appends insert at rowCount(), and removals use
 * removeRange or clearItems. There is no prepend and no removal by key.
 */
#include "lumodel.h"

LUModel::LUModel(QObject *parent)
    : ListModelBase(parent)
{
}

bool LUModel::appendRow(const LUModelItem &item)
{
    return insertItems(rowCount(), { item });
}

bool LUModel::appendRows(const QVector<LUModelItem> &items)
{
    return insertItems(rowCount(), items);
}

bool LUModel::removeRows(int row, int count, const QModelIndex &parent)
{
    return removeRange(row, count, parent);
}

void LUModel::clear()
{
    clearItems();
}
