#pragma once

#include "cachefolder.h"
#include "processitem.h"
#include "replyreader.h"

#include <QJsonDocument>
#include <QObject>
#include <QString>

// The residents' and binders' server data as cache files: which argument of a queued call holds
// the key of its file (a list's page, a resident's code, an order page's code), the file each
// call fills, and the replies that fill them. Each reply announces what it stored.
class RecordCaches : public QObject
{
    Q_OBJECT

public:
    RecordCaches(const CacheFolder &cache, QObject *parent = nullptr);
    ~RecordCaches() override;

    // The argument that names the call's cache file; empty for a call cached under no key.
    static QString key(const processItem &item);
    // The call's cache file relative to the data folder; empty for a call that caches nothing
    // and, with a warning, when its key cannot be a file name.
    static QString file(const processItem &item);

    // The resident list and a resident's summary as the older pages cached them.
    QJsonDocument residentList() const;
    QJsonDocument residentSummary(const QString &patientCode) const;

    void residentListPageReplied(const processItem &item, const ArrivedReply &reply);
    void residentReplied(const processItem &item, const ArrivedReply &reply);
    void orderPageReplied(const processItem &item, const ArrivedReply &reply);
    void admissionBinderReplied(const processItem &item, const ArrivedReply &reply);
    void prescriptionBinderReplied(const processItem &item, const ArrivedReply &reply);
    void neighbourPagesReplied(const processItem &item, const ArrivedReply &reply);
    void viewerReplied(const processItem &item, const ArrivedReply &reply);

signals:
    // A page of the resident list is stored under its page number.
    void residentListPageStored(QString page);
    void residentRecordArrived(QJsonDocument record, Priority priority);
    // The order page the user asked for is stored, or could not be fetched.
    void orderPageArrived(QJsonDocument page);
    void orderPageMissed(QString pageInfoCode);
    void nextPrevPagesArrived(QJsonDocument pages, QString patientCode);
    void binderAdmissionsArrived();
    void binderPrescriptionsArrived();
    void binderViewerArrived();

private:
    // Stores a binder page and drops the cached pages after a short one.
    void storeBinderPage(
        const processItem &item, const ArrivedReply &reply, const QString &prefix, int pageSize);

    const CacheFolder m_cache;
};
