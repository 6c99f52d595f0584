#pragma once

#include "cachefolder.h"
#include "queuecall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class AsyncDownloader;

// What the resident page shows of a resident's record.
struct ResidentView
{
    QString code; // "metadata"."patient_code"; empty when the record has none
    QJsonObject card;
    QStringList allergies;
    QJsonArray orders; // one entry per server page, in server order
    QString metaDataText; // compact JSON of the record's "metadata"
    QJsonObject metaData;
};

// A resident's record (residents/<code>.jbin) and order pages (forms/<page_info_code>.jbin):
// read from the cache or asked of the server, turned into what the resident page shows, and, at
// TotalSync, the prefetch of the resident's order pages and form backgrounds.
class ResidentDetails
{
public:
    // The records and pages are read through cache: a file still to be written is read from memory.
    ResidentDetails(const CacheFolder &cache, QueueCall queue, AsyncDownloader &downloader);

    // The cached record of a resident; a null document when there is none, it is empty or the
    // code cannot be a file name (the details must then be asked for).
    QJsonDocument cachedRecord(const QString &patientCode, Priority sync) const;
    // What the resident page shows of a record (at TotalSync only the code: nothing is shown
    // then). Reads the record alone: asks for nothing and writes nothing.
    ResidentView view(const QJsonDocument &record, Priority sync) const;
    // What a record at sync brings in ahead of use: the pages' backgrounds (High, TotalSync) and,
    // at TotalSync, the order pages whose cache file is missing (queued, in page order).
    void prefetch(const QJsonDocument &record, Priority sync);

    // What the facade does with a record shown at sync while the resident openCode is open.
    enum class Delivery {
        PassedBy, // another resident's record or one without code: logged and left
        Kept, // the open resident's at TotalSync: the page keeps its values
        Quiet, // the view's values become the page's, the page does not hear of them
        Shown, // the view's values become the page's and the page hears of them
        Opened, // shown, and the resident's details page may open
    };
    static Delivery delivery(
        const QJsonDocument &record, const QString &recordCode, const QString &openCode, Priority sync);

    // The cached reply of an order page; a null document when missing, empty or unusable.
    QJsonDocument cachedOrderPage(const QString &pageInfoCode) const;
    // The first element of an order-page reply's "responseData"."patientMetadata"; empty when none.
    static QJsonObject firstPageRecord(const QJsonDocument &orderPage);

private:
    void fetchBackground(const QJsonObject &page);

    CacheFolder m_cache;
    QueueCall m_queue;
    AsyncDownloader &m_downloader;
};
