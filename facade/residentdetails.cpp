/*
 * Reads a resident's cached record and order pages, turns a record into what the resident page
 * shows, and decides what happens to a record that arrives. cachedRecord and cachedOrderPage treat
 * a missing file, an empty file or a code that cannot name a file as no cache. view reads only the
 * record. prefetch queues missing order pages through the queue call and downloads page
 * backgrounds through the downloader. delivery compares the record's code with the open resident's
 * and maps the sync priority to an outcome.
 */
#include "residentdetails.h"

#include "asyncdownloader.h"
#include "residentrecords.h"

#include <QUrl>
#include <QtDebug>

using ResidentRecords::text;

namespace {

QJsonObject metadataOf(const QJsonObject &record)
{
    return record.value(QStringLiteral("metadata")).toObject();
}

} // namespace

ResidentDetails::ResidentDetails(const CacheFolder &cache, QueueCall queue, AsyncDownloader &downloader)
    : m_cache(cache)
    , m_queue(std::move(queue))
    , m_downloader(downloader)
{
}

QJsonDocument ResidentDetails::cachedRecord(const QString &patientCode, Priority sync) const
{
    const QString file = ResidentRecords::residentFile(patientCode);
    // An empty file name means the code cannot name a file; that case and a missing file both give
    // a null document, so the caller asks the server.
    if (file.isEmpty() || !m_cache.exists(file))
        return QJsonDocument();
    qDebug().noquote() << QStringLiteral("patient data file exists, patientCode=%1, priority=%2")
                              .arg(patientCode, PRIORITY_TO_STR.value(sync));
    const QJsonDocument record = m_cache.load(file);
    // A file that exists but holds nothing counts as no record and is logged as a warning.
    if (ResidentRecords::holdsNothing(record)) {
        qWarning() << "Empty patient data file";
        return QJsonDocument();
    }
    return record;
}

ResidentView ResidentDetails::view(const QJsonDocument &recordDocument, Priority sync) const
{
    const QJsonObject record = recordDocument.object();
    const QJsonObject metadata = metadataOf(record);
    ResidentView view;
    view.code = text(metadata, QStringLiteral("patient_code"));
    // Nothing is shown at TotalSync, so the card, allergies and orders are not worked out.
    if (sync == TotalSync)
        return view;
    view.card = ResidentRecords::residentCard(record);
    view.allergies = ResidentRecords::allergies(record);
    view.metaDataText = QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact));
    view.metaData = metadata;
    for (const QJsonValue &value : record.value(QStringLiteral("pageInfoData")).toArray())
        view.orders.append(ResidentRecords::serverOrderEntry(value.toObject()));
    return view;
}

void ResidentDetails::prefetch(const QJsonDocument &recordDocument, Priority sync)
{
    // Only High and TotalSync bring anything in ahead of use; every other priority returns at
    // once.
    if (sync != High && sync != TotalSync)
        return;
    const QJsonObject record = recordDocument.object();
    const QString code = text(metadataOf(record), QStringLiteral("patient_code"));
    for (const QJsonValue &value : record.value(QStringLiteral("pageInfoData")).toArray()) {
        const QJsonObject page = value.toObject();
        if (sync == TotalSync) {
            const QString pageInfoCode = text(page, QStringLiteral("page_info_code"));
            const QString form = ResidentRecords::formFile(pageInfoCode);
            // An order page is queued only when its form file name is usable and not yet cached,
            // one call per page in page order; the queue call turns down an equal call that is
            // still waiting.
            if (!form.isEmpty() && !m_cache.exists(form))
                m_queue(TotalSync, PATIENT_ORDER_DETAILS_PRESCRIPTION, code, pageInfoCode, QString());
        }
        fetchBackground(page);
    }
}

ResidentDetails::Delivery ResidentDetails::delivery(
    const QJsonDocument &record, const QString &recordCode, const QString &openCode, Priority sync)
{
    // A record without code, or one for a resident other than the open one, is passed by; the code
    // for the log is read straight from the record's metadata.
    if (recordCode.isEmpty() || recordCode != openCode) {
        const QString synced = record.object()
                                   .value(QStringLiteral("metadata"))
                                   .toObject()
                                   .value(QStringLiteral("patient_code"))
                                   .toString();
        qInfo().noquote() << QStringLiteral(
            "bypass current resident synced, patient code missmatch, opened:%1, synced:%2")
                                 .arg(openCode, synced);
        return Delivery::PassedBy;
    }
    // Example: the open resident's record at HighDynamicSync is Quiet, while at DynamicSync or
    // MidHigh the switch breaks and the record is Shown.
    switch (sync) {
    case TotalSync:
        return Delivery::Kept;
    case HighDynamicSync:
        return Delivery::Quiet;
    case High:
        return Delivery::Opened;
    case DynamicSync:
    case MidHigh:
        break;
    }
    return Delivery::Shown;
}

void ResidentDetails::fetchBackground(const QJsonObject &page)
{
    const QString url = text(page, QStringLiteral("bg_meta_file"));
    const QString file
        = ResidentRecords::backgroundFile(text(page, QStringLiteral("paper_type_version_code")), url);
    // backgroundFile gives an empty name when the version code or the URL's file name is unusable,
    // and then nothing is downloaded.
    if (file.isEmpty()) {
        qWarning() << "page background skipped: its version code or file name is unusable";
        return;
    }
    m_downloader.downloadFile(
        QUrl(url, QUrl::TolerantMode), file, text(page, QStringLiteral("page_info_code")), false);
}

QJsonDocument ResidentDetails::cachedOrderPage(const QString &pageInfoCode) const
{
    const QString file = ResidentRecords::formFile(pageInfoCode);
    if (file.isEmpty() || !m_cache.exists(file))
        return QJsonDocument();
    qDebug().noquote() << "patient order details file exists(pageInfoCode):" << pageInfoCode;
    const QJsonDocument page = m_cache.load(file);
    if (!ResidentRecords::holdsNothing(page))
        return page;
    qWarning() << "Empty patient order details file";
    return QJsonDocument();
}

QJsonObject ResidentDetails::firstPageRecord(const QJsonDocument &orderPage)
{
    // QJsonArray::at on an empty array gives an undefined value, whose toObject is an empty
    // object.
    return ResidentRecords::responseArray(orderPage, QStringLiteral("patientMetadata")).at(0).toObject();
}
