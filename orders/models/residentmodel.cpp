/*
 * Resident rows as ListModelBase slots. updateModel swaps in a whole new list through
 * replaceItems, after logging whether the list shrinks, grows or keeps its length.
 */
#include "residentmodel.h"

#include <QDebug>

ResidentModel::ResidentModel(QObject *parent)
    : ListModelBase(parent)
{
}

bool ResidentModel::appendRow(const ResidentModelItem &item)
{
    return insertItems(rowCount(), { item });
}

bool ResidentModel::appendRows(const QVector<ResidentModelItem> &items)
{
    return insertItems(rowCount(), items);
}

bool ResidentModel::removeRows(int row, int count, const QModelIndex &parent)
{
    return removeRange(row, count, parent);
}

void ResidentModel::clear()
{
    clearItems();
}

// Always returns true. Going from 5 rows to 3 announces the removal of rows 3 to 4 and then
// replaces every row inside a layout change, so views are updated in place instead of through a
// model reset.
bool ResidentModel::updateModel(const QVector<ResidentModelItem> &items)
{
    const int oldCount = rowCount();
    const int newCount = items.size();
    if (newCount < oldCount) {
        qDebug().noquote() << QStringLiteral("Squezing resident list, old list length=%1, new list length=%2")
                                  .arg(oldCount)
                                  .arg(newCount);
    } else if (newCount > oldCount) {
        qDebug().noquote() << QStringLiteral(
            "Extending resident list, old list length=%1, new list length=%2")
                                  .arg(oldCount)
                                  .arg(newCount);
    } else {
        qDebug().noquote() << "Setting resident list" << newCount;
    }
    replaceItems(items);
    return true;
}
