#pragma once

#include "listmodelbase.h"

// The residents of the facility, shown through ResidentSortFilterProxyModel. Refilled as a whole
// with updateModel after every resident list reply.
class ResidentModel : public ListModelBase<ResidentModelItem>
{
    Q_OBJECT

public:
    explicit ResidentModel(QObject *parent = nullptr);

public slots:
    bool appendRow(const ResidentModelItem &item);
    bool appendRows(const QVector<ResidentModelItem> &items);
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    void clear();
    // Replaces every row in place, without a model reset: only the rows added or dropped at the
    // end are announced as rows, the new content of the others by the layout signals.
    bool updateModel(const QVector<ResidentModelItem> &items);
};
