/*
 * Exposes the admission-book rows as slots that forward to ListModelBase. Appends and prepends go
 * through insertItems, and removals go through removeRange, removeFirstWhere or clearItems, so
 * each change is announced as rows first and then as a layout pair.
 */
#include "admissionmodel.h"

AdmissionModel::AdmissionModel(QObject *parent)
    : ListModelBase(parent)
{
}

bool AdmissionModel::appendRow(const AdmissionModelItem &item)
{
    return insertItems(rowCount(), { item });
}

bool AdmissionModel::appendRows(const QVector<AdmissionModelItem> &items)
{
    return insertItems(rowCount(), items);
}

bool AdmissionModel::prependRow(const AdmissionModelItem &item)
{
    return insertItems(0, { item });
}

bool AdmissionModel::removeRows(int row, int count, const QModelIndex &parent)
{
    return removeRange(row, count, parent);
}

void AdmissionModel::removeRowWithKey(const QString &key)
{
    removeFirstWhere([&key](const AdmissionModelItem &item) { return item.bookNo == key; });
}

void AdmissionModel::clear()
{
    clearItems();
}
