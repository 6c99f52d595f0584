#pragma once

#include "asyncdownloader.h"
#include "processitem.h"
#include "rmqueue.h"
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

// One row of the LU-code list.
struct LuCodeRow
{
    QString id;
    QString code;
    QString desc;
};
Q_DECLARE_METATYPE(LuCodeRow)

// The server half of the one application object that the pages see as "tabletAdapter": the
// prioritised queue of care-server calls (at most two in flight), the request of every server
// process, the reply dispatch with the encrypted cache of server data, the reference data, the
// device report's sync plan, the paper types and the file downloader.
//
// The facade half derives from this class, so QML still sees one object. Where the engine needs
// the facade (cloud state, login, printers, profile page, models), it calls a virtual operation
// whose default here does nothing; the facade overrides it.
class CloudApiEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString facilityBlankPaperVersionCode READ facilityBlankPaperVersionCode WRITE
            setFacilityBlankPaperVersionCode NOTIFY facilityBlankPaperVersionCodeChanged)
    Q_PROPERTY(
        QString binderFromDate READ binderFromDate WRITE setBinderFromDate NOTIFY binderFromDateChanged)
    Q_PROPERTY(QString binderToDate READ binderToDate WRITE setBinderToDate NOTIFY binderToDateChanged)
    Q_PROPERTY(QJsonObject paperFieldsData READ paperFieldsData WRITE setPaperFieldsData NOTIFY
            paperFieldsDataChanged)
    Q_PROPERTY(QStringList stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(QStringList facilities READ facilities WRITE setFacilities NOTIFY facilitiesChanged)
    Q_PROPERTY(QStringList units READ units WRITE setUnits NOTIFY unitsChanged)
    Q_PROPERTY(QStringList users READ users WRITE setUsers NOTIFY usersChanged)
    Q_PROPERTY(int batteryPercentage READ batteryPercentage WRITE setBatteryPercentage NOTIFY
            batteryPercentageChanged)
    Q_PROPERTY(
        bool batteryCharging READ batteryCharging WRITE setBatteryCharging NOTIFY batteryChargingChanged)
    Q_PROPERTY(QJsonObject newSoftwareVersion READ newSoftwareVersion WRITE setNewSoftwareVersion NOTIFY
            newSoftwareVersionChanged)
    Q_PROPERTY(QString machineNo READ machineNo WRITE setMachineNo NOTIFY machineNoChanged)
    Q_PROPERTY(
        QString blankPaperPath READ blankPaperPath WRITE setBlankPaperPath NOTIFY blankPaperPathChanged)
    Q_PROPERTY(
        QString admissionPaper1 READ admissionPaper1 WRITE setAdmissionPaper1 NOTIFY admissionPaper1Changed)
    Q_PROPERTY(
        QString admissionPaper2 READ admissionPaper2 WRITE setAdmissionPaper2 NOTIFY admissionPaper2Changed)
    Q_PROPERTY(int unlockAttempts READ unlockAttempts WRITE setUnlockAttempts NOTIFY unlockAttemptsChanged)
    Q_PROPERTY(QJsonObject profileInfo READ profileInfo WRITE setProfileInfo NOTIFY profileInfoChanged)
    Q_PROPERTY(QStringList instructionData READ instructionData WRITE setInstructionData NOTIFY
            instructionDataChanged)
    Q_PROPERTY(QJsonArray rxInstructionData READ rxInstructionData WRITE setRxInstructionData NOTIFY
            rxInstructionDataChanged)
    Q_PROPERTY(QJsonArray userGuide READ userGuide WRITE setUserGuide NOTIFY userGuideChanged)
    Q_PROPERTY(QStringList availablePrintersNames READ availablePrintersNames WRITE setAvailablePrintersNames
            NOTIFY availablePrintersNamesChanged)
    Q_PROPERTY(QJsonArray availablePrinters READ availablePrinters WRITE setAvailablePrinters NOTIFY
            availablePrintersChanged)
    Q_PROPERTY(QString lastSyncDate READ lastSyncDate WRITE setLastSyncDate NOTIFY lastSyncDateChanged)
    Q_PROPERTY(QString newAdmissionDraft READ newAdmissionDraft WRITE setNewAdmissionDraft NOTIFY
            newAdmissionDraftChanged)
    Q_PROPERTY(
        QString residentsCount READ residentsCount WRITE setResidentsCount NOTIFY residentsCountChanged)
    Q_PROPERTY(QString todayOrders READ todayOrders WRITE setTodayOrders NOTIFY todayOrdersChanged)
    Q_PROPERTY(QString lastInternetDown READ lastInternetDown WRITE setLastInternetDown NOTIFY
            lastInternetDownChanged)
    Q_PROPERTY(QJsonObject storageInfo READ storageInfo WRITE setStorageInfo NOTIFY storageInfoChanged)
    Q_PROPERTY(QString broadcastMsg READ broadcastMsg WRITE setBroadcastMsg NOTIFY broadcastMsgChanged)
    Q_PROPERTY(QString dashboardInfoTitle READ dashboardInfoTitle WRITE setDashboardInfoTitle NOTIFY
            dashboardInfoTitleChanged)
    Q_PROPERTY(QString dashboardInfoMsg READ dashboardInfoMsg WRITE setDashboardInfoMsg NOTIFY
            dashboardInfoMsgChanged)
    Q_PROPERTY(int autoUpdate READ autoUpdate WRITE setAutoUpdate NOTIFY autoUpdateChanged)

public:
    static const QString kAppVersion; // "1.0.198 MVP"
    static const QString kAppVersionType; // "MVP"
    static const QString kOnlineText; // "Internet is Connected"
    static const QString kOfflineMessage; // the outcome text of every network error

    explicit CloudApiEngine(QObject *parent = nullptr);
    ~CloudApiEngine() override;

    QString facilityBlankPaperVersionCode() const { return m_facilityBlankPaperVersionCode; }
    void setFacilityBlankPaperVersionCode(const QString &value)
    {
        if (m_facilityBlankPaperVersionCode == value)
            return;
        m_facilityBlankPaperVersionCode = value;
        emit facilityBlankPaperVersionCodeChanged();
    }
    QString binderFromDate() const { return m_binderFromDate; }
    void setBinderFromDate(const QString &value)
    {
        if (m_binderFromDate == value)
            return;
        m_binderFromDate = value;
        emit binderFromDateChanged();
    }
    QString binderToDate() const { return m_binderToDate; }
    void setBinderToDate(const QString &value)
    {
        if (m_binderToDate == value)
            return;
        m_binderToDate = value;
        emit binderToDateChanged();
    }
    QJsonObject paperFieldsData() const { return m_paperFieldsData; }
    void setPaperFieldsData(const QJsonObject &value)
    {
        if (m_paperFieldsData == value)
            return;
        m_paperFieldsData = value;
        emit paperFieldsDataChanged();
    }
    QStringList stores() const { return m_stores; }
    void setStores(const QStringList &value)
    {
        if (m_stores == value)
            return;
        m_stores = value;
        emit storesChanged();
    }
    QStringList facilities() const { return m_facilities; }
    void setFacilities(const QStringList &value)
    {
        if (m_facilities == value)
            return;
        m_facilities = value;
        emit facilitiesChanged();
    }
    QStringList units() const { return m_units; }
    void setUnits(const QStringList &value)
    {
        if (m_units == value)
            return;
        m_units = value;
        emit unitsChanged();
    }
    QStringList users() const { return m_users; }
    void setUsers(const QStringList &value)
    {
        if (m_users == value)
            return;
        m_users = value;
        emit usersChanged();
    }
    int batteryPercentage() const { return m_batteryPercentage; }
    void setBatteryPercentage(int value)
    {
        if (m_batteryPercentage == value)
            return;
        m_batteryPercentage = value;
        emit batteryPercentageChanged();
    }
    bool batteryCharging() const { return m_batteryCharging; }
    void setBatteryCharging(bool value)
    {
        if (m_batteryCharging == value)
            return;
        m_batteryCharging = value;
        emit batteryChargingChanged();
    }
    QJsonObject newSoftwareVersion() const { return m_newSoftwareVersion; }
    void setNewSoftwareVersion(const QJsonObject &value)
    {
        if (m_newSoftwareVersion == value)
            return;
        m_newSoftwareVersion = value;
        emit newSoftwareVersionChanged();
    }
    QString machineNo() const { return m_machineNo; }
    void setMachineNo(const QString &value)
    {
        if (m_machineNo == value)
            return;
        m_machineNo = value;
        emit machineNoChanged();
    }
    QString blankPaperPath() const { return m_blankPaperPath; }
    void setBlankPaperPath(const QString &value)
    {
        if (m_blankPaperPath == value)
            return;
        m_blankPaperPath = value;
        emit blankPaperPathChanged();
    }
    QString admissionPaper1() const { return m_admissionPaper1; }
    void setAdmissionPaper1(const QString &value)
    {
        if (m_admissionPaper1 == value)
            return;
        m_admissionPaper1 = value;
        emit admissionPaper1Changed();
    }
    QString admissionPaper2() const { return m_admissionPaper2; }
    void setAdmissionPaper2(const QString &value)
    {
        if (m_admissionPaper2 == value)
            return;
        m_admissionPaper2 = value;
        emit admissionPaper2Changed();
    }
    int unlockAttempts() const { return m_unlockAttempts; }
    void setUnlockAttempts(int value)
    {
        if (m_unlockAttempts == value)
            return;
        m_unlockAttempts = value;
        emit unlockAttemptsChanged();
    }
    QJsonObject profileInfo() const { return m_profileInfo; }
    void setProfileInfo(const QJsonObject &value)
    {
        if (m_profileInfo == value)
            return;
        m_profileInfo = value;
        emit profileInfoChanged();
    }
    QStringList instructionData() const { return m_instructionData; }
    void setInstructionData(const QStringList &value)
    {
        if (m_instructionData == value)
            return;
        m_instructionData = value;
        emit instructionDataChanged();
    }
    QJsonArray rxInstructionData() const { return m_rxInstructionData; }
    void setRxInstructionData(const QJsonArray &value)
    {
        if (m_rxInstructionData == value)
            return;
        m_rxInstructionData = value;
        emit rxInstructionDataChanged();
    }
    QJsonArray userGuide() const { return m_userGuide; }
    void setUserGuide(const QJsonArray &value)
    {
        if (m_userGuide == value)
            return;
        m_userGuide = value;
        emit userGuideChanged();
    }
    QStringList availablePrintersNames() const { return m_availablePrintersNames; }
    void setAvailablePrintersNames(const QStringList &value)
    {
        if (m_availablePrintersNames == value)
            return;
        m_availablePrintersNames = value;
        emit availablePrintersNamesChanged();
    }
    QJsonArray availablePrinters() const { return m_availablePrinters; }
    void setAvailablePrinters(const QJsonArray &value)
    {
        if (m_availablePrinters == value)
            return;
        m_availablePrinters = value;
        emit availablePrintersChanged();
    }
    QString lastSyncDate() const { return m_lastSyncDate; }
    void setLastSyncDate(const QString &value)
    {
        if (m_lastSyncDate == value)
            return;
        m_lastSyncDate = value;
        emit lastSyncDateChanged();
    }
    QString newAdmissionDraft() const { return m_newAdmissionDraft; }
    void setNewAdmissionDraft(const QString &value)
    {
        if (m_newAdmissionDraft == value)
            return;
        m_newAdmissionDraft = value;
        emit newAdmissionDraftChanged();
    }
    QString residentsCount() const { return m_residentsCount; }
    void setResidentsCount(const QString &value)
    {
        if (m_residentsCount == value)
            return;
        m_residentsCount = value;
        emit residentsCountChanged();
    }
    QString todayOrders() const { return m_todayOrders; }
    void setTodayOrders(const QString &value)
    {
        if (m_todayOrders == value)
            return;
        m_todayOrders = value;
        emit todayOrdersChanged();
    }
    QString lastInternetDown() const { return m_lastInternetDown; }
    void setLastInternetDown(const QString &value)
    {
        if (m_lastInternetDown == value)
            return;
        m_lastInternetDown = value;
        emit lastInternetDownChanged();
    }
    QJsonObject storageInfo() const { return m_storageInfo; }
    void setStorageInfo(const QJsonObject &value)
    {
        if (m_storageInfo == value)
            return;
        m_storageInfo = value;
        emit storageInfoChanged();
    }
    QString broadcastMsg() const { return m_broadcastMsg; }
    void setBroadcastMsg(const QString &value)
    {
        if (m_broadcastMsg == value)
            return;
        m_broadcastMsg = value;
        emit broadcastMsgChanged();
    }
    QString dashboardInfoTitle() const { return m_dashboardInfoTitle; }
    void setDashboardInfoTitle(const QString &value)
    {
        if (m_dashboardInfoTitle == value)
            return;
        m_dashboardInfoTitle = value;
        emit dashboardInfoTitleChanged();
    }
    QString dashboardInfoMsg() const { return m_dashboardInfoMsg; }
    void setDashboardInfoMsg(const QString &value)
    {
        if (m_dashboardInfoMsg == value)
            return;
        m_dashboardInfoMsg = value;
        emit dashboardInfoMsgChanged();
    }
    int autoUpdate() const { return m_autoUpdate; }
    void setAutoUpdate(int value)
    {
        if (m_autoUpdate == value)
            return;
        m_autoUpdate = value;
        emit autoUpdateChanged();
    }

    // The data folder ("<program folder>/data/").
    QString dataDirectory() const { return dataDir; }
    // The waiting calls in serving order and the number in flight (for the pages' busy state and tests).
    QList<RMQueue<processItem>::Item> queuedItems() const { return apiQueue.items(); }
    int callsInFlight() const { return runningProcesses.size(); }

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

    // --- The facade half. The engine calls these; the facade overrides them. ---
    virtual void changeInternetState(CloudState state, bool forceOnline);
    virtual void updateDeviceHealth_api();
    virtual void updateDeviceHealth(Priority priority);
    virtual void userValidatedSuccessfully();
    virtual void setDefaultPrinter(QString printerName);
    virtual void updateUserProfilePage();
    virtual void changeCentralUpdateEnabled(bool enabled);
    virtual void changeCentralPrintEnabled(bool enabled);
    virtual QString getLockStatus();

    // --- Residents, order pages and binders: the replies are cached here; these build the lists. ---
    virtual void prepareResidentList(QString page_no, bool update);
    virtual void getResidentsPage(int lastPageDownloaded);
    virtual void parseResidentDetailJsonDocument(QJsonDocument jsonDoc, Priority sync);
    virtual void parsePatientOrderDetailsJsonDocument(QJsonDocument jsonDoc);
    virtual void parsePatientNextPrevJsonDocument(QJsonDocument jsonDoc, QString patientCode);
    virtual void prepareBinderAdmission();
    virtual void prepareBinderPrescription();
    virtual void prepareBinderViewer();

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

protected:
    // Settings and statistics by key (the process-wide stores).
    static QString setting(SettingsKeys key);
    static void setSetting(SettingsKeys key, const QString &value);
    static void storeSettings();
    static QString statistic(StatisticsKeys key);
    static void setStatistic(StatisticsKeys key, const QVariant &value);

    // Cache files, relative to the data folder.
    QString dataPath(const QString &relative) const { return dataDir + relative; }
    bool cacheExists(const QString &relative) const;
    QJsonDocument loadCache(const QString &relative) const;
    void saveCache(const QJsonDocument &document, const QString &relative) const;

    // The request of one queued call; send false for the processes that send nothing.
    struct BuiltRequest
    {
        bool send = false;
        QNetworkRequest request;
        QByteArray method;
        QByteArray body;
        int timeoutMs = 0;
    };
    BuiltRequest buildRequest(const processItem &item);
    // Sends the request of one call; null when the process sends nothing.
    QNetworkReply *sendRequest(const processItem &item);

    // Hands the LU-code rows to the list model; runs on the GUI thread.
    virtual void fillLuCodeModel(const QVector<LuCodeRow> &rows);

    QString dataDir;
    QNetworkAccessManager networkManager;
    QMap<QString, QString> storeCodes;
    QMap<QString, QString> facilityCodes;
    QMap<QString, QString> unitCodes;
    AsyncDownloader downloader;
    QString prescriptionPaperTypeCode;
    QString admissionPaper1VersionCode;
    QString admissionPaper1TypeCode;
    QString admissionPaper2VersionCode;
    QString admissionPaper2TypeCode;
    QString currentPatientCode;
    bool restartNotReported = true;
    QJsonArray m_patientsInfoList;
    QString lockTime;
    QString forgotPasswordEmail;
    QString forgotPasswordOtp;
    bool newVersionDownloading = false;
    QTimer deviceHealthTimer;
    QTimer apiQueueTimer;
    RMQueue<processItem> apiQueue;
    QMap<QNetworkReply *, processItem> runningProcesses;
    // Consecutive deferrals while offline; reset when the queue is found empty.
    quint8 m_failedAttempts = 0;

protected slots:
    // Asks again for the dashboard counters and the paper types while they are still empty.
    void check_for_mandatory_data();
    // Sets the LU-code model again as the source of its proxy; the facade owns both.
    virtual void onSetLUCodeProxyModel();

private slots:
    void startNextProcess();
    bool api_calls_scheduled();
    void processFinished(QNetworkReply *reply);

private:
    struct Outcome
    {
        bool apiSuccess = false;
        bool serverSuccess = false;
        QString message;
    };
    void handleReply(const processItem &item, QNetworkReply *reply, const QJsonDocument &document,
        bool networkError, Outcome &outcome);
    void handleStores(const QJsonObject &responseData);
    void handleConfigureDevice(const QJsonObject &responseData);
    void handleDeviceReport(const QJsonDocument &document, Outcome &outcome);
    void cachePatientList(const QJsonDocument &document, const QString &page);
    void cacheLuCodes(const QJsonDocument &document);
    void applyPaperFields(const QJsonObject &prescription, const QJsonObject &page1, const QJsonObject &page2,
        const QString &fieldsPath, const QJsonObject &fields, int fieldsState);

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
};
