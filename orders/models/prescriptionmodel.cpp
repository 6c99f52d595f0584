/*
 * Slots for the prescription pages over ListModelBase. Appends and prepends go through
 * insertItems, removal by key matches pageInfoCOde, and every change is followed by the base's
 * layout pair so that attached proxies filter again.
 */
#include "prescriptionmodel.h"

PrescriptionModel::PrescriptionModel(QObject *parent)
    : ListModelBase(parent)
{
}

bool PrescriptionModel::appendRow(const PrescriptionModelItem &item)
{
    return insertItems(rowCount(), { item });
}

bool PrescriptionModel::appendRows(const QVector<PrescriptionModelItem> &items)
{
    return insertItems(rowCount(), items);
}

bool PrescriptionModel::prependRow(const PrescriptionModelItem &item)
{
    return insertItems(0, { item });
}

bool PrescriptionModel::removeRows(int row, int count, const QModelIndex &parent)
{
    return removeRange(row, count, parent);
}

void PrescriptionModel::removeRowWithKey(const QString &key)
{
    removeFirstWhere([&key](const PrescriptionModelItem &item) { return item.pageInfoCOde == key; });
}

void PrescriptionModel::clear()
{
    clearItems();
}
