/*
 * Each slot forwards to a ListModelBase helper: appends and prepends go to insertItems at
 * rowCount() or row 0, removals go to removeRange or removeFirstWhere with a match on the keys,
 * and clear goes to clearItems.
 */
#include "viewermodel.h"

ViewerModel::ViewerModel(QObject *parent)
    : ListModelBase(parent)
{
}

bool ViewerModel::appendRow(const ViewerModelItem &item)
{
    // With rowCount() as the insertion row, the item goes after the last row, or to row 0 when the
    // model is empty.
    return insertItems(rowCount(), { item });
}

bool ViewerModel::appendRows(const QVector<ViewerModelItem> &items)
{
    return insertItems(rowCount(), items);
}

bool ViewerModel::prependRow(const ViewerModelItem &item)
{
    return insertItems(0, { item });
}

bool ViewerModel::removeRows(int row, int count, const QModelIndex &parent)
{
    return removeRange(row, count, parent);
}

void ViewerModel::removePrescriptionRowWithKey(const QString &key)
{
    removeFirstWhere([&key](const ViewerModelItem &item) { return item.pageInfoCOde == key; });
}

void ViewerModel::removeAdmissionRowWithKey(const QString &bookNo, const QString &pageNo)
{
    removeFirstWhere([&bookNo, &pageNo](const ViewerModelItem &item) {
        return item.bookNo == bookNo && item.pageNo == pageNo;
    });
}

void ViewerModel::clear()
{
    clearItems();
}
