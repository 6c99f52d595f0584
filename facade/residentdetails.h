#pragma once

#include "queuecall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class AsyncDownloader;

// What the resident page shows of the opened resident: references to the facade's members.
struct OpenedResident
{
    QString &code; // the resident last asked for at High
    QJsonObject &card;
    QStringList &allergies;
    QJsonArray &orders;
    QString &metaDataText; // compact JSON of the record's "metadata"
    QJsonObject &metaData;
};

// A resident's record (residents/<code>.jbin) and order pages (forms/<page_info_code>.jbin):
// read from the cache or asked of the server, shown when the record is the opened resident's,
// and, at TotalSync, the prefetch of the resident's order pages and form backgrounds.
class ResidentDetails
{
public:
    ResidentDetails(
        const QString &dataDir, OpenedResident opened, QueueCall queue, AsyncDownloader &downloader);

    // The cached record of a resident; a null document when there is none, it is empty or the
    // code cannot be a file name (the details must then be asked for).
    QJsonDocument cachedRecord(const QString &patientCode, Priority sync) const;
    // Shows a record when it is the opened resident's (not at TotalSync), and fetches the pages'
    // backgrounds (High, TotalSync) and at TotalSync the missing order pages. True when the
    // record is the opened resident's.
    bool show(const QJsonDocument &record, Priority sync);

    // The cached reply of an order page; a null document when missing, empty or unusable.
    QJsonDocument cachedOrderPage(const QString &pageInfoCode) const;
    // The first element of an order-page reply's "responseData"."patientMetadata"; empty when none.
    static QJsonObject firstPageRecord(const QJsonDocument &orderPage);

private:
    void fetchBackground(const QJsonObject &page) const;

    QString m_dataDir;
    OpenedResident m_opened;
    QueueCall m_queue;
    AsyncDownloader &m_downloader;
};
