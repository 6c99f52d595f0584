#pragma once

#include "assignandnotify.h"
#include "asyncdownloader.h"
#include "cachefolder.h"
#include "enginehost.h"
#include "formsfolder.h"
#include "masterdatafile.h"
#include "papertypes.h"
#include "pooltasks.h"
#include "processitem.h"
#include "recordcaches.h"
#include "referencedata.h"
#include "replyreader.h"
#include "requestbuilder.h"
#include "rmqueue.h"
#include "storeaccess.h"
#include "syncplan.h"
#include "vocabulary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

// The server half of the one application object that the pages see as "tabletAdapter": the
// prioritised queue of care-server calls (at most two in flight), the request of every server
// process, the reply dispatch with the encrypted cache of server data, the reference data, the
// device report's sync plan, the paper types and the file downloader.
//
// The facade half derives from this class, so QML still sees one object. What the engine has to
// tell the facade (cloud state, login, profile page, central switches, arrived residents, order
// pages, binders and LU codes) goes out as a signal, which the facade's connection table ties to
// its handlers; the questions it needs answered go to its EngineHost (enginehost.h). Its data
// is its own: the facade reads it and changes it through the operations below.
class CloudApiEngine : public QObject
{
    Q_OBJECT
    // clang-format off
    Q_PROPERTY(QString facilityBlankPaperVersionCode MEMBER m_facilityBlankPaperVersionCode NOTIFY facilityBlankPaperVersionCodeChanged)
    Q_PROPERTY(QString binderFromDate MEMBER m_binderFromDate NOTIFY binderFromDateChanged)
    Q_PROPERTY(QString binderToDate MEMBER m_binderToDate NOTIFY binderToDateChanged)
    Q_PROPERTY(QJsonObject paperFieldsData MEMBER m_paperFieldsData NOTIFY paperFieldsDataChanged)
    Q_PROPERTY(QStringList stores MEMBER m_stores NOTIFY storesChanged)
    Q_PROPERTY(QStringList facilities MEMBER m_facilities NOTIFY facilitiesChanged)
    Q_PROPERTY(QStringList units MEMBER m_units NOTIFY unitsChanged)
    Q_PROPERTY(QStringList users MEMBER m_users NOTIFY usersChanged)
    Q_PROPERTY(int batteryPercentage MEMBER m_batteryPercentage NOTIFY batteryPercentageChanged)
    Q_PROPERTY(bool batteryCharging MEMBER m_batteryCharging NOTIFY batteryChargingChanged)
    Q_PROPERTY(QJsonObject newSoftwareVersion MEMBER m_newSoftwareVersion NOTIFY newSoftwareVersionChanged)
    Q_PROPERTY(QString machineNo MEMBER m_machineNo NOTIFY machineNoChanged)
    Q_PROPERTY(QString blankPaperPath MEMBER m_blankPaperPath NOTIFY blankPaperPathChanged)
    Q_PROPERTY(QString admissionPaper1 MEMBER m_admissionPaper1 NOTIFY admissionPaper1Changed)
    Q_PROPERTY(QString admissionPaper2 MEMBER m_admissionPaper2 NOTIFY admissionPaper2Changed)
    Q_PROPERTY(int unlockAttempts MEMBER m_unlockAttempts NOTIFY unlockAttemptsChanged)
    Q_PROPERTY(QJsonObject profileInfo MEMBER m_profileInfo NOTIFY profileInfoChanged)
    Q_PROPERTY(QStringList instructionData MEMBER m_instructionData NOTIFY instructionDataChanged)
    Q_PROPERTY(QJsonArray rxInstructionData MEMBER m_rxInstructionData NOTIFY rxInstructionDataChanged)
    Q_PROPERTY(QJsonArray userGuide MEMBER m_userGuide NOTIFY userGuideChanged)
    Q_PROPERTY(QStringList availablePrintersNames MEMBER m_availablePrintersNames NOTIFY availablePrintersNamesChanged)
    Q_PROPERTY(QJsonArray availablePrinters MEMBER m_availablePrinters NOTIFY availablePrintersChanged)
    Q_PROPERTY(QString lastSyncDate MEMBER m_lastSyncDate NOTIFY lastSyncDateChanged)
    Q_PROPERTY(QString newAdmissionDraft MEMBER m_newAdmissionDraft NOTIFY newAdmissionDraftChanged)
    Q_PROPERTY(QString residentsCount MEMBER m_residentsCount NOTIFY residentsCountChanged)
    Q_PROPERTY(QString todayOrders MEMBER m_todayOrders NOTIFY todayOrdersChanged)
    Q_PROPERTY(QString lastInternetDown MEMBER m_lastInternetDown NOTIFY lastInternetDownChanged)
    Q_PROPERTY(QJsonObject storageInfo MEMBER m_storageInfo NOTIFY storageInfoChanged)
    Q_PROPERTY(QString broadcastMsg MEMBER m_broadcastMsg NOTIFY broadcastMsgChanged)
    Q_PROPERTY(QString dashboardInfoTitle MEMBER m_dashboardInfoTitle NOTIFY dashboardInfoTitleChanged)
    Q_PROPERTY(QString dashboardInfoMsg MEMBER m_dashboardInfoMsg NOTIFY dashboardInfoMsgChanged)
    Q_PROPERTY(int autoUpdate MEMBER m_autoUpdate NOTIFY autoUpdateChanged)
    // clang-format on

public:
    static const QString kAppVersion; // the version text (appversion.h)
    static const QString kAppVersionType; // its release type
    static const QString kOfflineMessage; // the outcome text of every network error

    explicit CloudApiEngine(QObject *parent = nullptr);
    ~CloudApiEngine() override;

    // The object that answers the engine's questions; not owned. Without one the lock state is
    // the stored one, no default printer is chosen and no device report is queued.
    void setHost(EngineHost *host) { m_host = host; }

    // The data folder (PlatformPaths::dataDir()).
    QString dataDirectory() const { return dataDir; }
    // The manager the requests go through and the file downloader.
    QNetworkAccessManager &network() { return networkManager; }
    AsyncDownloader &fileDownloader() { return downloader; }
    // The waiting calls in serving order and the number in flight (for the pages' busy state and tests).
    QList<RMQueue<processItem>::Item> queuedItems() const { return apiQueue.items(); }
    bool hasQueuedCalls() const { return !apiQueue.isEmpty() || m_formsFolder.holdsCalls(); }
    int callsInFlight() const { return runningProcesses.size(); }
    // Drops every waiting call and aborts the ones in flight; each aborted call reports its
    // failure as any network error does.
    void abortAll();

    // Store, facility and unit codes by name, as the last lists from the server gave them.
    QMap<QString, QString> storeCodesByName() const { return referenceData.storeCodes(); }
    QMap<QString, QString> facilityCodesByName() const { return referenceData.facilityCodes(); }
    QMap<QString, QString> unitCodesByName() const { return referenceData.unitCodes(); }

    // The facility's paper types: the prescription's, and the two admission pages'.
    using AdmissionPapers = PaperTypes::Admission;
    QString prescriptionPaperType() const { return papers.prescriptionType(); }
    AdmissionPapers admissionPapers() const { return papers.admission(); }

    // Property values, as the pages read them.
    QString lastInternetDown() const { return m_lastInternetDown; }
    QJsonObject newSoftwareVersion() const { return m_newSoftwareVersion; }
    int unlockAttempts() const { return m_unlockAttempts; }
    QString residentsCount() const { return m_residentsCount; }
    bool batteryCharging() const { return m_batteryCharging; }
    QString binderFromDate() const { return m_binderFromDate; }
    QString binderToDate() const { return m_binderToDate; }
    QString blankPaperPath() const { return m_blankPaperPath; }
    QJsonObject paperFieldsData() const { return m_paperFieldsData; }
    QJsonArray availablePrinters() const { return m_availablePrinters; }

    // Property values the facade reports; each notifies on a change unless said otherwise.
    // The stored values a start shows, in the groups the facade interleaves with its own: the
    // offered version ("Software is up to date" until a report offers one); the machine number,
    // the sync date and the counts; the dashboard's texts; the update switch.
    void loadOfferedVersion();
    void loadStoredCounts();
    void loadDashboardTexts();
    void loadAutoUpdate();
    // Sets the count without announcing it: the caller emits unlockAttemptsChanged() once what
    // depends on the count is in place.
    void storeUnlockAttempts(int count) { m_unlockAttempts = count; }
    void setLastInternetDown(const QString &text);
    void setBatteryState(int percentage, bool charging);
    void setStorageInfo(const QJsonObject &value);
    void setAutoUpdate(bool on);
    // The profile page hears of every refresh, also when nothing changed.
    void setProfileInfo(const QJsonObject &profile);
    // An unfiltered prescription binder: both dates empty.
    void clearBinderDates();

    // When the screen locked (the device report's "lock_dt").
    void setLockTime(const QString &time) { lockTime = time; }
    // A new version is being downloaded: set when the device report offers one or the user asks
    // for it, cleared when the download fails.
    bool newVersionDownloading() const { return m_newVersionDownloading; }
    void setNewVersionDownloading(bool downloading) { m_newVersionDownloading = downloading; }
    // The residents' and binders' cache files.
    const RecordCaches &recordCaches() const { return records; }
    // The data folder's cache files (written later ones answered from memory; copies share its
    // writes) and the master PINs' file, as the login and the unlock read them.
    const CacheFolder &cacheFolder() const { return m_cache; }
    const MasterDataFile &masterDataFile() const { return m_masterData; }
    // The password reset: a one-time code is mailed to email, then the code is checked; the
    // password call that follows uses both.
    void requestResetCode(const QString &email);
    void checkResetCode(const QString &otp);

public slots:
    bool addProcess(Priority priority, APIPROCESS process, QString arg1, QString arg2, QString arg3);
    bool addProcess(Priority priority, APIPROCESS process, QString arg1, QString arg2);
    void onForceApiQueueStart();
    void startSyncProcesses();

    // Reference data.
    void getFacilitiesList();
    void getUnitsList();
    void getFacilities_api(QString store);
    void getunits_api(QString facility);
    void getUsers_api(Priority priority = High, bool force_update = false);
    void getDashboard(bool force);
    void getLocalPrintUpdate(bool force);
    void getUserGuide();
    void getLUCode();
    void prepareAuxilaryData();
    void parseFacilitiesJsonDocument(QJsonDocument jsonDoc);
    void parseUnitsJsonDocument(QJsonDocument jsonDoc);
    void parseUsersJsonDocument(QJsonDocument jsonDoc, Priority priority);
    void parseDashboardJsonDocument(QJsonObject responseObj);
    void parseLocalPrintServiceJsonDocument(QJsonArray array);
    void parseUserGuideJsonDocument(QJsonDocument jsonDoc);
    void parseLUCodeJsonDocument(QJsonDocument jsonDoc);
    QString getFirstKeyValueFromArrayInJsonDoc(QString jsonKey);

    // Device report and sync plan.
    void parseSyncJsonDocument(QJsonDocument jsonDoc);
    void syncFacilities();
    void syncUnits();
    void syncResidents(QJsonArray array, bool force_sync_residents);
    void syncOrders(QJsonArray array, bool residentUpdated);
    void syncBooks(QJsonArray array);
    void onDashboardRefreshClicked();
    bool viewerSearch(QString fromDate, QString toDate, Priority priority = High);

    // Paper types.
    void getPaperType_api();
    void parseFacilityPaperTypeJsonDocument(QJsonDocument jsonDoc);
    void loadFacilityPaperTypeFieldsInfo();
    void parseInstructionData(QJsonValue jsonVal, QString paperTypeVersionCode);

signals:
    void facilityBlankPaperVersionCodeChanged();
    void binderFromDateChanged();
    void binderToDateChanged();
    void paperFieldsDataChanged();
    void storesChanged();
    void facilitiesChanged();
    void unitsChanged();
    void usersChanged();
    void batteryPercentageChanged();
    void batteryChargingChanged();
    void newSoftwareVersionChanged();
    void machineNoChanged();
    void blankPaperPathChanged();
    void admissionPaper1Changed();
    void admissionPaper2Changed();
    void unlockAttemptsChanged();
    void profileInfoChanged();
    void instructionDataChanged();
    void rxInstructionDataChanged();
    void userGuideChanged();
    void availablePrintersNamesChanged();
    void availablePrintersChanged();
    void lastSyncDateChanged();
    void newAdmissionDraftChanged();
    void residentsCountChanged();
    void todayOrdersChanged();
    void lastInternetDownChanged();
    void storageInfoChanged();
    void broadcastMsgChanged();
    void dashboardInfoTitleChanged();
    void dashboardInfoMsgChanged();
    void autoUpdateChanged();
    void forceApiQueueStart();
    void pendingApiCallsFinished(bool finished);
    void switchActivityCheckInterval(bool busy, ActivitySwitcher switcher);
    void addProcessSignal(Priority priority, APIPROCESS process, QString arg1, QString arg2, QString arg3);
    void addProcessSignal(Priority priority, APIPROCESS process, QString arg1, QString arg2);
    void apiResponseReceived(
        bool apiSuccess, bool serverResponseSuccess, QString apiType, int priority, QString message);
    void passwordValidationSuccess(bool success, QString message);
    void otpSendingSuccess(bool success, QString message);
    void otpIsValid(bool success, QString message);
    void passResetSuccess(bool success, QString message);
    void changePasswordResult(bool success, QString message);
    void editProfileInfoResult(bool success, QString message);
    void notifyDeviceReconfigure(ReconfigureTarget target);
    void timeout();
    void discardPrescriptionOrder(QString VDFFile);
    void setTimeZoneName(QString time_zone_name);
    void usersDataReady();
    void setLUCodeProxyModel();
    void sendIPCMessage(QString message);
    void getRemoteCommand();

    // What the facade shows. The cloud icon and connection text follow this state.
    void cloudStateReported(CloudState state, bool forceOnline);
    // The server accepted a login (or could not be reached to check it).
    void userValidated();
    // The server accepted the device's configuration and its data is stored.
    void deviceConfigurationAccepted();
    // The users list came in a background refresh: the profile page shows the stored user again.
    void usersRefreshed();
    // The central switches the last device report carried.
    void centralUpdateSwitched(bool enabled);
    void centralPrintSwitched(bool enabled);
    // A page of the resident list is stored under its page number.
    void residentListPageStored(QString page);
    void residentRecordArrived(QJsonDocument record, Priority priority);
    // The order page the user asked for is stored.
    void orderPageArrived(QJsonDocument page);
    void nextPrevPagesArrived(QJsonDocument pages, QString patientCode);
    // A binder's list is stored.
    void binderAdmissionsArrived();
    void binderPrescriptionsArrived();
    void binderViewerArrived();
    void luCodesArrived(QVector<LuCodeRow> rows);

protected:
    // Cache files, relative to the data folder.
    QString dataPath(const QString &relative) const { return dataDir + relative; }
    bool cacheExists(const QString &relative) const;
    QJsonDocument loadCache(const QString &relative) const;
    void saveCache(const QJsonDocument &document, const QString &relative) const;
    // Returns once the data folder's writes asked for so far (cache files, resident-list pages and
    // records, downloads put in place) are on the disk, or after FileWrites::MaxWaitMs.
    void waitForCacheWrites() const;
    // The barrier before the data folder is removed: every writer into it stops (the order
    // manager's new pages' files are made through the folder's writes). Writes still waiting and
    // background tasks not begun are dropped, later ones refused, transfers dropped; those under
    // way are awaited a few seconds each. False (logged) when some still run.
    bool stopDataWrites();
    // The object's background work on the global pool (the facade's ink rendering too).
    PoolTasks &backgroundTasks() { return m_tasks; }

    // The request of one queued call (requestbuilder.h); send false for the processes that send
    // nothing.
    using BuiltRequest = ::BuiltRequest;
    BuiltRequest buildRequest(const processItem &item);
    // Sends the request of one call; null when the process sends nothing.
    QNetworkReply *sendRequest(const processItem &item);

protected slots:
    // Asks again for the dashboard counters and the paper types while they are still empty. A
    // slot the pages cannot call; the facade's refresh operations call it.
    void check_for_mandatory_data();

    // The reply dispatch; the facade connects its network manager to it.
    void processFinished(QNetworkReply *reply);

private slots:
    void startNextProcess();
    // Calls that waited aside go back into the queue.
    void requeue(const QList<processItem> &items);
    bool api_calls_scheduled();
    void resumeWhenConnected();
    void onDeviceReportDue();

private:
    // The host's answers (see setHost()).
    QString hostLockStatus() const;
    QJsonArray hostResidentSummaries() const;
    bool reportDeviceHealth(Priority priority);

    // The engine's tests look inside.
    friend class EngineProbe;

    EngineHost *m_host = nullptr;

    QString dataDir;
    CacheFolder m_cache;
    MasterDataFile m_masterData;
    QNetworkAccessManager networkManager;
    // File loads and the facade's renders; the destructor waits for them.
    PoolTasks m_tasks;
    // The store, facility and unit codes behind the names, and the reference lists' replies.
    ReferenceData referenceData;
    AsyncDownloader downloader;
    // The residents' and binders' replies and cache files.
    RecordCaches records;
    bool restartNotReported = true;
    QString lockTime;
    QString forgotPasswordEmail;
    QString forgotPasswordOtp;
    bool m_newVersionDownloading = false;
    QTimer deviceHealthTimer;
    QTimer apiQueueTimer;
    RMQueue<processItem> apiQueue;
    QMap<QNetworkReply *, processItem> runningProcesses;
    // Consecutive deferrals while offline; reset when the queue is found empty.
    quint8 m_failedAttempts = 0;
    // Whether the last call to the care server reached it (its reply had no network error).
    bool m_serverReached = false;
    // The facility's paper forms (after the data folder and the downloader it uses).
    PaperTypes papers;
    // Reads the device report's reply.
    SyncPlan syncPlan;
    // The paper types' call waits for the folder of its forms.
    FormsFolder m_formsFolder;

    // The values of the properties above. Readers use them directly; writers go through
    // assignAndNotify (assignandnotify.h), so the notify signal is emitted exactly on a change.
    QString m_facilityBlankPaperVersionCode;
    QString m_binderFromDate;
    QString m_binderToDate;
    QJsonObject m_paperFieldsData;
    QStringList m_stores;
    QStringList m_facilities;
    QStringList m_units;
    QStringList m_users;
    int m_batteryPercentage = 100;
    bool m_batteryCharging = false;
    QJsonObject m_newSoftwareVersion;
    QString m_machineNo;
    QString m_blankPaperPath;
    QString m_admissionPaper1;
    QString m_admissionPaper2;
    int m_unlockAttempts = 0;
    QJsonObject m_profileInfo;
    QStringList m_instructionData;
    QJsonArray m_rxInstructionData;
    QJsonArray m_userGuide;
    QStringList m_availablePrintersNames;
    QJsonArray m_availablePrinters;
    QString m_lastSyncDate;
    QString m_newAdmissionDraft;
    QString m_residentsCount;
    QString m_todayOrders;
    QString m_lastInternetDown;
    QJsonObject m_storageInfo;
    QString m_broadcastMsg;
    QString m_dashboardInfoTitle;
    QString m_dashboardInfoMsg;
    int m_autoUpdate = 1;

    struct Outcome
    {
        bool apiSuccess = false;
        bool serverSuccess = false;
        QString message;
    };
    // What the request of a call carries besides its item.
    RequestContext requestContext() const;
    // One line a process, in the request builder's order: the class that owns the data reads
    // the reply.
    Outcome handleReply(const processItem &item, const ArrivedReply &reply);
    Outcome loginReplied(const ArrivedReply &reply);
    void resetCodeRequestReplied(const ArrivedReply &reply);
    void resetCodeCheckReplied(const ArrivedReply &reply);
    void passwordResetReplied(const ArrivedReply &reply);
    void passwordChangeReplied(const ArrivedReply &reply);
    void profileUpdateReplied(const ArrivedReply &reply);
    void configurationReplied(const ArrivedReply &reply);
    void handleConfigureDevice(const QJsonObject &responseData);
    // The report's request tag: who unlocked a locked-down device, as this report told the server.
    Outcome deviceReportReplied(const ArrivedReply &reply);
    void showStores(bool accepted, const QStringList &names);
    void showLuCodes(const QVector<LuCodeRow> &rows);
    void orderPageMissed(const QString &pageInfoCode);
    void applyPaperFields(const PaperTypes::Loaded &loaded);
    void applyInstructions(const QStringList &lines, const QJsonArray &rxLines);
    // What the device report's reply asks for.
    void offerNewVersion(QJsonObject offer);
    void showDashboardTexts();
    void queueFlaggedCall(Priority priority, APIPROCESS process);
};
