// The process queue and its scheduler, the stores and the cache files, the host's answers, the
// reference lists, the requests and the handling of their replies.
#include "cloudapiengine.h"

#include "appversion.h"
#include "datafiles.h"
#include "epaperstats.h"
#include "filemanager.h"
#include "platformpaths.h"
#include "replytimeout.h"
#include "rmusersettings.h"
#include "safefilename.h"
#include "writetemporaries.h"

#include <QDate>
#include <QDateTime>
#include <QDir>

// Filled from build macros and sent with requests through requestContext().
const QString CloudApiEngine::kAppVersion = QStringLiteral(VARDEON_VERSION_TEXT);
const QString CloudApiEngine::kAppVersionType = QStringLiteral(VARDEON_VERSION_TYPE);
const QString CloudApiEngine::kOfflineMessage
    = QStringLiteral("The Internet connection appears to be offline, please try again later.");

namespace {
// startNextProcess returns without dequeuing while runningProcesses holds this many replies, so at
// most two calls are in flight.
constexpr int kMaxCallsInFlight = 2;
// Used both for the idle tick of the queue timer and for each offline deferral.
constexpr int kQueueRetryMs = 10000;
// Five minutes between device health reports.
constexpr int kDeviceReportMs = 300000;
// Offline deferrals allowed before queued calls go anyway; the count is reset only when the queue
// empties.
constexpr int kOfflineDeferrals = 3;

// Reported when a device health reply carries no JSON document.
const QString kInvalidHealthResponse = QStringLiteral("Invalid health response");

} // namespace

// The stores and the downloader are given m_cache or its writes, so their files share one
// FileWrites keyed by name.
CloudApiEngine::CloudApiEngine(QObject *parent)
    : QObject(parent)
    , dataDir(PlatformPaths::dataDir())
    , m_cache(dataDir)
    , m_masterData(m_cache)
    , referenceData(m_cache)
    , downloader(QLatin1Char('/') + DataFiles::formsFolder, nullptr, m_cache.writes())
    , records(m_cache)
    , papers(m_cache, downloader)
    , syncPlan(m_cache, m_masterData, kAppVersion)
    , m_formsFolder(dataDir + DataFiles::paperFolder, m_tasks)
{
    // Calls the forms folder held back come back into the queue here.
    connect(&m_formsFolder, &FormsFolder::handedBack, this, &CloudApiEngine::requeue);
    connect(&referenceData, &ReferenceData::storesReplyRead, this, &CloudApiEngine::showStores);
    connect(&referenceData, &ReferenceData::facilitiesArrived, this,
        &CloudApiEngine::parseFacilitiesJsonDocument);
    connect(&referenceData, &ReferenceData::unitsArrived, this, &CloudApiEngine::parseUnitsJsonDocument);
    connect(&referenceData, &ReferenceData::usersArrived, this, &CloudApiEngine::parseUsersJsonDocument);
    connect(&referenceData, &ReferenceData::printServicesArrived, this,
        &CloudApiEngine::parseLocalPrintServiceJsonDocument);
    connect(
        &referenceData, &ReferenceData::userGuideArrived, this, &CloudApiEngine::parseUserGuideJsonDocument);
    connect(
        &referenceData, &ReferenceData::countersArrived, this, &CloudApiEngine::parseDashboardJsonDocument);
    connect(&referenceData, &ReferenceData::luCodesArrived, this, &CloudApiEngine::showLuCodes);
    connect(&records, &RecordCaches::residentListPageStored, this, &CloudApiEngine::residentListPageStored);
    connect(&records, &RecordCaches::residentRecordArrived, this, &CloudApiEngine::residentRecordArrived);
    connect(&records, &RecordCaches::orderPageArrived, this, &CloudApiEngine::orderPageArrived);
    connect(&records, &RecordCaches::orderPageMissed, this, &CloudApiEngine::orderPageMissed);
    connect(&records, &RecordCaches::nextPrevPagesArrived, this, &CloudApiEngine::nextPrevPagesArrived);
    connect(&records, &RecordCaches::binderAdmissionsArrived, this, &CloudApiEngine::binderAdmissionsArrived);
    connect(&records, &RecordCaches::binderPrescriptionsArrived, this,
        &CloudApiEngine::binderPrescriptionsArrived);
    connect(&records, &RecordCaches::binderViewerArrived, this, &CloudApiEngine::binderViewerArrived);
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
    // Each change of the connection text is checked, so a return to connected restarts the queue
    // at once.
    connect(this, &CloudApiEngine::lastInternetDownChanged, this, &CloudApiEngine::resumeWhenConnected);
    // Registered so these types can travel through queued signals and invokeMethod.
    registerVocabularyMetaTypes();
    qRegisterMetaType<processItem>("processItem");
    qRegisterMetaType<QVector<LuCodeRow>>("QVector<LuCodeRow>");

    // The data folder exists before its leftover temporaries are looked for.
    makePrivateDirectory(dataDir);
    // What a crash or a power cut left of the cache files' writes: their temporary files in the
    // data folder, its order pages and its residents' records (a write under way is left alone).
    for (const QString &folder : { QString(), DataFiles::formsFolder, DataFiles::residentsFolder })
        WriteTemporaries::removeLeftoversIn(dataDir + folder);
}

CloudApiEngine::~CloudApiEngine()
{
    // Replies still in flight go with the network manager; none of them may reach a handler of
    // a half-destroyed object.
    networkManager.disconnect(this);
    // Background tasks (file loads, renders) read the stores, which outlive the engine only
    // briefly: none may still be running when it is gone. The data folder's writes hold nothing of
    // the engine; they are given a few seconds (a stalled disk holds no end up).
    // What is still to be written then is dropped (fetched again at the next start).
    if (!m_cache.writes().waitForAll())
        m_cache.writes().stop(0);
    // Background tasks are awaited after the writes, before the stores they read are destroyed.
    m_tasks.waitForAll();
}

// ---- Settings, statistics and cache files --------------------------------------------------------

bool CloudApiEngine::cacheExists(const QString &relative) const
{
    return m_cache.exists(relative);
}

QJsonDocument CloudApiEngine::loadCache(const QString &relative) const
{
    return m_cache.load(relative);
}

void CloudApiEngine::saveCache(const QJsonDocument &document, const QString &relative) const
{
    // Blocks until synced on the caller's thread, unlike saveLater.
    m_cache.save(document, relative);
}

void CloudApiEngine::waitForCacheWrites() const
{
    m_cache.flush();
}

bool CloudApiEngine::stopDataWrites()
{
    // The downloader is stopped first so it hands no new writes to the shared FileWrites.
    downloader.stop();
    bool ended = m_cache.writes().stop();
    // m_tasks.stop is on the left of &&, so it runs even when the writes did not end.
    ended = m_tasks.stop(FileWrites::MaxWaitMs) && ended;
    return ended;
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
    // Only the logged copies are blanked; the queued item keeps the real arguments.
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
    // The activity check is switched to its busy interval while calls are queued.
    emit switchActivityCheckInterval(true, Adapter);

    const processItem item { priority, process, arg1, arg2, arg3 };
    // An equal item already waiting at the same priority is not queued twice; false tells the
    // caller so.
    if (apiQueue.contains(priority, item)) {
        qInfo() << "Item already exist in queue, bypass insertion";
        return false;
    }
    apiQueue.insert(priority, item);
    qDebug() << "api queued waiting for its turn, remaining items in queue=" << apiQueue.size()
             << ", items in process=" << runningProcesses.size();
    // The start is asked through a signal; onForceApiQueueStart skips it when the queue is empty
    // or both slots are taken.
    emit forceApiQueueStart();
    return true;
}

void CloudApiEngine::onForceApiQueueStart()
{
    // Both slots are busy or nothing waits, so the finishing replies will start the next call.
    if (apiQueue.isEmpty() || runningProcesses.size() >= kMaxCallsInFlight)
        return;
    qInfo() << "Force api processes to start immediately";
    startNextProcess();
}

void CloudApiEngine::resumeWhenConnected()
{
    // Calls held back while offline go as soon as the connection is back, not at the next tick
    // of the retry timer. Queued: a reply's own handling reports the connection first.
    if (m_lastInternetDown == INTERNET_CONNECTED_TEXT)
        QMetaObject::invokeMethod(this, &CloudApiEngine::onForceApiQueueStart, Qt::QueuedConnection);
}

void CloudApiEngine::startNextProcess()
{
    // An item dropped without a request (no endpoint, a process that sends nothing) is followed
    // at once by the next one, as if its reply had come, so the queue never waits on nothing.
    for (;;) {
        // Each pass dequeues one item; the loop ends on a sent request, on full slots, or when the
        // scheduler holds the calls back.
        if (runningProcesses.size() >= kMaxCallsInFlight)
            return;
        // Stopped here; api_calls_scheduled restarts it when it holds calls back or the queue is
        // empty.
        apiQueueTimer.stop();
        // True when the queue is empty (idle tick) or the calls are deferred for being offline.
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

        // PRINT_FILE goes without a mobile URL; every other process is dropped when none is set.
        if (item.process != PRINT_FILE && setting(MOBILE_URL).isEmpty()) {
            qDebug() << "can not call api, empty mobile URL";
            continue;
        }
        // The paper types' call waits for its forms' folder, made on the pool; the next call goes.
        if (!m_formsFolder.letsOut(item))
            continue;
        QNetworkReply *reply = sendRequest(item);
        // The builder decided this item sends nothing; it is dropped and the loop moves on.
        if (!reply)
            continue;
        // The reply is keyed to its item so processFinished can find what it answers.
        runningProcesses.insert(reply, item);
        return;
    }
}

void CloudApiEngine::requeue(const QList<processItem> &items)
{
    for (const processItem &item : items) {
        // Items already waiting are skipped, as in addProcess.
        if (!apiQueue.contains(item.priority, item))
            apiQueue.insert(item.priority, item);
    }
    onForceApiQueueStart();
}

bool CloudApiEngine::api_calls_scheduled()
{
    if (apiQueue.isEmpty()) {
        // Finished is reported only when nothing is in flight and the forms folder holds no calls
        // back.
        if (runningProcesses.isEmpty() && !m_formsFolder.holdsCalls())
            emit pendingApiCallsFinished(true);
        emit cloudStateReported(SYNC_FINISHED, false);
        emit switchActivityCheckInterval(false, Adapter);
        // The timer keeps ticking every ten seconds while idle, so later queued items still start.
        if (!apiQueueTimer.isActive())
            apiQueueTimer.start(kQueueRetryMs);
        // An empty queue ends any run of offline deferrals.
        m_failedAttempts = 0;
        return true;
    }
    // A loss the device reports (its ping) after the care server last answered does not hold
    // the calls back: the server's own answer is the fresher word. The first call that fails
    // to reach it starts the deferrals.
    if (m_lastInternetDown == INTERNET_CONNECTED_TEXT || m_serverReached)
        return false;
    // Counting 0, 1, 2 and 3 over three deferred ticks, the fourth tick finds 3 and lets the calls
    // go while still marked offline.
    if (m_failedAttempts >= kOfflineDeferrals)
        return false;
    emit pendingApiCallsFinished(false);
    ++m_failedAttempts;
    qWarning() << "There are api calls in queue however internet is inactive, retry after " << kQueueRetryMs;
    // Single shot, so the deferral is one wait of kQueueRetryMs before the next attempt.
    apiQueueTimer.setSingleShot(true);
    apiQueueTimer.start(kQueueRetryMs);
    return true;
}

void CloudApiEngine::startSyncProcesses()
{
    qInfo() << "TabletAdapter::startSyncProcesses";
    // UniqueConnection keeps a second call of this method from connecting the timers twice.
    connect(
        &deviceHealthTimer, &QTimer::timeout, this, &CloudApiEngine::onDeviceReportDue, Qt::UniqueConnection);
    connect(&apiQueueTimer, &QTimer::timeout, this, &CloudApiEngine::startNextProcess, Qt::UniqueConnection);
    deviceHealthTimer.start(kDeviceReportMs);
    apiQueueTimer.setSingleShot(true);
    // The first queue tick comes ten seconds after the start.
    apiQueueTimer.start(kQueueRetryMs);
}

// ---- The host's answers ------------------------------------------------------------------------

void CloudApiEngine::onDeviceReportDue()
{
    reportDeviceHealth(DynamicSync);
}

bool CloudApiEngine::reportDeviceHealth(Priority priority)
{
    // False when no host is set; otherwise the host decides whether a report was queued.
    return m_host && m_host->updateDeviceHealth(priority);
}

QString CloudApiEngine::hostLockStatus() const
{
    // Without a host, the lock status last stored as a statistic is used.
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
    // The queue and the forms folder's held calls are cleared first, so the next call started
    // after each aborted reply finds nothing to send.
    apiQueue.clear();
    m_formsFolder.dropWaiting();
    // An abort reports its reply at once, which takes it out of runningProcesses.
    const QList<QNetworkReply *> replies = runningProcesses.keys();
    for (QNetworkReply *reply : replies) {
        qInfo() << "aborting one item in queue";
        // Checked again because an earlier abort may already have taken this reply out.
        if (runningProcesses.contains(reply) && reply->isRunning())
            reply->abort();
    }
}

void CloudApiEngine::requestResetCode(const QString &email)
{
    // Kept for requestContext; a new request clears a code from an earlier one.
    forgotPasswordEmail = email;
    forgotPasswordOtp.clear();
    addProcess(High, FORGOT_USER_PASSWORD, QString(), QString(), QString());
}

void CloudApiEngine::checkResetCode(const QString &otp)
{
    forgotPasswordOtp = otp;
    addProcess(High, CHECK_OTP, QString(), QString(), QString());
}

void CloudApiEngine::loadOfferedVersion()
{
    // Shown until the device report offers a version.
    assignAndNotify(this, m_newSoftwareVersion,
        QJsonObject { { QStringLiteral("version"), QStringLiteral("Software is up to date") } },
        &CloudApiEngine::newSoftwareVersionChanged);
}

void CloudApiEngine::loadStoredCounts()
{
    assignAndNotify(this, m_machineNo, setting(MACHINE_NO), &CloudApiEngine::machineNoChanged);
    assignAndNotify(this, m_lastSyncDate, statistic(LAST_SYNC_DATE), &CloudApiEngine::lastSyncDateChanged);
    assignAndNotify(
        this, m_newAdmissionDraft, setting(DARFT_COUNT), &CloudApiEngine::newAdmissionDraftChanged);
    assignAndNotify(this, m_residentsCount, setting(PATIENTS_COUNT), &CloudApiEngine::residentsCountChanged);
    assignAndNotify(this, m_todayOrders, setting(PRINT_COUNT), &CloudApiEngine::todayOrdersChanged);
}

void CloudApiEngine::loadDashboardTexts()
{
    assignAndNotify(this, m_broadcastMsg, setting(BROADCAST_MESSAGE), &CloudApiEngine::broadcastMsgChanged);
    assignAndNotify(
        this, m_dashboardInfoTitle, setting(INFORMATION_TITLE), &CloudApiEngine::dashboardInfoTitleChanged);
    assignAndNotify(
        this, m_dashboardInfoMsg, setting(INFORMATION_MESSAGE), &CloudApiEngine::dashboardInfoMsgChanged);
}

void CloudApiEngine::loadAutoUpdate()
{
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
    // Stored as 1 or 0, the same form loadAutoUpdate reads from the setting.
    assignAndNotify(this, m_autoUpdate, on ? 1 : 0, &CloudApiEngine::autoUpdateChanged);
}

void CloudApiEngine::setProfileInfo(const QJsonObject &profile)
{
    // Emitted on every call, even when the profile is unchanged.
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
    // Without a stored prescription paper type, the server is asked; otherwise the stored code and
    // paper list are used without a call.
    if (!papers.hasStoredPrescription()) {
        addProcess(High, PAPER_TYPES, QString(), QString(), QString());
        return;
    }
    const QString code = papers.storedPrescriptionCode();
    assignAndNotify(
        this, m_facilityBlankPaperVersionCode, code, &CloudApiEngine::facilityBlankPaperVersionCodeChanged);
    // The code ends up in a file name, so an unsafe code stops here after being shown.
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
    // A missing key gives an empty string, which then clears the property.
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

    // A reference to the property just assigned from loaded.prescription.
    const QString &code = m_facilityBlankPaperVersionCode;
    qInfo() << "loadFacilityPaperTypeFieldsInfo: with path:" << loaded.fieldsPath;
    // Absent and Empty fields are logged, and the previous fields data stays as it was.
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
    // Forced when the server sends is_force as the text 1 or when auto update is on (1).
    const bool forced
        = offer.value(QStringLiteral("is_force")).toString() == QLatin1String("1") || m_autoUpdate == 1;
    offer.insert(QStringLiteral("action"), forced ? int(DOWNLOAD_FORCE_INSTALL) : int(DOWNLOAD_ONLY));
    assignAndNotify(this, m_newSoftwareVersion, offer, &CloudApiEngine::newSoftwareVersionChanged);
    // Only a forced offer made while connected is handed on over IPC and recorded as the last
    // downloaded version.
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
    // Without a stored store code there is nothing to ask facilities for, and the sync is skipped.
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
    // One details call per listed resident; when forced, the resident list is fetched again from
    // page 1.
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
        // Without residentUpdated, consecutive orders of one patient share one details call:
        // orders for A, A, B give details A, order, order, details B, order.
        if (!residentUpdated && code != patient) {
            patient = code;
            addProcess(DynamicSync, PATIENT_DETAILS, patient, QString(), QString());
        }
        addProcess(DynamicSync, PATIENT_ORDER_DETAILS_PRESCRIPTION, patient,
            order.value(QStringLiteral("page_info_code")).toString(), QString());
    }
    // Any changed order refreshes the binder viewer with the range currently chosen.
    if (!array.isEmpty())
        viewerSearch(m_binderFromDate, m_binderToDate, HighDynamicSync);
}

void CloudApiEngine::syncBooks(QJsonArray array)
{
    // Any changed book refetches the admissions binder from page 1.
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
    // Unreadable dates count as 0 days and pass the check.
    const qint64 days = (from.isValid() && to.isValid()) ? from.daysTo(to) : 0;
    qInfo() << "viewer days search interval=" << days;
    // From the 1st to the 6th is 5 days and is queued; to the 7th is 6 days and is refused, as is
    // an end before the start.
    if (days < 0 || days > 5) {
        qInfo() << "User trying to search for greater than 5 days";
        return false;
    }
    addProcess(priority, BINDER_VIEWER, fromDate, toDate, QStringLiteral("1"));
    return true;
}

// ---- Reference data ------------------------------------------------------------------------------
// Each list is shown from its cache file and asked from the server when missing.

void CloudApiEngine::getFacilitiesList()
{
    // The cached list is shown without a call; only a missing file asks the server.
    if (cacheExists(DataFiles::facilities))
        parseFacilitiesJsonDocument(loadCache(DataFiles::facilities));
    else
        addProcess(High, FACILITIES, setting(STORE_CODE), QString(), QString());
}

void CloudApiEngine::getUnitsList()
{
    if (cacheExists(DataFiles::units))
        parseUnitsJsonDocument(loadCache(DataFiles::units));
    else
        addProcess(High, UNITS, setting(FACILITY_CODE), QString(), QString());
}

void CloudApiEngine::getFacilities_api(QString store)
{
    qInfo() << "getting facilities";
    // Units belong to a facility, so both caches go and the units shown are emptied before a store
    // is chosen.
    m_cache.remove(DataFiles::facilities);
    m_cache.remove(DataFiles::units);
    parseUnitsJsonDocument(QJsonDocument());
    const QMap<QString, QString> codes = referenceData.storeCodes();
    // An unknown store name or a missing mobile URL leaves the lists empty and queues nothing.
    if (setting(MOBILE_URL).isEmpty() || !codes.contains(store))
        return;
    // Saved before getFacilitiesList reads STORE_CODE for its request.
    setSetting(STORE_CODE, codes.value(store));
    storeSettings();
    getFacilitiesList();
}

void CloudApiEngine::getunits_api(QString facility)
{
    qInfo() << "getting units";
    m_cache.remove(DataFiles::units);
    const QMap<QString, QString> codes = referenceData.facilityCodes();
    if (setting(MOBILE_URL).isEmpty() || !codes.contains(facility))
        return;
    setSetting(FACILITY_CODE, codes.value(facility));
    storeSettings();
    getUnitsList();
}

void CloudApiEngine::getUsers_api(Priority priority, bool force_update)
{
    // The cached users are shown first when not forced.
    if (!force_update && cacheExists(DataFiles::users))
        parseUsersJsonDocument(loadCache(DataFiles::users), priority);
    qInfo() << "Force update users info";
    addProcess(priority, USERS, QString(), QString(), QString());
}

void CloudApiEngine::getDashboard(bool force)
{
    qInfo() << "TabletAdapter::getDashboard, force" << force;
    if (cacheExists(DataFiles::dashboard)) {
        // The cached counters are shown at once; force also asks the server for fresh ones.
        parseDashboardJsonDocument(loadCache(DataFiles::dashboard).object());
        if (force)
            addProcess(High, DASHBOARD, QString(), QString(), QString());
    } else {
        addProcess(High, DASHBOARD, QString(), QString(), QString());
    }
}

void CloudApiEngine::getLocalPrintUpdate(bool force)
{
    if (force)
        check_for_mandatory_data();
    qDebug() << "getLocalPrintUpdate";
    if (cacheExists(DataFiles::localPrint)) {
        const QJsonDocument cached = loadCache(DataFiles::localPrint);
        // A cache file that reads as null or empty is fetched again, at High when forced and
        // HighDynamicSync otherwise.
        if (!cached.isNull() && !cached.isEmpty()) {
            parseLocalPrintServiceJsonDocument(ReferenceData::printServices(cached));
            if (force)
                addProcess(High, LOCAL_PRINT_SERVICE, QString(), QString(), QString());
        } else {
            addProcess(force ? High : HighDynamicSync, LOCAL_PRINT_SERVICE, QString(), QString(), QString());
        }
    } else if (force) {
        addProcess(High, LOCAL_PRINT_SERVICE, QString(), QString(), QString());
    }
}

void CloudApiEngine::getUserGuide()
{
    if (cacheExists(DataFiles::userGuide))
        parseUserGuideJsonDocument(loadCache(DataFiles::userGuide));
    else
        addProcess(MidHigh, USER_GUIDE, QString(), QString(), QString());
}

void CloudApiEngine::getLUCode()
{
    if (!cacheExists(DataFiles::luCodes)) {
        addProcess(MidHigh, LU_CODE, QString(), QString(), QString());
        return;
    }
    const QString path = dataPath(DataFiles::luCodes);
    // The file is read on a pool thread through m_tasks; the result is handed to
    // parseLUCodeJsonDocument.
    m_tasks.post(
        this, [path] { return FileManager::loadJson(path, true); },
        [this](const QJsonDocument &document) { parseLUCodeJsonDocument(document); });
}

void CloudApiEngine::parseLUCodeJsonDocument(QJsonDocument jsonDoc)
{
    qInfo() << "parseLUCodeJsonDocument()";
    showLuCodes(ReferenceData::luCodes(jsonDoc));
}

void CloudApiEngine::showLuCodes(const QVector<LuCodeRow> &rows)
{
    emit luCodesArrived(rows);
    // The rows go out before the proxy model is asked to be set up.
    emit setLUCodeProxyModel();
}

void CloudApiEngine::showStores(bool accepted, const QStringList &names)
{
    // A refused reply leaves the stored names, but storesChanged is still emitted.
    if (accepted)
        assignAndNotify(this, m_stores, names, &CloudApiEngine::storesChanged);
    emit storesChanged();
}

void CloudApiEngine::orderPageMissed(const QString &pageInfoCode)
{
    emit timeout();
    // The page code plus .vdf names the order file to be discarded.
    emit discardPrescriptionOrder(pageInfoCode + QStringLiteral(".vdf"));
}

void CloudApiEngine::prepareAuxilaryData()
{
    qInfo() << "TabletAdapter::prepareAuxilaryData()";
    getLUCode();
    getUserGuide();
}

void CloudApiEngine::parseFacilitiesJsonDocument(QJsonDocument jsonDoc)
{
    assignAndNotify(
        this, m_facilities, referenceData.readFacilities(jsonDoc), &CloudApiEngine::facilitiesChanged);
    emit facilitiesChanged();
}

void CloudApiEngine::parseUnitsJsonDocument(QJsonDocument jsonDoc)
{
    assignAndNotify(this, m_units, referenceData.readUnits(jsonDoc), &CloudApiEngine::unitsChanged);
}

void CloudApiEngine::parseUsersJsonDocument(QJsonDocument jsonDoc, Priority priority)
{
    assignAndNotify(this, m_users, ReferenceData::userNames(jsonDoc), &CloudApiEngine::usersChanged);
    // High is the priority used around login; other priorities are background refreshes.
    if (priority == High)
        emit usersDataReady();
    else
        emit usersRefreshed();
}

void CloudApiEngine::parseDashboardJsonDocument(QJsonObject responseObj)
{
    const ReferenceData::Counters counters = ReferenceData::counters(responseObj);
    // The counters go into the settings and are stored, then the properties are read back from
    // them.
    setSetting(DARFT_COUNT, counters.drafts);
    setSetting(PATIENTS_COUNT, counters.residents);
    setSetting(PRINT_COUNT, counters.prints);
    setSetting(PRESCRIPTION_COUNT, counters.prescriptions);
    setSetting(BOOK_COUNT, counters.books);
    storeSettings();
    assignAndNotify(
        this, m_newAdmissionDraft, setting(DARFT_COUNT), &CloudApiEngine::newAdmissionDraftChanged);
    assignAndNotify(this, m_residentsCount, setting(PATIENTS_COUNT), &CloudApiEngine::residentsCountChanged);
    assignAndNotify(this, m_todayOrders, setting(PRINT_COUNT), &CloudApiEngine::todayOrdersChanged);
}

void CloudApiEngine::parseLocalPrintServiceJsonDocument(QJsonArray array)
{
    qInfo() << "parseLocalPrintServiceJsonDocument()";
    const ReferenceData::Printers printers = ReferenceData::printers(array);
    assignAndNotify(
        this, m_availablePrintersNames, printers.names, &CloudApiEngine::availablePrintersNamesChanged);
    assignAndNotify(this, m_availablePrinters, printers.services, &CloudApiEngine::availablePrintersChanged);
    // The default printer is applied again against the new list of services.
    if (m_host)
        m_host->setDefaultPrinter(setting(PRINTER_NAME));
}

void CloudApiEngine::parseUserGuideJsonDocument(QJsonDocument jsonDoc)
{
    qInfo() << "parseUserGuideJsonDocument()";
    const ReferenceData::UserGuide guide = ReferenceData::userGuide(jsonDoc);
    // Each guide file is downloaded through the downloader, whose writes share the data folder's
    // FileWrites.
    for (const ReferenceData::GuideFile &file : guide.files)
        downloader.downloadFile(file.url, file.file, file.relative, false);
    assignAndNotify(this, m_userGuide, guide.entries, &CloudApiEngine::userGuideChanged);
    emit userGuideChanged();
}

void CloudApiEngine::check_for_mandatory_data()
{
    qInfo() << "TabletAdapter::check_for_mandatory_data";
    // Any empty count forces a dashboard fetch.
    if (m_newAdmissionDraft.isEmpty() || m_residentsCount.isEmpty() || m_todayOrders.isEmpty())
        getDashboard(true);
    // Missing paper codes are read from the store or asked from the server.
    if (papers.codesMissing())
        getPaperType_api();
}

QString CloudApiEngine::getFirstKeyValueFromArrayInJsonDoc(QString jsonKey)
{
    // N/A when the resident list is missing, null or empty.
    if (!cacheExists(DataFiles::residentList)) {
        qDebug() << "json document does not exists";
        return QStringLiteral("N/A");
    }
    const QJsonDocument document = loadCache(DataFiles::residentList);
    if (document.isNull() || document.isEmpty()) {
        qDebug() << "Empty json file";
        return QStringLiteral("N/A");
    }
    return ReferenceData::firstResidentValue(document, jsonKey);
}

// ---- Requests ------------------------------------------------------------------------------------

RequestContext CloudApiEngine::requestContext() const
{
    RequestContext context;
    context.appVersion = kAppVersion;
    context.appVersionType = kAppVersionType;
    context.online = m_lastInternetDown == INTERNET_CONNECTED_TEXT;
    context.lastSyncDate = m_lastSyncDate;
    context.storageInfo = m_storageInfo;
    context.batteryPercentage = m_batteryPercentage;
    context.batteryCharging = m_batteryCharging;
    context.restartNotReported = restartNotReported;
    context.unlockAttempts = m_unlockAttempts;
    context.lockTime = lockTime;
    context.profileInfo = m_profileInfo;
    context.resetEmail = forgotPasswordEmail;
    context.resetCode = forgotPasswordOtp;
    // The setting and statistic lambdas read their values when the builder calls them, not when
    // the context is made.
    context.setting = [](SettingsKeys key) { return setting(key); };
    context.statistic = [](StatisticsKeys key) { return statistic(key); };
    // These capture this, so a context must not be used after the engine is gone.
    context.lockStatus = [this] { return hostLockStatus(); };
    context.residentSummaries = [this] { return hostResidentSummaries(); };
    return context;
}

CloudApiEngine::BuiltRequest CloudApiEngine::buildRequest(const processItem &item)
{
    // A fresh builder per item, built from a new snapshot of the context.
    return RequestBuilder(requestContext()).build(item);
}

QNetworkReply *CloudApiEngine::sendRequest(const processItem &item)
{
    const BuiltRequest built = buildRequest(item);
    // A null return makes startNextProcess drop the item and try the next one.
    if (!built.send)
        return nullptr;
    // POST sends the built body; any other method is sent as a GET.
    QNetworkReply *reply = built.method == "POST" ? networkManager.post(built.request, built.body)
                                                  : networkManager.get(built.request);
    // Each request gets the timeout its builder chose.
    ReplyTimeout::set(reply, built.timeoutMs, true);
    return reply;
}

// ---- Replies -------------------------------------------------------------------------------------
// Every reply of the care server: the per-process handling, the cache files, the cloud state, the
// outcome signal, and the start of the next call.

void CloudApiEngine::processFinished(QNetworkReply *reply)
{
    auto it = runningProcesses.find(reply);
    // A reply not in runningProcesses is ignored.
    if (it == runningProcesses.end())
        return;
    const processItem item = it.value();
    // Taken out before handling, so runningProcesses counts one fewer while handlers queue new
    // calls.
    runningProcesses.erase(it);

    const ArrivedReply arrived = ReplyReader::read(reply, item.process);
    const QString apiType = APIPROCESS_TO_STR.value(item.process);
    qInfo().noquote() << getTimeStamp() << "Sync service: Receiving response for:" << apiType
                      << ", Priority:" << PRIORITY_TO_STR.value(item.priority);

    Outcome outcome = handleReply(item, arrived);

    // Print replies leave m_serverReached and the cloud state as they were.
    if (item.process != PRINT_FILE)
        m_serverReached = !arrived.networkError;
    if (arrived.networkError) {
        qDebug().noquote() << getTimeStamp()
                           << QStringLiteral("%1 reply error:%2").arg(apiType, arrived.errorString);
        if (item.process != PRINT_FILE)
            emit cloudStateReported(OFFLINE, true);
        // A network error overrides whatever the handler returned, with the offline message and
        // both successes false.
        outcome.message = kOfflineMessage;
        outcome.apiSuccess = false;
        outcome.serverSuccess = false;
    } else {
        emit cloudStateReported(ONLINE, true);
        // apiSuccess means a reply arrived; serverSuccess is the handler's word.
        outcome.apiSuccess = true;
    }
    emit apiResponseReceived(
        outcome.apiSuccess, outcome.serverSuccess, apiType, int(item.priority), outcome.message);
    // Settings the handlers changed are stored once per reply.
    storeSettings();
    reply->deleteLater();
    // Each reply frees a slot, so the next call is started here.
    startNextProcess();
}

CloudApiEngine::Outcome CloudApiEngine::handleReply(const processItem &item, const ArrivedReply &reply)
{
    // clang-format off
    switch (item.process) {
    // Handlers that return decide the outcome themselves; the others fall through to the accepted
    // flag and message of the reply.
    case CHECK_VALID_USER: return loginReplied(reply);
    case STORES: referenceData.storesReplied(reply); break;
    case FACILITIES: referenceData.facilitiesReplied(reply); break;
    case UNITS: referenceData.unitsReplied(reply); break;
    case USERS: referenceData.usersReplied(reply, item.priority); break;
    case CONFIGURE_DEVICE: configurationReplied(reply); break;
    case PAPER_TYPES: papers.replied(reply); break;
    case PATIENT_LIST: records.residentListPageReplied(item, reply); break;
    case PATIENT_DETAILS: records.residentReplied(item, reply); break;
    case PATIENT_ORDER_DETAILS_PRESCRIPTION:
    case PATIENT_ORDER_DETAILS_ADMISSION: records.orderPageReplied(item, reply); break;
    case BINDER_ADMISSION: records.admissionBinderReplied(item, reply); break;
    case BINDER_PRESCRIPTION: records.prescriptionBinderReplied(item, reply); break;
    case UPDATE_DEVICE_HEALTH: return deviceReportReplied(reply);
    case PATIENT_NEXT_PREV_PAGE_INFO: records.neighbourPagesReplied(item, reply); break;
    case LOCAL_PRINT_SERVICE: referenceData.printServicesReplied(reply); break;
    case FORGOT_USER_PASSWORD: resetCodeRequestReplied(reply); break;
    case CHECK_OTP: resetCodeCheckReplied(reply); break;
    case RESET_PASSWORD: passwordResetReplied(reply); break;
    case CHANE_PASSWORD: passwordChangeReplied(reply); break;
    case UPDATE_USER: profileUpdateReplied(reply); break;
    case LU_CODE: referenceData.luCodesReplied(reply); break;
    case USER_GUIDE: referenceData.userGuideReplied(reply); break;
    case DASHBOARD: referenceData.dashboardReplied(reply); break;
    // arg1 carries the reconfigure target as a number.
    case RECONFIGURE_DEVICE: emit notifyDeviceReconfigure(ReconfigureTarget(item.arg1.toInt())); break;
    case BINDER_VIEWER: records.viewerReplied(item, reply); break;
    case PRINT_FILE:
    case GET_COMMAND_QUEUE:
    // These three report no server success whatever the reply said.
    case UPDATE_COMMAND_QUEUE: return Outcome { false, false, reply.message };
    }
    // clang-format on
    return Outcome { false, reply.accepted, reply.message };
}

// ---- Replies of the user's own account ------------------------------------------------------------

CloudApiEngine::Outcome CloudApiEngine::loginReplied(const ArrivedReply &reply)
{
    Outcome outcome { false, reply.accepted, reply.message };
    // Offline, the login is let through with userValidated, and no password result is emitted.
    if (reply.networkError) {
        qInfo() << "allow login even in case no internet is there";
        emit userValidated();
        return outcome;
    }
    // A reply error without a message gets one with the status, such as HTTP 500.
    if (reply.replyError && outcome.message.isEmpty()) {
        outcome.message
            = QStringLiteral("The server could not check the login (HTTP %1), please try again later.")
                  .arg(reply.httpStatus);
    }
    qDebug() << "CHECK_VALID_USER message:" << outcome.message;
    emit passwordValidationSuccess(reply.accepted, outcome.message);
    if (reply.accepted)
        emit userValidated();
    return outcome;
}

void CloudApiEngine::resetCodeRequestReplied(const ArrivedReply &reply)
{
    // On a network error, the offline text replaces the server's message.
    emit otpSendingSuccess(reply.accepted, reply.networkError ? kOfflineMessage : reply.message);
}

void CloudApiEngine::resetCodeCheckReplied(const ArrivedReply &reply)
{
    emit otpIsValid(
        reply.accepted, reply.networkError ? QStringLiteral("Error, can not check OTP") : reply.message);
}

void CloudApiEngine::passwordResetReplied(const ArrivedReply &reply)
{
    if (reply.networkError) {
        emit passResetSuccess(false, QStringLiteral("Error, can not reset password"));
        return;
    }
    // The users list is fetched again whether or not the reset was accepted.
    emit passResetSuccess(reply.accepted, reply.message);
    getUsers_api(HighDynamicSync, false);
}

void CloudApiEngine::passwordChangeReplied(const ArrivedReply &reply)
{
    emit changePasswordResult(reply.accepted,
        reply.networkError ? QStringLiteral("Error in requested password change.") : reply.message);
    // Only an accepted change refreshes the users list.
    if (reply.accepted)
        getUsers_api(HighDynamicSync, false);
}

void CloudApiEngine::profileUpdateReplied(const ArrivedReply &reply)
{
    emit editProfileInfoResult(reply.accepted, reply.networkError ? kOfflineMessage : reply.message);
    if (reply.accepted)
        getUsers_api(HighDynamicSync, false);
}

// ---- Replies of the device's configuration and report -------------------------------------------------

void CloudApiEngine::configurationReplied(const ArrivedReply &reply)
{
    // An accepted configuration is stored in full by handleConfigureDevice.
    if (reply.accepted) {
        handleConfigureDevice(reply.data);
        return;
    }
    // Only an accepted configuration leaves the device configured: the unit chosen for the
    // request is forgotten, so the next start shows the configuration page again, and so
    // are the chosen names, which the pages show as the device's place.
    for (SettingsKeys key : { UNIT_CODE, UNIT_NAME, STORE_NAME, FACILITY_NAME })
        setSetting(key, QString());
}

void CloudApiEngine::handleConfigureDevice(const QJsonObject &responseData)
{
    // The support contacts, the menu access and the master PINs are read by the login that
    // follows: from memory until they are on the disk, after any write of a device report still
    // under way; the web manager finds the master PINs of the former configuration until then.
    qDebug() << "saving into file systemSupportData";
    // saveLater, so the login that follows reads these files from memory while they are written.
    m_cache.saveLater(QJsonDocument(responseData.value(QStringLiteral("systemSupportData")).toArray()),
        DataFiles::systemSupport);
    const QJsonArray machines = responseData.value(QStringLiteral("machineData")).toArray();
    // Only the first machine entry is read; the time zone is reported only when machine data came.
    if (!machines.isEmpty()) {
        const QJsonObject machine = machines.at(0).toObject();
        setSetting(MACHINE_ID, machine.value(QStringLiteral("id")).toString());
        setSetting(MACHINE_NO, machine.value(QStringLiteral("machine_no")).toString());
        // Upper-cased with its whitespace collapsed before it is reported.
        emit setTimeZoneName(
            responseData.value(QStringLiteral("home_timezone")).toString().toUpper().simplified());
    }
    assignAndNotify(this, m_machineNo, setting(MACHINE_NO), &CloudApiEngine::machineNoChanged);
    m_cache.saveLater(
        QJsonDocument(responseData.value(QStringLiteral("appData")).toArray()), DataFiles::appData);
    m_cache.saveLater(
        QJsonDocument(responseData.value(QStringLiteral("accessData")).toArray()), DataFiles::menuAccess);
    // The master data arrives as a string and is stored as its UTF-8 bytes.
    m_masterData.store(responseData.value(QStringLiteral("masterData")).toString().toUtf8());
    parseLocalPrintServiceJsonDocument(responseData.value(QStringLiteral("printServiceData")).toArray());
    qDebug() << "exiting the configure device response";
    // The users are fetched at MidHigh before the accepted configuration is reported.
    getUsers_api(MidHigh, false);
    emit deviceConfigurationAccepted();
}

CloudApiEngine::Outcome CloudApiEngine::deviceReportReplied(const ArrivedReply &reply)
{
    Outcome outcome { false, reply.accepted, reply.message };
    // Returns before restartNotReported is cleared, so the next report still says the device
    // restarted.
    if (reply.networkError)
        return outcome;
    // Any reply that arrived counts as a sync, even one without a valid document.
    assignAndNotify(this, m_lastSyncDate, QDateTime::currentDateTime().toString(TIME_STAMP_DISP_FORMAT),
        &CloudApiEngine::lastSyncDateChanged);
    setStatistic(LAST_SYNC_DATE, m_lastSyncDate);
    qInfo() << "UPDATE_DEVICE_HEALTH jsonDoc isNull=" << reply.document.isNull();
    if (reply.document.isNull()) {
        outcome.serverSuccess = false;
        outcome.message = kInvalidHealthResponse;
    }
    if (outcome.serverSuccess) {
        // An unlock after this report was built waits for the next report.
        if (setting(RESET_PASSCODE_ROLE) == reply.requestTag)
            setSetting(RESET_PASSCODE_ROLE, QString());
        storeSettings();
        // Only a successful report is read into the sync plan, whose signals queue the syncs
        // connected in the constructor.
        parseSyncJsonDocument(reply.document);
    }
    // Only the first report that reached the server after a start says "restarted".
    restartNotReported = false;
    return outcome;
}
