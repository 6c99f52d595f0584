#pragma once

#include "listmodelbase.h"

// The pages of the binder viewer: prescription pages and admission pages, from the server and
// archived on the tablet. Archived orders are put at the top with prependRow after the row with
// the same key has been removed.
class ViewerModel : public ListModelBase<ViewerModelItem>
{
    Q_OBJECT

public:
    explicit ViewerModel(QObject *parent = nullptr);

public slots:
    bool appendRow(const ViewerModelItem &item);
    bool appendRows(const QVector<ViewerModelItem> &items);
    bool prependRow(const ViewerModelItem &item);
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Removes the first row whose pageInfoCOde equals the key exactly.
    void removePrescriptionRowWithKey(const QString &key);
    // Removes the first row of that book and page. The two numbers are compared one by one:
    // joined into one text, book 1 page 12 and book 11 page 2 would be the same key.
    void removeAdmissionRowWithKey(const QString &bookNo, const QString &pageNo);
    void clear();
};
