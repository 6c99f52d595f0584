// The device report's reply: domain time stamps, the calls that are due, application and master
// data, the update offer, the dashboard texts and counters, the time zone and the command queue.
#include "cloudapiengine.h"

#include "filemanager.h"

#include <QDate>
#include <QDateTime>

namespace {

// A missing or unreadable stored time counts as earlier than any valid server time; an
// unreadable server time is never later than anything.
bool isNewer(const QString &serverText, const QString &storedText)
{
    const QDateTime server = QDateTime::fromString(serverText, TIME_STAMP_FORMAT);
    const QDateTime stored = QDateTime::fromString(storedText, TIME_STAMP_FORMAT);
    if (!server.isValid())
        return false;
    return !stored.isValid() || stored < server;
}

} // namespace

void CloudApiEngine::parseSyncJsonDocument(QJsonDocument jsonDoc)
{
    qInfo() << "TabletAdapter::parseSyncJsonDocument";
    const QJsonObject r = jsonDoc.object().value(QStringLiteral("responseData")).toObject();
    auto text = [&r](const char *key) { return r.value(QLatin1String(key)).toString(); };

    // 1. Domains.
    for (const QJsonValue &value : r.value(QStringLiteral("syncKeyData")).toArray()) {
        const QJsonObject e = value.toObject();
        const QString name = e.value(QStringLiteral("sync_key_name")).toString();
        const QString time = e.value(QStringLiteral("sync_time")).toString();
        if (name == QLatin1String("facility")) {
            if (isNewer(time, statistic(FACILITY_SYNC_TIMESTAMP))) {
                setStatistic(FACILITY_SYNC_TIMESTAMP, time);
                if (!time.isEmpty())
                    syncFacilities();
            }
        } else if (name == QLatin1String("unit")) {
            if (isNewer(time, statistic(UNIT_SYNC_TIMESTAMP))) {
                setStatistic(UNIT_SYNC_TIMESTAMP, time);
                if (!time.isEmpty())
                    syncUnits();
            }
        } else if (name == QLatin1String("resident")) {
            const QJsonArray residents = r.value(QStringLiteral("residentData")).toArray();
            const QJsonArray orders = r.value(QStringLiteral("orderData")).toArray();
            const QJsonArray books = r.value(QStringLiteral("bookData")).toArray();
            if (isNewer(time, statistic(RESIDENT_SYNC_TIMESTAMP)) || !residents.isEmpty() || !orders.isEmpty()
                || !books.isEmpty()) {
                setStatistic(RESIDENT_SYNC_TIMESTAMP, time);
                if (!time.isEmpty()) {
                    syncResidents(
                        residents, e.value(QStringLiteral("sync_force")).toString() == QLatin1String("1"));
                    syncOrders(orders, !residents.isEmpty());
                }
            }
        }
    }

    // 2. Application and master data, whatever they hold.
    FileManager::saveFile(text("masterData").toUtf8(), dataPath(QStringLiteral("MasterData.bin")), false);
    saveCache(QJsonDocument(r.value(QStringLiteral("appData")).toArray()), QStringLiteral("appData.jbin"));

    // 3. Central switches.
    if (!text("auto_update_enabled").isEmpty())
        emit centralUpdateSwitched(text("auto_update_enabled") == QLatin1String("1"));
    if (!text("auto_print_enabled").isEmpty())
        emit centralPrintSwitched(text("auto_print_enabled") == QLatin1String("1"));

    // 4. Update offer.
    QJsonObject offer = r.value(QStringLiteral("appData")).toArray().at(0).toObject();
    const bool forced
        = offer.value(QStringLiteral("is_force")).toString() == QLatin1String("1") || m_autoUpdate == 1;
    offer.insert(QStringLiteral("action"), forced ? int(DOWNLOAD_FORCE_INSTALL) : int(DOWNLOAD_ONLY));
    const QString version = offer.value(QStringLiteral("version")).toString();
    if (!version.isEmpty() && version != kAppVersion && version != setting(LAST_DOWNLOADED_APP_VERSION)) {
        assignAndNotify(this, m_newSoftwareVersion, offer, &CloudApiEngine::newSoftwareVersionChanged);
        if (forced && m_lastInternetDown == INTERNET_CONNECTED_TEXT) {
            m_newVersionDownloading = true;
            emit sendIPCMessage(
                QString::fromUtf8(QJsonDocument(m_newSoftwareVersion).toJson(QJsonDocument::Compact)));
            setSetting(LAST_DOWNLOADED_APP_VERSION, version);
        }
    }

    // 5. Dashboard texts.
    setSetting(BROADCAST_MESSAGE, text("broadcast_msg"));
    setSetting(INFORMATION_TITLE, text("info_title"));
    setSetting(INFORMATION_MESSAGE, text("info_msg"));
    storeSettings();
    assignAndNotify(this, m_broadcastMsg, setting(BROADCAST_MESSAGE), &CloudApiEngine::broadcastMsgChanged);
    assignAndNotify(
        this, m_dashboardInfoTitle, setting(INFORMATION_TITLE), &CloudApiEngine::dashboardInfoTitleChanged);
    assignAndNotify(
        this, m_dashboardInfoMsg, setting(INFORMATION_MESSAGE), &CloudApiEngine::dashboardInfoMsgChanged);

    // 6. Flags.
    if (text("local_print_flag") == QLatin1String("1"))
        addProcess(HighDynamicSync, LOCAL_PRINT_SERVICE, QString(), QString(), QString());
    if (text("paper_type_flag") == QLatin1String("1"))
        addProcess(HighDynamicSync, PAPER_TYPES, QString(), QString(), QString());

    // 7. Dashboard counters.
    QJsonObject counters;
    for (const char *key :
        { "draft_count", "patient_count", "print_count", "prescription_counter", "book_counter" })
        counters.insert(QLatin1String(key), text(key));
    saveCache(QJsonDocument(counters), QStringLiteral("Dashboard.jbin"));
    parseDashboardJsonDocument(counters);

    // 8. Time zone.
    if (!r.value(QStringLiteral("machineData")).toArray().isEmpty())
        emit setTimeZoneName(text("home_timezone").toUpper().simplified());

    // 9. Command queue.
    const QJsonArray commands = r.value(QStringLiteral("commandQueueData")).toArray();
    if (!commands.isEmpty()) {
        const int n
            = commands.at(0).toObject().value(QStringLiteral("command_queue_count")).toString().toInt();
        if (n > 0)
            emit getRemoteCommand();
        else
            qInfo() << "No pending command on last update health received";
    }
}

void CloudApiEngine::syncFacilities()
{
    const QString code = setting(STORE_CODE);
    if (code.isEmpty()) {
        qWarning() << "can not sync facilities, store code is missing";
        return;
    }
    addProcess(TotalSync, FACILITIES, code, QString(), QString());
}

void CloudApiEngine::syncUnits()
{
    const QString code = setting(FACILITY_CODE);
    if (code.isEmpty()) {
        qWarning() << "can not sync units, facility code is missing";
        return;
    }
    addProcess(TotalSync, UNITS, code, QString(), QString());
}

void CloudApiEngine::syncResidents(QJsonArray array, bool force_sync_residents)
{
    for (const QJsonValue &value : array)
        addProcess(DynamicSync, PATIENT_DETAILS,
            value.toObject().value(QStringLiteral("patient_code")).toString(), QString(), QString());
    if (force_sync_residents)
        addProcess(DynamicSync, PATIENT_LIST, QStringLiteral("1"), QString(), QString());
}

void CloudApiEngine::syncOrders(QJsonArray array, bool residentUpdated)
{
    QString patient;
    for (const QJsonValue &value : array) {
        const QJsonObject order = value.toObject();
        const QString code = order.value(QStringLiteral("patient_code")).toString();
        if (!residentUpdated && code != patient) {
            patient = code;
            addProcess(DynamicSync, PATIENT_DETAILS, patient, QString(), QString());
        }
        addProcess(DynamicSync, PATIENT_ORDER_DETAILS_PRESCRIPTION, patient,
            order.value(QStringLiteral("page_info_code")).toString(), QString());
    }
    if (!array.isEmpty())
        viewerSearch(m_binderFromDate, m_binderToDate, HighDynamicSync);
}

void CloudApiEngine::syncBooks(QJsonArray array)
{
    if (!array.isEmpty())
        addProcess(HighDynamicSync, BINDER_ADMISSION, QStringLiteral("1"), QString(), QString());
}

void CloudApiEngine::onDashboardRefreshClicked()
{
    check_for_mandatory_data();
    reportDeviceHealth(High);
}

bool CloudApiEngine::viewerSearch(QString fromDate, QString toDate, Priority priority)
{
    const QDate from = QDate::fromString(fromDate, DATE_FORMAT);
    const QDate to = QDate::fromString(toDate, DATE_FORMAT);
    const qint64 days = (from.isValid() && to.isValid()) ? from.daysTo(to) : 0;
    qInfo() << "viewer days search interval=" << days;
    if (days < 0 || days > 5) {
        qInfo() << "User trying to search for greater than 5 days";
        return false;
    }
    addProcess(priority, BINDER_VIEWER, fromDate, toDate, QStringLiteral("1"));
    return true;
}
