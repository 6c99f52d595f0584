/*
 * Reads the device report's reply in a single pass. readDomains runs first: it compares each
 * domain's server sync time with the stored statistic and announces the facilities, units, or
 * residents and orders that are due. read then stores the master and application data, applies the
 * central switches, offers a new version, keeps the dashboard texts, asks for flagged calls,
 * stores the counters, reports the time zone and flags waiting remote commands. Each signal is
 * emitted as its step is reached, so receivers see them in this order.
 */
#include "syncplan.h"

#include "datafiles.h"
#include "storeaccess.h"

#include <QDateTime>
#include <QtDebug>

namespace {

// A missing or unreadable stored time counts as earlier than any valid server time; an
// unreadable server time is never later than anything.
bool isNewer(const QString &serverText, const QString &storedText)
{
    // Both times use TIME_STAMP_FORMAT. For example, a stored "" and a valid server time give
    // true, while an unparsable server time gives false even when nothing is stored.
    const QDateTime server = QDateTime::fromString(serverText, TIME_STAMP_FORMAT);
    const QDateTime stored = QDateTime::fromString(storedText, TIME_STAMP_FORMAT);
    if (!server.isValid())
        return false;
    return !stored.isValid() || stored < server;
}

} // namespace

SyncPlan::SyncPlan(
    const CacheFolder &cache, const MasterDataFile &masterData, const QString &appVersion, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_masterData(masterData)
    , m_appVersion(appVersion)
{
}

// Every step reads the "responseData" object. A key that is absent gives an empty string, which
// most steps treat as "no change".
void SyncPlan::read(const QJsonDocument &reply)
{
    qInfo() << "TabletAdapter::parseSyncJsonDocument";
    const QJsonObject r = reply.object().value(QStringLiteral("responseData")).toObject();
    auto text = [&r](const char *key) { return r.value(QLatin1String(key)).toString(); };

    // Domains go first, so their time stamps are already updated when the later signals fire.
    readDomains(r);

    // Application and master data, whatever they hold. The web manager reads the master data from
    // the disk: until the write lands it finds the one of the report before.
    m_masterData.store(text("masterData").toUtf8());
    m_cache.saveLater(QJsonDocument(r.value(QStringLiteral("appData")).toArray()), DataFiles::appData);

    // An empty value leaves the switch alone; "1" turns it on and any other text turns it off.
    if (!text("auto_update_enabled").isEmpty())
        emit centralUpdateSwitched(text("auto_update_enabled") == QLatin1String("1"));
    if (!text("auto_print_enabled").isEmpty())
        emit centralPrintSwitched(text("auto_print_enabled") == QLatin1String("1"));

    const QJsonObject offer = r.value(QStringLiteral("appData")).toArray().at(0).toObject();
    const QString version = offer.value(QStringLiteral("version")).toString();
    // The offer is the first application-data entry. It is announced only when its version differs
    // from both this program's version and the last one downloaded, so a version already fetched
    // is not offered again.
    if (!version.isEmpty() && version != m_appVersion && version != setting(LAST_DOWNLOADED_APP_VERSION))
        emit versionOffered(offer);

    setSetting(BROADCAST_MESSAGE, text("broadcast_msg"));
    setSetting(INFORMATION_TITLE, text("info_title"));
    setSetting(INFORMATION_MESSAGE, text("info_msg"));
    // The settings are stored before the signal, so receivers of dashboardTextsStored read the new
    // texts.
    storeSettings();
    emit dashboardTextsStored();

    if (text("local_print_flag") == QLatin1String("1"))
        emit callDue(HighDynamicSync, LOCAL_PRINT_SERVICE);
    if (text("paper_type_flag") == QLatin1String("1"))
        emit callDue(HighDynamicSync, PAPER_TYPES);

    // All five counters are kept as the reply's strings; a missing counter is stored as empty
    // text.
    QJsonObject counters;
    for (const char *key :
        { "draft_count", "patient_count", "print_count", "prescription_counter", "book_counter" })
        counters.insert(QLatin1String(key), text(key));
    m_cache.saveLater(QJsonDocument(counters), DataFiles::dashboard);
    emit countersArrived(counters);

    // The time zone is reported only when machineData has entries. The name is upper-cased and its
    // whitespace collapsed.
    if (!r.value(QStringLiteral("machineData")).toArray().isEmpty())
        emit timeZoneReported(text("home_timezone").toUpper().simplified());

    const QJsonArray commands = r.value(QStringLiteral("commandQueueData")).toArray();
    if (!commands.isEmpty()) {
        // The count arrives as text; text that does not parse counts as 0 and only logs.
        const int n
            = commands.at(0).toObject().value(QStringLiteral("command_queue_count")).toString().toInt();
        if (n > 0)
            emit remoteCommandsWaiting();
        else
            qInfo() << "No pending command on last update health received";
    }
}

void SyncPlan::readDomains(const QJsonObject &r)
{
    for (const QJsonValue &value : r.value(QStringLiteral("syncKeyData")).toArray()) {
        const QJsonObject e = value.toObject();
        const QString name = e.value(QStringLiteral("sync_key_name")).toString();
        const QString time = e.value(QStringLiteral("sync_time")).toString();
        if (name == QLatin1String("facility")) {
            // The stamp is advanced only when the server time is newer, so the same reply read
            // twice announces the facilities once.
            if (isNewer(time, statistic(FACILITY_SYNC_TIMESTAMP))) {
                setStatistic(FACILITY_SYNC_TIMESTAMP, time);
                if (!time.isEmpty())
                    emit facilitiesDue();
            }
        } else if (name == QLatin1String("unit")) {
            if (isNewer(time, statistic(UNIT_SYNC_TIMESTAMP))) {
                setStatistic(UNIT_SYNC_TIMESTAMP, time);
                if (!time.isEmpty())
                    emit unitsDue();
            }
        } else if (name == QLatin1String("resident")) {
            const QJsonArray residents = r.value(QStringLiteral("residentData")).toArray();
            const QJsonArray orders = r.value(QStringLiteral("orderData")).toArray();
            const QJsonArray books = r.value(QStringLiteral("bookData")).toArray();
            // Residents are also due when the reply carries residents, orders or books, even if
            // the time is not newer. The stamp is then set to the server's time as given, and the
            // signals fire only when that time is non-empty.
            if (isNewer(time, statistic(RESIDENT_SYNC_TIMESTAMP)) || !residents.isEmpty() || !orders.isEmpty()
                || !books.isEmpty()) {
                setStatistic(RESIDENT_SYNC_TIMESTAMP, time);
                if (!time.isEmpty()) {
                    emit residentsDue(
                        residents, e.value(QStringLiteral("sync_force")).toString() == QLatin1String("1"));
                    // residentsUpdated is true when the same reply also carried residents, which
                    // are announced just before.
                    emit ordersDue(orders, !residents.isEmpty());
                }
            }
        }
    }
}
