#pragma once

#include "cachefolder.h"
#include "listitems.h"
#include "queuecall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QVector>

class AdmissionModel;
class AdmissionSortFilterProxyModel;
class PrescriptionModel;
class PrescriptionSortFilterProxyModel;
class ViewerModel;

// The three binders of past orders: the prescription binder (pages of 100 between two dates),
// the admission binder (pages of 50 books) and the viewer (up to five days, one file). Each
// list is rebuilt from all its cached pages; showing a list queues, in the background, the
// order pages whose cache file is missing. Searches ask again for the pages already shown;
// "view more" for the next page while the server's count has one.
class BinderLists
{
public:
    static constexpr int kPrescriptionPageSize = 100;
    static constexpr int kAdmissionPageSize = 50;

    struct Models
    {
        PrescriptionModel *prescriptions;
        PrescriptionSortFilterProxyModel *prescriptionsProxy;
        AdmissionModel *admissions;
        AdmissionSortFilterProxyModel *admissionsProxy;
        ViewerModel *viewer;
    };

    // The binders' files are read through cache: a file still to be written is read from memory
    // (the binder pages, which are listed on the disk, are written at once).
    BinderLists(const CacheFolder &cache, Models models, QueueCall queue);

    // The pages a list of rows rows fills, at least 1 (the first page is always asked for).
    static int loadedPages(int rows, int pageSize);
    // The pages a server count (text; not a number counts as 0) fills.
    static int serverPages(const QString &count, int pageSize);

    // The admission binder's filter for a sort choice: "1" for "Draft", "0" for "Completed",
    // "All Items" for anything else.
    static QString admissionFilterItem(const QString &sortText);

    // Rebuilds a model from its cached pages; returns its row count.
    int rebuildPrescriptions();
    int rebuildAdmissions();
    // The server's rows of the viewer; the archived ones are the facade's to add.
    int rebuildViewer();

    QVector<PrescriptionModelItem> parsePrescriptions(const QJsonDocument &page);
    QVector<AdmissionModelItem> parseAdmissions(const QJsonDocument &page);
    QVector<ViewerModelItem> parseViewer(const QJsonDocument &page);

    // Queues pages first_page .. first_page + pages_count - 1; false when pages_count < 1.
    bool searchPrescriptions(
        int first_page, int pages_count, Priority priority, const QString &fromDate, const QString &toDate);
    bool searchAdmissions(int first_page, int pages_count);
    // Searches again the pages already shown.
    void researchPrescriptions(Priority priority, const QString &fromDate, const QString &toDate);
    void researchAdmissions();
    // The next page when the server's count has it; false (and a log line) otherwise.
    bool viewMorePrescriptions(const QString &count, const QString &fromDate, const QString &toDate);
    bool viewMoreAdmissions(const QString &count);

    // Queues at High the pages of a server book whose order-page file is missing; true when any
    // was queued (the book cannot be opened yet).
    bool queueMissingBookPages(const QJsonArray &pages);

private:
    // Queues the order page in the background when its cache file is missing.
    void prefetch(APIPROCESS process, const QString &pageInfoCode, Priority priority = TotalSync);

    CacheFolder m_cache;
    Models m_models;
    QueueCall m_queue;
};
