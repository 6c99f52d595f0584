#pragma once

#include "cachefolder.h"
#include "listitems.h"
#include "queuecall.h"
#include "residentprefetch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <map>
#include <memory>

class ResidentModel;
class ResidentSortFilterProxyModel;

// The facility's residents, fetched in pages of 50 and cached one file per page
// ("residentList_<n>.jbin"): every cached page merged into the resident model and into the
// summaries the requests look residents up in (kept here; the facade takes a copy), each
// resident's record saved for the detail page, and the next page asked for until the resident
// count is covered. When the list is complete, pages beyond it (residents who left) are deleted.
//
// The cached pages are read once and kept parsed: a page that arrives is read and merged alone,
// so a sync costs the same for every page however long the list already is, and the residents'
// records of the page are written away from the GUI thread, each resident's file as a write of the
// data folder's writes (FileWrites): per file the newest record lands last, and different
// residents' files are written side by side. The records go over in one batch, whose codes, file
// names and writes are worked out on another thread: the GUI thread's part of a page that arrives
// does not grow with the cached list. A fresh first
// page then prefetches the order pages of every cached resident, once, in slices of the GUI
// thread's time (ResidentPrefetch).
class ResidentList
{
public:
    // Asks for a resident's details at a priority (the facade's getPatientDetails_api).
    using OpenDetails = std::function<bool(const QString &, Priority)>;

    // The rows and summaries of one page, in the page's order.
    struct Page
    {
        QVector<ResidentModelItem> rows;
        QJsonArray summaries;
        QVector<QJsonObject> records;
    };

    // recordsSaved runs once the records of a page that arrived are written (the facade then
    // announces the new list).
    ResidentList(const CacheFolder &cache, ResidentModel *model, ResidentSortFilterProxyModel *proxy,
        QueueCall queue, OpenDetails openDetails, std::function<void()> recordsSaved);
    ~ResidentList();

    static constexpr int kPageSize = 50;

    // True when page 1 is cached and readable (the list is then merged from the cache); otherwise
    // asks for page 1 (a cached page 1 that cannot be read is removed first).
    bool load();
    // Rebuilds the model and the summaries from the cached pages. With update, page page_no has
    // just arrived: it alone is read again and each record of it is saved as its resident's detail
    // file (on the thread pool). When it is page "1", every resident of every cached page then has
    // its details and order pages prefetched (a resident of another page whose detail file is
    // missing gets it written from its page first). True when the list is complete now; false
    // while the arrived page's records are being written (recordsSaved follows).
    bool merge(const QString &page_no, bool update);
    // Every resident of the merged pages: {patient_code, unit_code, ...} in the list's order.
    const QJsonArray &summaries() const { return m_summaries; }
    // The rows and summaries of one page. With update, each record is saved as its resident's
    // detail file at once, and with page_no "1" the resident's details are asked for.
    Page parsePage(const QJsonDocument &page, const QString &page_no, bool update);
    // After page lastPageDownloaded arrived: asks for the next page while residentsCount is not
    // covered. Once it is, pages beyond it are deleted; true when any was (the list must then
    // be merged again).
    bool nextPage(int lastPageDownloaded, const QString &residentsCount);
    // Page 1 again at High; the rest follows at MidHigh.
    void refresh();
    // The code of the first resident the list shows, with its details asked for at High.
    QString openFirstResident();
    // Details of the residents of one page of the summaries (the first 50 at TotalSync).
    void totalSync(int page_no);

private:
    // Page files by name, in the order the list shows them (file-name order ignoring case, so
    // page 10 comes between pages 1 and 2).
    struct ByName
    {
        bool operator()(const QString &a, const QString &b) const
        {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
    };
    using Pages = std::map<QString, Page, ByName>;

    QStringList pageFiles() const;
    Page readPage(const QString &name) const;
    static Page pageOf(const QJsonDocument &document);
    // Reads the one page that arrived when the folder holds exactly the pages already read and
    // that one; false when the folder changed otherwise and every page has to be read again.
    bool readArrivedPage(const QString &name);
    void readAllPages();
    void publish();
    // Writes the arrived page's records; with others (the records of the other cached pages, for
    // a fresh first page) also those of them whose detail file is missing, then prefetches every
    // resident of both.
    void saveRecords(
        const QVector<QJsonObject> &records, const QVector<QVector<QJsonObject>> &others, bool prefetch);
    // The writes of saveRecords (off the GUI thread): the arrived page's records, then the others'
    // where their file is missing; codes gets each resident once, in the list's order.
    static FileWrites::Items recordWrites(const QString &dataDir, const QVector<QJsonObject> &records,
        const QVector<QVector<QJsonObject>> &others, QStringList &codes, const FileWrites::Ticket &ticket);

    CacheFolder m_cache;
    QString m_dataDir;
    ResidentModel *m_model;
    ResidentSortFilterProxyModel *m_proxy;
    QJsonArray m_summaries;
    QueueCall m_queue;
    OpenDetails m_openDetails;
    std::function<void()> m_recordsSaved;
    ResidentPrefetch m_prefetch;
    Pages m_pages;
    bool m_read = false;
    // Receives the end of each page's record writes (none after it goes).
    std::unique_ptr<QObject> m_context;
    // The record writes asked for so far, and the last of them with a prefetch: an older page's
    // writes that end after a newer first page's do not prefetch after it.
    quint64 m_batches = 0;
    quint64 m_prefetchBatch = 0;
};
