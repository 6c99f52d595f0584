/*
 * Turns the care server's reference replies into what the pages show, and keeps the accepted
 * replies in their cache files. Each *Replied method passes the reply to keep() or calls saveLater
 * itself, and then emits the matching signal; a refused reply emits nothing, except for stores,
 * which reports either way. The read functions are mostly static parsers over the reply's
 * responseData. readStores, readFacilities and readUnits also replace the name-to-code maps this
 * object holds. The LU codes are written and parsed inside one queued write, and a ticket taken
 * for this object reports them.
 */
#include "referencedata.h"

#include "datafiles.h"
#include "filemanager.h"
#include "safefilename.h"

#include <QDebug>

#include <optional>

namespace {

// Reads responseData.key as an array; a missing or wrongly typed level at any depth gives an empty
// array, because QJson's value() and to*() fall back to empty values.
QJsonArray responseArray(const QJsonDocument &document, const QString &key)
{
    return document.object().value(QStringLiteral("responseData")).toObject().value(key).toArray();
}

// Names in reply order (sorted afterwards), and name to code; a later name replaces the code.
QStringList namesAndCodes(
    const QJsonArray &array, const QString &codeKey, const QString &nameKey, QMap<QString, QString> &kept)
{
    QStringList names;
    QMap<QString, QString> codes;
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
        const QString name = o.value(nameKey).toString();
        names.append(name);
        // A duplicate name appears twice in the names but keeps one map entry: for [{A,1},{A,2}]
        // the names are [A, A] and the map holds A to 2.
        codes.insert(name, o.value(codeKey).toString());
    }
    // A case-sensitive sort compares code units, so every upper-case ASCII name comes before the
    // lower-case ones, e.g. "Zeta" before "alpha".
    names.sort(Qt::CaseSensitive);
    // kept always ends equal to this reply's codes, so an empty or missing array empties it.
    if (codes != kept)
        kept = codes;
    return names;
}

QString twoDigits(const QString &count)
{
    // Pads only a one-character count: "7" becomes "07", while "" and "123" stay as they are.
    return count.size() == 1 ? QStringLiteral("0") + count : count;
}

} // namespace

QStringList ReferenceData::readStores(const QJsonObject &responseData)
{
    return namesAndCodes(responseData.value(QStringLiteral("storesData")).toArray(),
        QStringLiteral("store_code"), QStringLiteral("store_name"), m_storeCodes);
}

QStringList ReferenceData::readFacilities(const QJsonDocument &reply)
{
    return namesAndCodes(responseArray(reply, QStringLiteral("facilityData")),
        QStringLiteral("facility_code"), QStringLiteral("facility_name"), m_facilityCodes);
}

QStringList ReferenceData::readUnits(const QJsonDocument &reply)
{
    return namesAndCodes(responseArray(reply, QStringLiteral("unitData")), QStringLiteral("unit_code"),
        QStringLiteral("unit_name"), m_unitCodes);
}

QStringList ReferenceData::userNames(const QJsonDocument &reply)
{
    // Unlike the three lists above, this keeps reply order and duplicates and stores no codes.
    QStringList names;
    for (const QJsonValue &value : responseArray(reply, QStringLiteral("userData")))
        names.append(value.toObject().value(QStringLiteral("username")).toString());
    return names;
}

ReferenceData::Counters ReferenceData::counters(const QJsonObject &responseData)
{
    // A missing key, or a count sent as a JSON number, reads as an empty string, because
    // toString() converts only string values; the padding then leaves it empty.
    auto text
        = [&responseData](const char *key) { return responseData.value(QLatin1String(key)).toString(); };
    return { twoDigits(text("draft_count")), twoDigits(text("patient_count")), twoDigits(text("print_count")),
        text("prescription_counter"), text("book_counter") };
}

ReferenceData::Printers ReferenceData::printers(const QJsonArray &services)
{
    Printers result;
    for (const QJsonValue &value : services) {
        const QJsonObject o = value.toObject();
        QJsonObject printer;
        // Each service is cut down to these four keys, each taken as a string; a port sent as a
        // number would become empty.
        for (const char *key : { "machine_no", "ip_address", "port", "tag_name" })
            printer.insert(QLatin1String(key), o.value(QLatin1String(key)).toString());
        result.services.append(printer);
        // The names stay index-aligned with the services: names[i] is the tag_name of services[i].
        result.names.append(printer.value(QStringLiteral("tag_name")).toString());
    }
    return result;
}

QJsonArray ReferenceData::printServices(const QJsonDocument &reply)
{
    return responseArray(reply, QStringLiteral("printServiceData"));
}

ReferenceData::UserGuide ReferenceData::userGuide(const QJsonDocument &reply)
{
    UserGuide guide;
    for (const QJsonValue &value : responseArray(reply, QStringLiteral("userGuideData"))) {
        const QString url = value.toObject().value(QStringLiteral("user_guide_doc")).toString();
        // The file name is the text after the last '/'; with no '/', lastIndexOf gives -1 and the
        // whole URL is used.
        const QString fileName = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        // Only the last extension is dropped: "guide.v2.pdf" gives the name "guide.v2".
        const QString name = dot < 0 ? fileName : fileName.left(dot);
        const QString extension = SafeFileName::extensionOf(url);
        // An entry is kept only if both the bare name and the full file name pass SafeFileName and
        // the URL yields an extension.
        if (!SafeFileName::isSafe(name) || extension.isEmpty() || !SafeFileName::isSafe(fileName)) {
            qWarning() << "user guide entry skipped, unusable file name:" << fileName;
            continue;
        }
        // The file to fetch is this path plus extensionOf's result, while the entry points at the
        // folder-relative path with the original file name; for .../manual.pdf the entry id is
        // "manual".
        const QString relative = QStringLiteral("../") + DataFiles::userGuideFolder + QLatin1Char('/') + name;
        guide.files.append(GuideFile { QUrl(url), relative + extension, relative });
        guide.entries.append(QJsonObject { { QStringLiteral("id"), name },
            { QStringLiteral("user_guide_doc"), DataFiles::userGuideFolder + QLatin1Char('/') + fileName } });
    }
    return guide;
}

QVector<LuCodeRow> ReferenceData::luCodes(const QJsonDocument &reply)
{
    QVector<LuCodeRow> rows;
    for (const QJsonValue &value : responseArray(reply, QStringLiteral("luCodeData"))) {
        const QJsonObject o = value.toObject();
        rows.append(LuCodeRow { o.value(QStringLiteral("id")).toString(),
            o.value(QStringLiteral("lucode")).toString(), o.value(QStringLiteral("lu_desc")).toString() });
    }
    return rows;
}

QString ReferenceData::firstResidentValue(const QJsonDocument &residentList, const QString &key)
{
    // Scans the residents in order and returns at the first one whose metadata has a non-empty
    // value under key; residents with no metadata read as empty and are passed over.
    for (const QJsonValue &value : responseArray(residentList, QStringLiteral("patientData"))) {
        const QString text
            = value.toObject().value(QStringLiteral("metadata")).toObject().value(key).toString();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

ReferenceData::ReferenceData(const CacheFolder &cache, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
{
}

ReferenceData::~ReferenceData()
{
    // The ticket taken in luCodesReplied is taken for this object and its callback captures this;
    // forgetting the object here goes with that.
    m_cache.writes().forget(this);
}

bool ReferenceData::keep(const ArrivedReply &reply, const QString &file) const
{
    // Read back only through the cache folder: written off the GUI thread.
    if (reply.accepted)
        m_cache.saveLater(reply.document, file);
    return reply.accepted;
}

void ReferenceData::storesReplied(const ArrivedReply &reply)
{
    // A refused reply leaves the kept store codes as they were, because readStores runs only for
    // an accepted one.
    const bool accepted = keep(reply, DataFiles::stores);
    emit storesReplyRead(accepted, accepted ? readStores(reply.data) : QStringList());
}

void ReferenceData::facilitiesReplied(const ArrivedReply &reply)
{
    if (keep(reply, DataFiles::facilities))
        emit facilitiesArrived(reply.document);
}

void ReferenceData::unitsReplied(const ArrivedReply &reply)
{
    if (keep(reply, DataFiles::units))
        emit unitsArrived(reply.document);
}

void ReferenceData::usersReplied(const ArrivedReply &reply, Priority priority)
{
    if (!reply.accepted)
        return;
    // The login reads the users through the cache folder: from memory until they are written.
    m_cache.saveLater(reply.document, DataFiles::users);
    emit usersArrived(reply.document, priority);
}

void ReferenceData::printServicesReplied(const ArrivedReply &reply)
{
    // The cache file holds the whole reply but the signal carries only the services array;
    // printServices() reads that array back out of the file.
    if (keep(reply, DataFiles::localPrint))
        emit printServicesArrived(reply.data.value(QStringLiteral("printServiceData")).toArray());
}

void ReferenceData::userGuideReplied(const ArrivedReply &reply)
{
    if (keep(reply, DataFiles::userGuide))
        emit userGuideArrived(reply.document);
}

void ReferenceData::dashboardReplied(const ArrivedReply &reply)
{
    if (!reply.accepted)
        return;
    // Unlike the other lists, the dashboard's file holds only responseData, not the whole
    // envelope.
    m_cache.saveLater(QJsonDocument(reply.data), DataFiles::dashboard);
    emit countersArrived(reply.data);
}

void ReferenceData::luCodesReplied(const ArrivedReply &reply)
{
    if (!reply.accepted)
        return;
    // The path is resolved here, on the calling thread, and captured by value for the queued
    // write.
    const QString path = m_cache.path(DataFiles::luCodes);
    // One of the data folder's writes; the rows are read from the reply beside the write.
    const auto rows = std::make_shared<std::optional<QVector<LuCodeRow>>>();
    m_cache.writes().put(DataFiles::luCodes,
        [document = reply.document, path, rows, arrived = m_cache.writes().ticket(this, [this, rows] {
            if (*rows) // not when a newer reply's write replaced this one
                emit luCodesArrived(**rows);
        })] {
            // The file is written before the rows are parsed, so the rows are set only after
            // saveJson has returned.
            FileManager::saveJson(document, path, true, QString());
            qInfo() << "parseLUCodeJsonDocument()";
            *rows = luCodes(document);
        });
}
