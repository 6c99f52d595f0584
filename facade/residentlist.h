#pragma once

#include "listitems.h"
#include "queuecall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QVector>

#include <functional>

class ResidentModel;
class ResidentSortFilterProxyModel;

// The facility's residents, fetched in pages of 50 and cached one file per page
// ("residentList_<n>.jbin"): every cached page merged into the resident model and into the
// summaries the requests look residents up in, each resident's record saved for the detail
// page, and the next page asked for until the resident count is covered. When the list is
// complete, pages beyond it (residents who left) are deleted.
class ResidentList
{
public:
    // Asks for a resident's details at a priority (the facade's getPatientDetails_api).
    using OpenDetails = std::function<bool(const QString &, Priority)>;

    // merged runs after every merge (the facade announces the new list).
    ResidentList(const QString &dataDir, ResidentModel *model, ResidentSortFilterProxyModel *proxy,
        QJsonArray &summaries, QueueCall queue, OpenDetails openDetails, std::function<void()> merged);

    static constexpr int kPageSize = 50;

    // Shows the cached list, or asks for page 1 when there is none.
    void load();
    // Rebuilds the model and the summaries from every cached page. With update, each record of
    // the pages is saved as its resident's detail file, and the residents of page page_no "1"
    // get their details and order pages prefetched.
    void merge(const QString &page_no, bool update);
    QVector<ResidentModelItem> parsePage(
        const QJsonDocument &page, QJsonArray &summaries, const QString &page_no, bool update);
    // After page lastPageDownloaded arrived: asks for the next page while residentsCount is not
    // covered. Once it is, pages beyond it are deleted and the list merged again.
    void nextPage(int lastPageDownloaded, const QString &residentsCount);
    // Page 1 again at High; the rest follows at MidHigh.
    void refresh();
    // The code of the first resident the list shows, with its details asked for at High.
    QString openFirstResident();
    // Details of the residents of one page of the summaries (the first 50 at TotalSync).
    void totalSync(int page_no);

private:
    QString m_dataDir;
    ResidentModel *m_model;
    ResidentSortFilterProxyModel *m_proxy;
    QJsonArray &m_summaries;
    QueueCall m_queue;
    OpenDetails m_openDetails;
    std::function<void()> m_merged;
};
