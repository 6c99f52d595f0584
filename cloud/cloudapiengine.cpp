// The process queue and its scheduler, the stores and the cache files, the host's answers.
#include "cloudapiengine.h"

#include "epaperstats.h"
#include "filemanager.h"
#include "platformpaths.h"
#include "rmusersettings.h"
#include "safefilename.h"

#include <QDate>
#include <QDir>

const QString CloudApiEngine::kAppVersion = QStringLiteral("1.0.198 MVP");
const QString CloudApiEngine::kAppVersionType = QStringLiteral("MVP");
const QString CloudApiEngine::kOfflineMessage
    = QStringLiteral("The Internet connection appears to be offline, please try again later.");

namespace {
constexpr int kMaxCallsInFlight = 2;
constexpr int kQueueRetryMs = 10000;
constexpr int kDeviceReportMs = 300000;
constexpr int kOfflineDeferrals = 3;
} // namespace

CloudApiEngine::CloudApiEngine(QObject *parent)
    : QObject(parent)
    , dataDir(QStringLiteral("%1/data/").arg(PlatformPaths::applicationDir()))
    , downloader(QStringLiteral("/forms"))
    , papers(dataDir, downloader)
    , syncPlan(dataDir, kAppVersion)
{
    connect(&papers, &PaperTypes::loaded, this, &CloudApiEngine::applyPaperFields);
    connect(&papers, &PaperTypes::instructionsParsed, this, &CloudApiEngine::applyInstructions);
    connect(&syncPlan, &SyncPlan::facilitiesDue, this, &CloudApiEngine::syncFacilities);
    connect(&syncPlan, &SyncPlan::unitsDue, this, &CloudApiEngine::syncUnits);
    connect(&syncPlan, &SyncPlan::residentsDue, this, &CloudApiEngine::syncResidents);
    connect(&syncPlan, &SyncPlan::ordersDue, this, &CloudApiEngine::syncOrders);
    connect(&syncPlan, &SyncPlan::centralUpdateSwitched, this, &CloudApiEngine::centralUpdateSwitched);
    connect(&syncPlan, &SyncPlan::centralPrintSwitched, this, &CloudApiEngine::centralPrintSwitched);
    connect(&syncPlan, &SyncPlan::versionOffered, this, &CloudApiEngine::offerNewVersion);
    connect(&syncPlan, &SyncPlan::dashboardTextsStored, this, &CloudApiEngine::showDashboardTexts);
    connect(&syncPlan, &SyncPlan::callDue, this, &CloudApiEngine::queueFlaggedCall);
    connect(&syncPlan, &SyncPlan::countersArrived, this, &CloudApiEngine::parseDashboardJsonDocument);
    connect(&syncPlan, &SyncPlan::timeZoneReported, this, &CloudApiEngine::setTimeZoneName);
    connect(&syncPlan, &SyncPlan::remoteCommandsWaiting, this, &CloudApiEngine::getRemoteCommand);
    registerVocabularyMetaTypes();
    qRegisterMetaType<processItem>("processItem");
    qRegisterMetaType<QVector<LuCodeRow>>("QVector<LuCodeRow>");

    makePrivateDirectory(dataDir);
    // The folders the engine's own cache files and downloads go to.
    makePrivateDirectory(dataDir + QStringLiteral("residents"));
    makePrivateDirectory(dataDir + QStringLiteral("UserGuide"));
}

CloudApiEngine::~CloudApiEngine()
{
    // Replies still in flight go with the network manager; none of them may reach a handler of
    // a half-destroyed object.
    networkManager.disconnect(this);
    // Background tasks (cache writes, file loads) read the stores, which outlive the engine only
    // briefly: none may still be running when it is gone.
    m_tasks.waitForAll();
}

// ---- Settings, statistics and cache files --------------------------------------------------------

bool CloudApiEngine::cacheExists(const QString &relative) const
{
    return FileManager::file_exists(dataPath(relative));
}

QJsonDocument CloudApiEngine::loadCache(const QString &relative) const
{
    return FileManager::loadJson(dataPath(relative), true);
}

void CloudApiEngine::saveCache(const QJsonDocument &document, const QString &relative) const
{
    FileManager::saveJson(document, dataPath(relative), true, QString());
}

// ---- Queue and scheduler -----------------------------------------------------------------------

bool CloudApiEngine::addProcess(Priority priority, APIPROCESS process, QString arg1, QString arg2)
{
    return addProcess(priority, process, arg1, arg2, QString());
}

bool CloudApiEngine::addProcess(
    Priority priority, APIPROCESS process, QString arg1, QString arg2, QString arg3)
{
    // Passwords never reach the log: the arguments that carry one are written empty.
    QString shown1 = arg1;
    QString shown2 = arg2;
    if (process == CHECK_VALID_USER || (process == UPDATE_USER && arg1 == QLatin1String("Password")))
        shown2.clear();
    if (process == RESET_PASSWORD)
        shown1.clear();
    if (process == CHANE_PASSWORD) {
        shown1.clear();
        shown2.clear();
    }
    qDebug().noquote() << QStringLiteral("Queuing api process=%1,priority=%2,arg1=%3,arg2=%4,arg3=%5")
                              .arg(APIPROCESS_TO_STR.value(process), PRIORITY_TO_STR.value(priority), shown1,
                                  shown2, arg3);
    emit switchActivityCheckInterval(true, Adapter);

    const processItem item { priority, process, arg1, arg2, arg3 };
    if (apiQueue.contains(priority, item)) {
        qInfo() << "Item already exist in queue, bypass insertion";
        return false;
    }
    apiQueue.insert(priority, item);
    qDebug() << "api queued waiting for its turn, remaining items in queue=" << apiQueue.size()
             << ", items in process=" << runningProcesses.size();
    emit forceApiQueueStart();
    return true;
}

void CloudApiEngine::onForceApiQueueStart()
{
    if (apiQueue.isEmpty() || runningProcesses.size() >= kMaxCallsInFlight)
        return;
    qInfo() << "Force api processes to start immediately";
    startNextProcess();
}

void CloudApiEngine::startNextProcess()
{
    // An item dropped without a request (no endpoint, a process that sends nothing) is followed
    // at once by the next one, as if its reply had come, so the queue never waits on nothing.
    for (;;) {
        if (runningProcesses.size() >= kMaxCallsInFlight)
            return;
        apiQueueTimer.stop();
        if (api_calls_scheduled())
            return;
        emit pendingApiCallsFinished(false);
        emit cloudStateReported(SYNC_DOWNLOAD, false);

        const processItem item = apiQueue.dequeue();
        qInfo().noquote() << getTimeStamp()
                          << "Sync service: Calling process:" << APIPROCESS_TO_STR.value(item.process)
                          << ", Priority:" << PRIORITY_TO_STR.value(item.priority);
        qDebug() << "remaining items in queue=" << apiQueue.size()
                 << ", items in process=" << runningProcesses.size();

        if (item.process != PRINT_FILE && setting(MOBILE_URL).isEmpty()) {
            qDebug() << "can not call api, empty mobile URL";
            continue;
        }
        QNetworkReply *reply = sendRequest(item);
        if (!reply)
            continue;
        runningProcesses.insert(reply, item);
        return;
    }
}

bool CloudApiEngine::api_calls_scheduled()
{
    if (apiQueue.isEmpty()) {
        if (runningProcesses.isEmpty())
            emit pendingApiCallsFinished(true);
        emit cloudStateReported(SYNC_FINISHED, false);
        emit switchActivityCheckInterval(false, Adapter);
        if (!apiQueueTimer.isActive())
            apiQueueTimer.start(kQueueRetryMs);
        m_failedAttempts = 0;
        return true;
    }
    if (m_lastInternetDown == INTERNET_CONNECTED_TEXT)
        return false;
    if (m_failedAttempts >= kOfflineDeferrals)
        return false;
    emit pendingApiCallsFinished(false);
    ++m_failedAttempts;
    qWarning() << "There are api calls in queue however internet is inactive, retry after " << kQueueRetryMs;
    apiQueueTimer.setSingleShot(true);
    apiQueueTimer.start(kQueueRetryMs);
    return true;
}

void CloudApiEngine::startSyncProcesses()
{
    qInfo() << "TabletAdapter::startSyncProcesses";
    connect(
        &deviceHealthTimer, &QTimer::timeout, this, &CloudApiEngine::onDeviceReportDue, Qt::UniqueConnection);
    connect(&apiQueueTimer, &QTimer::timeout, this, &CloudApiEngine::startNextProcess, Qt::UniqueConnection);
    deviceHealthTimer.start(kDeviceReportMs);
    apiQueueTimer.setSingleShot(true);
    apiQueueTimer.start(kQueueRetryMs);
}

// ---- The host's answers ------------------------------------------------------------------------

void CloudApiEngine::onDeviceReportDue()
{
    reportDeviceHealth(DynamicSync);
}

bool CloudApiEngine::reportDeviceHealth(Priority priority)
{
    return m_host && m_host->updateDeviceHealth(priority);
}

QString CloudApiEngine::hostLockStatus() const
{
    return m_host ? m_host->getLockStatus() : statistic(LOCK_STATUS);
}

QJsonArray CloudApiEngine::hostResidentSummaries() const
{
    return m_host ? m_host->residentSummaries() : QJsonArray();
}

// ---- Operations and values of the facade ---------------------------------------------------------

void CloudApiEngine::abortAll()
{
    qWarning() << "cancel all pending api calls and clearing api queue";
    apiQueue.clear();
    // An abort reports its reply at once, which takes it out of runningProcesses.
    const QList<QNetworkReply *> replies = runningProcesses.keys();
    for (QNetworkReply *reply : replies) {
        qInfo() << "aborting one item in queue";
        if (runningProcesses.contains(reply) && reply->isRunning())
            reply->abort();
    }
}

void CloudApiEngine::requestResetCode(const QString &email)
{
    forgotPasswordEmail = email;
    forgotPasswordOtp.clear();
    addProcess(High, FORGOT_USER_PASSWORD, QString(), QString(), QString());
}

void CloudApiEngine::checkResetCode(const QString &otp)
{
    forgotPasswordOtp = otp;
    addProcess(High, CHECK_OTP, QString(), QString(), QString());
}

void CloudApiEngine::loadStoredProperties()
{
    assignAndNotify(this, m_newSoftwareVersion,
        QJsonObject { { QStringLiteral("version"), QStringLiteral("Software is up to date") } },
        &CloudApiEngine::newSoftwareVersionChanged);
    assignAndNotify(this, m_machineNo, setting(MACHINE_NO), &CloudApiEngine::machineNoChanged);
    assignAndNotify(this, m_lastSyncDate, statistic(LAST_SYNC_DATE), &CloudApiEngine::lastSyncDateChanged);
    assignAndNotify(
        this, m_newAdmissionDraft, setting(DARFT_COUNT), &CloudApiEngine::newAdmissionDraftChanged);
    assignAndNotify(this, m_residentsCount, setting(PATIENTS_COUNT), &CloudApiEngine::residentsCountChanged);
    assignAndNotify(this, m_todayOrders, setting(PRINT_COUNT), &CloudApiEngine::todayOrdersChanged);
    assignAndNotify(this, m_broadcastMsg, setting(BROADCAST_MESSAGE), &CloudApiEngine::broadcastMsgChanged);
    assignAndNotify(
        this, m_dashboardInfoTitle, setting(INFORMATION_TITLE), &CloudApiEngine::dashboardInfoTitleChanged);
    assignAndNotify(
        this, m_dashboardInfoMsg, setting(INFORMATION_MESSAGE), &CloudApiEngine::dashboardInfoMsgChanged);
    // Text that is not a number reads as 0.
    assignAndNotify(
        this, m_autoUpdate, setting(AUTO_UPDATE_STATUS).toInt(), &CloudApiEngine::autoUpdateChanged);
}

void CloudApiEngine::setLastInternetDown(const QString &text)
{
    assignAndNotify(this, m_lastInternetDown, text, &CloudApiEngine::lastInternetDownChanged);
}

void CloudApiEngine::setBatteryState(int percentage, bool charging)
{
    assignAndNotify(this, m_batteryPercentage, percentage, &CloudApiEngine::batteryPercentageChanged);
    assignAndNotify(this, m_batteryCharging, charging, &CloudApiEngine::batteryChargingChanged);
}

void CloudApiEngine::setStorageInfo(const QJsonObject &value)
{
    assignAndNotify(this, m_storageInfo, value, &CloudApiEngine::storageInfoChanged);
}

void CloudApiEngine::setAutoUpdate(bool on)
{
    assignAndNotify(this, m_autoUpdate, on ? 1 : 0, &CloudApiEngine::autoUpdateChanged);
}

void CloudApiEngine::setProfileInfo(const QJsonObject &profile)
{
    m_profileInfo = profile;
    emit profileInfoChanged();
}

void CloudApiEngine::clearBinderDates()
{
    assignAndNotify(this, m_binderFromDate, QString(), &CloudApiEngine::binderFromDateChanged);
    assignAndNotify(this, m_binderToDate, QString(), &CloudApiEngine::binderToDateChanged);
}

// ---- Paper types -------------------------------------------------------------------------------

void CloudApiEngine::getPaperType_api()
{
    if (!papers.hasStoredPrescription()) {
        addProcess(High, PAPER_TYPES, QString(), QString(), QString());
        return;
    }
    const QString code = papers.storedPrescriptionCode();
    assignAndNotify(
        this, m_facilityBlankPaperVersionCode, code, &CloudApiEngine::facilityBlankPaperVersionCodeChanged);
    if (!SafeFileName::isSafe(code)) {
        qWarning() << "stored paper type has an unusable version code";
        return;
    }
    papers.store(papers.storedPaperList(code));
}

void CloudApiEngine::parseFacilityPaperTypeJsonDocument(QJsonDocument jsonDoc)
{
    papers.store(jsonDoc);
}

void CloudApiEngine::loadFacilityPaperTypeFieldsInfo()
{
    papers.load();
}

void CloudApiEngine::parseInstructionData(QJsonValue jsonVal, QString paperTypeVersionCode)
{
    papers.parseInstructions(jsonVal, paperTypeVersionCode);
}

void CloudApiEngine::applyPaperFields(const PaperTypes::Loaded &loaded)
{
    auto text = [](const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); };
    assignAndNotify(this, m_facilityBlankPaperVersionCode,
        text(loaded.prescription, "paper_type_version_code"),
        &CloudApiEngine::facilityBlankPaperVersionCodeChanged);
    assignAndNotify(this, m_blankPaperPath, text(loaded.prescription, "paper_path"),
        &CloudApiEngine::blankPaperPathChanged);
    assignAndNotify(
        this, m_admissionPaper1, text(loaded.page1, "paper_path"), &CloudApiEngine::admissionPaper1Changed);
    assignAndNotify(
        this, m_admissionPaper2, text(loaded.page2, "paper_path"), &CloudApiEngine::admissionPaper2Changed);

    const QString &code = m_facilityBlankPaperVersionCode;
    qInfo() << "loadFacilityPaperTypeFieldsInfo: with path:" << loaded.fieldsPath;
    if (loaded.fieldsState == PaperTypes::Loaded::Absent) {
        qDebug().noquote() << QStringLiteral("Did not find paper with paperVersionTypeCode  ") + code;
        return;
    }
    qDebug().noquote() << QStringLiteral("prepare paper info for paperVersionTypeCode ") + code;
    if (loaded.fieldsState == PaperTypes::Loaded::Empty) {
        qWarning().noquote() << QStringLiteral("paperType ") + code + QStringLiteral(".Json is empty");
        return;
    }
    assignAndNotify(this, m_paperFieldsData, loaded.fields, &CloudApiEngine::paperFieldsDataChanged);
    emit paperFieldsDataChanged();
}

void CloudApiEngine::applyInstructions(const QStringList &lines, const QJsonArray &rxLines)
{
    assignAndNotify(this, m_instructionData, lines, &CloudApiEngine::instructionDataChanged);
    assignAndNotify(this, m_rxInstructionData, rxLines, &CloudApiEngine::rxInstructionDataChanged);
}

// ---- Device report and sync plan ---------------------------------------------------------------

void CloudApiEngine::parseSyncJsonDocument(QJsonDocument jsonDoc)
{
    syncPlan.read(jsonDoc);
}

void CloudApiEngine::offerNewVersion(QJsonObject offer)
{
    const bool forced
        = offer.value(QStringLiteral("is_force")).toString() == QLatin1String("1") || m_autoUpdate == 1;
    offer.insert(QStringLiteral("action"), forced ? int(DOWNLOAD_FORCE_INSTALL) : int(DOWNLOAD_ONLY));
    assignAndNotify(this, m_newSoftwareVersion, offer, &CloudApiEngine::newSoftwareVersionChanged);
    if (forced && m_lastInternetDown == INTERNET_CONNECTED_TEXT) {
        m_newVersionDownloading = true;
        emit sendIPCMessage(
            QString::fromUtf8(QJsonDocument(m_newSoftwareVersion).toJson(QJsonDocument::Compact)));
        setSetting(LAST_DOWNLOADED_APP_VERSION, offer.value(QStringLiteral("version")).toString());
    }
}

void CloudApiEngine::showDashboardTexts()
{
    assignAndNotify(this, m_broadcastMsg, setting(BROADCAST_MESSAGE), &CloudApiEngine::broadcastMsgChanged);
    assignAndNotify(
        this, m_dashboardInfoTitle, setting(INFORMATION_TITLE), &CloudApiEngine::dashboardInfoTitleChanged);
    assignAndNotify(
        this, m_dashboardInfoMsg, setting(INFORMATION_MESSAGE), &CloudApiEngine::dashboardInfoMsgChanged);
}

void CloudApiEngine::queueFlaggedCall(Priority priority, APIPROCESS process)
{
    addProcess(priority, process, QString(), QString(), QString());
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
