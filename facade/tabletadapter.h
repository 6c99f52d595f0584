#pragma once

#include "admissionmodel.h"
#include "admissionsortfilterproxymodel.h"
#include "cloudapiengine.h"
#include "cloudstate.h"
#include "listitems.h"
#include "lumodel.h"
#include "lusortfilterproxymodel.h"
#include "prescriptionmodel.h"
#include "prescriptionsortfilterproxymodel.h"
#include "remotecommandmanager.h"
#include "residentmodel.h"
#include "residentsortfilterproxymodel.h"
#include "session.h"
#include "viewermodel.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPoint>
#include <QStringList>
#include <QTabletEvent>
#include <QTimer>

#include <memory>

class BinderLists;
class LoginClock;
class LoginGate;
class ScreenLock;
class ProcessControl;
class QSortFilterProxyModel;
class ResidentDetails;
class ResidentList;
class RMBackEnd;
class TransactionManager;

// A role group's permission for one feature, the text the server sends ("X", "N").
using AccessPermission = QString;

// The one application object of the tablet application, seen by the pages as "tabletAdapter":
// the server half (CloudApiEngine) and the facade half in one object. This class holds the
// pages' properties, signals and operations; what an operation does lives in the small classes
// it forwards to (Session, CloudStateMachine, DeviceReset, the archive index, ...). It builds
// the list models, the command runner and the device back end, and wireFacade() ties them to
// the order manager and to the engine's signals (wiring.h). It overrides nothing of the engine;
// it answers the engine's questions as its EngineHost.
//
// Created, used and deleted on the GUI thread, once per run of the event loop.
class TabletAdapter : public CloudApiEngine, public EngineHost
{
    Q_OBJECT
    // Getter, setter and a change signal carrying the value; the setters neither compare nor
    // notify (luDescendSorting always notifies).
    Q_PROPERTY(
        QJsonObject patientInfoObj READ patientInfoObj WRITE setPatientInfoObj NOTIFY patientInfoObjChanged)
    Q_PROPERTY(QJsonArray patientOrders READ patientOrders WRITE setPatientOrders NOTIFY patientOrdersChanged)
    Q_PROPERTY(QString filteredResidentUnit READ filteredResidentUnit WRITE setFilteredResidentUnit NOTIFY
            filteredResidentUnitChanged)
    Q_PROPERTY(QString filteredBinderUnit READ filteredBinderUnit WRITE setFilteredBinderUnit NOTIFY
            filteredBinderUnitChanged)
    Q_PROPERTY(QString filteredItem READ filteredItem WRITE setFilteredItem NOTIFY filteredItemChanged)
    Q_PROPERTY(QJsonObject patientMetaData READ patientMetaData WRITE setPatientMetaData NOTIFY
            patientMetaDataChanged)
    Q_PROPERTY(
        QStringList admissionBook READ admissionBook WRITE setAdmissionBook NOTIFY admissionBookChanged)
    Q_PROPERTY(
        bool luDescendSorting READ luDescendSorting WRITE setLuDescendSorting NOTIFY luDescendSortingChanged)
    // Plain members: a write notifies only when the value changes.
    Q_PROPERTY(QJsonArray availableSSIDs MEMBER m_availableSSIDs NOTIFY availableSSIDsChanged)
    Q_PROPERTY(QString cloudIcon MEMBER m_cloudIcon NOTIFY cloudIconChanged)
    Q_PROPERTY(QJsonObject operatingWiFi MEMBER m_operatingWiFi NOTIFY operatingWiFiChanged)
    Q_PROPERTY(QString batteryIcon MEMBER m_batteryIcon NOTIFY batteryIconChanged)
    Q_PROPERTY(QString softwareVersion MEMBER m_softwareVersion NOTIFY softwareVersionChanged)
    Q_PROPERTY(bool writingStarted MEMBER m_writingStarted NOTIFY writingStartedChanged)
    Q_PROPERTY(bool screenLocked MEMBER m_screenLocked NOTIFY screenLockedChanged)
    Q_PROPERTY(bool configScreensVisible MEMBER m_configScreensVisible NOTIFY configScreensVisibleChanged)
    Q_PROPERTY(bool screenDoubleLock MEMBER m_screenDoubleLock NOTIFY screenDoubleLockChanged)
    Q_PROPERTY(QString supportMessage MEMBER m_supportMessage NOTIFY supportMessageChanged)
    // Seconds until the lock page takes a PIN again after repeated failures; 0 when it takes one.
    Q_PROPERTY(int unlockWaitSeconds MEMBER m_unlockWaitSeconds NOTIFY unlockWaitSecondsChanged)
    Q_PROPERTY(bool wifiEnabled MEMBER m_wifiEnabled NOTIFY wifiEnabledChanged)
    Q_PROPERTY(bool flightMode MEMBER m_flightMode NOTIFY flightModeChanged)
    Q_PROPERTY(QString toggleText MEMBER m_toggleText NOTIFY toggleTextChanged)
    Q_PROPERTY(QJsonObject currentDateTime MEMBER m_currentDateTime NOTIFY currentDateTimeChanged)
    Q_PROPERTY(bool userIsDoctor MEMBER m_userIsDoctor NOTIFY userIsDoctorChanged)
    Q_PROPERTY(int showPrintOrderDialog MEMBER m_showPrintOrderDialog NOTIFY showPrintOrderDialogChanged)
    Q_PROPERTY(int printerEnabled MEMBER m_printerEnabled NOTIFY printerEnabledChanged)
    Q_PROPERTY(int centralUpdateEnabled MEMBER m_centralUpdateEnabled NOTIFY centralUpdateEnabledChanged)
    Q_PROPERTY(int centralPrintEnabled MEMBER m_centralPrintEnabled NOTIFY centralPrintEnabledChanged)
    Q_PROPERTY(int printPrescription MEMBER m_printPrescription NOTIFY printPrescriptionChanged)
    Q_PROPERTY(QJsonObject defaultPrinterObj MEMBER m_defaultPrinterObj NOTIFY defaultPrinterObjChanged)
    Q_PROPERTY(QString lastPrescription MEMBER m_lastPrescription NOTIFY lastPrescriptionChanged)
    Q_PROPERTY(QString lastNewAdmission MEMBER m_lastNewAdmission NOTIFY lastNewAdmissionChanged)
    Q_PROPERTY(QString pendingOrdersCount MEMBER m_pendingOrdersCount NOTIFY pendingOrdersCountChanged)
    Q_PROPERTY(
        int pendingPrescriptionCount MEMBER m_pendingPrescriptionCount NOTIFY pendingPrescriptionCountChanged)
    Q_PROPERTY(int pendingAdmissionCount MEMBER m_pendingAdmissionCount NOTIFY pendingAdmissionCountChanged)
    Q_PROPERTY(QJsonObject accessRoles MEMBER m_accessRoles NOTIFY accessRolesChanged)
    Q_PROPERTY(int deviceSleeping MEMBER m_deviceSleeping NOTIFY deviceSleepingChanged)
    Q_PROPERTY(bool newVersionReady MEMBER m_newVersionReady NOTIFY newVersionReadyChanged)
    Q_PROPERTY(QJsonArray orderTransactionHistory MEMBER m_orderTransactionHistory NOTIFY
            orderTransactionHistoryChanged)
    Q_PROPERTY(QStringList allergyList MEMBER m_allergyList NOTIFY allergyListChanged)
    Q_PROPERTY(QJsonArray pendingPrintOrders MEMBER m_pendingPrintOrders NOTIFY pendingPrintOrdersChanged)
    Q_PROPERTY(QStringList operatingOrderAllergies MEMBER m_operatingOrderAllergies NOTIFY
            operatingOrderAllergiesChanged)
    Q_PROPERTY(double updateProgress MEMBER m_updateProgress NOTIFY updateProgressChanged)
    // The list models and their proxies, made by the constructor.
    Q_PROPERTY(ResidentModel *residentModel MEMBER m_residentModel CONSTANT)
    Q_PROPERTY(ResidentSortFilterProxyModel *residentsProxyModel MEMBER m_residentsProxyModel CONSTANT)
    Q_PROPERTY(PrescriptionModel *binderPrescriptionModel MEMBER m_binderPrescriptionModel CONSTANT)
    Q_PROPERTY(PrescriptionSortFilterProxyModel *binderPrescriptionProxyModel MEMBER
            m_binderPrescriptionProxyModel CONSTANT)
    Q_PROPERTY(AdmissionModel *binderAdmissionModel MEMBER m_binderAdmissionModel CONSTANT)
    Q_PROPERTY(
        AdmissionSortFilterProxyModel *binderAdmissionProxyModel MEMBER m_binderAdmissionProxyModel CONSTANT)
    Q_PROPERTY(LUModel *luCodeModel MEMBER m_luCodeModel CONSTANT)
    Q_PROPERTY(LUSortFilterProxyModel *luCodeProxyModel MEMBER m_luCodeProxyModel CONSTANT)
    Q_PROPERTY(ViewerModel *binderViewerModel MEMBER m_binderViewerModel CONSTANT)
    Q_PROPERTY(
        PrescriptionSortFilterProxyModel *binderViewerProxyModel MEMBER m_binderViewerProxyModel CONSTANT)

    template<class F, class O, class B, class C, class D, class S>
    friend void wireFacade(F &, O &, B &, C &, D &, QNetworkAccessManager &, S &);

public:
    static constexpr int kRestartExitCode = 2;
    static constexpr int kRestartDelayMs = 2000;
    static constexpr int kWritingWatchDogMs = 10000;

    // orders: the order manager (TransactionManager::instance() when null). processControl: what
    // ends the event loop and asks the back end to reboot or power off (the application's own
    // when null; not owned). loginClock: the clock of the login and unlock waits (the device's when
    // null; not owned, outlives the facade).
    explicit TabletAdapter(QObject *parent = nullptr, TransactionManager *orders = nullptr,
        ProcessControl *processControl = nullptr, const LoginClock *loginClock = nullptr);
    ~TabletAdapter() override;

    QJsonObject patientInfoObj() const { return m_patientInfoObj; }
    QJsonArray patientOrders() const { return m_patientOrders; }
    QString filteredResidentUnit() const { return m_filteredResidentUnit; }
    QString filteredBinderUnit() const { return m_filteredBinderUnit; }
    QString filteredItem() const { return m_filteredItem; }
    QJsonObject patientMetaData() const { return m_patientMetaData; }
    QStringList admissionBook() const { return m_admissionBook; }
    bool luDescendSorting() const { return m_luDescendSorting; }

    // Values reported by the order manager and the device back end; each notifies on a change.
    void setUpdateProgress(const double &value);
    void setCurrentDateTime(const QJsonObject &value);
    void setOperatingWiFi(const QJsonObject &value);
    void setToggleText(const QString &value);
    void setWifiEnabled(const bool &value);
    void setPendingAdmissionCount(const int &value);
    void setPendingPrescriptionCount(const int &value);
    void setPendingOrdersCount(const QString &value);
    void setPendingPrintOrders(const QJsonArray &value);
    void setCloudIcon(const QString &value);
    void setBatteryIcon(const QString &value);

    // A user is logged in: the settings file exists and holds a user code.
    bool checkUserCode() const;
    bool getDirectToViewerPrescriptionEditor() const { return m_directToViewerPrescriptionEditor; }
    // The pen-writing watchdog's handler of pen presses, moves and releases from the ink area.
    void watchPen(QEvent::Type type);

    RMBackEnd *backEnd() const { return m_backEnd; }

    // The residents of the list, as the engine's resident requests need them.
    QJsonArray residentSummaries() override;

    // The change signal of autoUpdate; the slot autoUpdateChanged(bool) below switches it.
    using CloudApiEngine::autoUpdateChanged;

public slots:
    // ---- Start-up and the pen ----
    bool initAppLocalDirs();
    void preserve_event(QPoint point, QTabletEvent::Type eventType);

    // ---- Property setters, formatting and look-ups ----
    void setPatientInfoObj(QJsonObject patient);
    void setPatientOrders(QJsonArray &list);
    void setPatientMetaData(QJsonObject obj);
    void setFilteredResidentUnit(QString unit);
    void setFilteredBinderUnit(QString unit);
    void setFilteredItem(QString item);
    void setAdmissionBook(QStringList book);
    void setLuDescendSorting(bool descendSorting);
    void setResidentSortingCriteria(QString criteria);
    void setDefaultImgScale();
    QString getEqualWidthText(QString text, double colWidth, QFont textFont);
    int patientImagesCount();
    bool getLocalRender();
    QString getValueFromMetaDataJsonObjString(QString jsonKey);
    QString getBlankPaperPath();
    QString getSettingsvalue(QString key);
    QString getCurrentTimeStamp();
    QString timeStamp();
    QString getResidentAge(QString dateOfBirth);
    QString getPaperImageUrl(QString paperTypeVersionCode);
    void setDirectToViewerPrescriptionEditor(bool value);
    QString convertCrClTextToDisplayFormat(QString crcl, QString crclLastDt, bool convertDate);

    // ---- Users, login and screen lock ----
    bool checkValidUser_api(QString userName, QString password);
    void getStores_api();
    bool parseUsersJsonDocument_validatePassword(QJsonObject &userObj, QString userName, QString password);
    bool validateCurrentUserPassword(QString password);
    bool validateMobileUrl();
    void changeUser();
    void appLogout();
    void appBackFromLoginToConfig();
    void unlockScreen(QString pin);
    void prepareSupportMessage();
    void allowScreenLock();
    bool checkUserRegisteration(QString fileName);
    void releaseScreenDoubleLock();
    void lockScreen();
    QString getLockStatus() override;
    void changePassowrd(QString oldPass, QString newPass);
    void updateProfileInfo(QString key, QString newInfo);
    QJsonObject getCurrentUserInfoObject(QString userName);
    void updateUserProfilePage();
    void forgotUserPassword(QString email);
    void checkOTP(QString otp);
    void resetPassword(QString newPassword);
    void setAccessLevel(QString role);
    void userValidatedSuccessfully();
    void deviceConfigured();
    bool masterPinCodeValidate(QString &role_group_code, QString &role_code, QString pin);
    bool checkInfoValidity(QString qml_text, int input_type);
    void onDeviceEnteringSleepMode();

    // ---- Archived orders, binder lists and their filters ----
    void parseAdditionalPrescriptionOrders();
    void parseBinderArchivedPrescriptionOrders();
    void removeArchivedPrescriptionOrder(QString patientCode, QString vdfFile);
    void parseBinderAdmissionArchivedOrders();
    void parseBinderViewerArchivedOrders();
    void residentsSearchEventHandler(QString text);
    void residentsSortEventHandler(QString searchText, QString sortText);
    void prescriptionSearchEventHandler(QString text);
    void prescriptionSortEventHandler(QString searchText, QString sortText);
    void viewerSearchEventHandler(QString text);
    void viewerSortEventHandler(QString searchText, QString sortText);
    void prescriptionShowDesyncedOnly(bool show);
    void admissionSearchEventHandler(QString text);
    void admissionSortEventHandler(QString searchText, QString sortText);
    void admissionShowDesyncedOnly(bool show);
    void viewerShowDesyncedOnly(bool show);
    void viewerShowOrdersPreference(QString selectedStr);
    void discardTransactionsRelates(QString vdfFile);
    void onPrescriptionOrderArchived(QString vdfFile);
    void onAdmissionOrderArchived(QString book_no);
    void insertArchivedPrescriptionOrder(QString vdfFile);
    void insertAdditionalPrescriptionOrder(QJsonObject pageInfoDataFile);
    void insertArchivedBinderAdmissionOrder(QString admissionBookFile);
    void insertArchivedPrescriptionViewerOrder(QString vdfFile);
    void insertArchivedAdmissionViewerOrder(QString admissionBookFile);
    void luSearchEventHandler(QString text);

    // ---- Device actions and settings switches ----
    void configureDevice_api(QString store, QString facility, QString unit);
    bool updateDeviceHealth(Priority priority) override;
    bool updateDeviceHealth_api();
    void deviceFactoryReset();
    void reconfigureDevice();
    void eraseAllData();
    void initAppStatus();
    void updateNetworkStatus();
    void changeInternetState(CloudState state, bool forceOnline = false);
    void onOrderResponseHasError(bool hasError);
    void onAdmissionOrderResponseHasError(bool hasError);
    void changeBatteryHealth(int health, QString status);
    bool updateSoftwareManually();
    QString getAppDir();
    void restart(RestartTarget target = Application, QString message = QStringLiteral("is restarting..."));
    void shutdownDevice();
    void ensureDiskAvailable();
    bool setDefaultPrinter(QString printerName) override;
    bool printTestPage(QString printerName);
    void autoUpdateChanged(bool flag);
    void onNewVersionInstalled(QString ver);
    void onSSIDUpdated(QJsonArray ssids);
    bool click_inherited();
    void onNewVerDownloadStarted(bool success);
    void setDeviceActiveThenNotifyServer(bool active);
    void enableWifi(bool enable);
    void onPowerButtonPressed(qlonglong elapsed);
    void changePrintPrescriptionSetting(bool printPrescription);
    void changeShowPrintOrderDialog(bool rememberPrescriptionPrintingSetting);
    void changePrinterEnabled(bool printerEnabled);
    void changeCentralUpdateEnabled(bool enabled);
    void changeCentralPrintEnabled(bool enabled);
    void criticalBatteryReached();

    // ---- Opening, sending and printing order pages ----
    void onSyncPrescriptionViewed(QString patientCode, QString pageInfoCode, QString imageSource);
    void onUnsyncPrescriptionViewed(QString pageInfoCodeLegacy, QString vdfFile);
    void onSyncBinderForPrescriptionClicked(QString metaData, QString patientCode, QString pageInfoCode,
        QString pageAdress, QString paperTypeCode, QString paperTypeVersionCode);
    void onUnsyncBinderForPrescriptionClicked(
        QString patientCode, QString pageInfoCodeLegacy, QString vdfFile);
    void onBlankPrescriptionViewed();
    void admissionBookNavigate(int currentPageIndex, int newPageIndex, bool forceNotify = false);
    void updateNewPrescriptionMetadata();
    void addNewAdmissionPage(int pagesCount);
    void onAdmissionPageRendered(int pageIndex, QString admissionPageName, bool isRefresh, bool notify);
    void resetAdmissionBook();
    void prepareCurrentPrescriptionPageForPrint(
        QString paperTypeVersionCode, QString pageAddress, QString pageInfoCodeLegacy, QString background);
    void storeLastNewAdmission(QString draft, bool forceSend, bool printAdmissionEnabled);
    void storeLastPrescription(bool printPrescriptionEnabled, QJsonArray paperTypeFieldsData,
        QJsonObject patientMetaData, QString pageAddress, QString pageInfoCodeLegacy, QString background);
    void updateOperatingOrderAllergies(QString patientCode);
    void onStartRendring();
    void toSendPrescriptionOrder(bool printPrescriptionEnabled, QString paperTypeVersionCode,
        QString pageAddress, QString pageInfoCodeLegacy, QString background);

    // ---- Residents, resident pages and binders ----
    void prepareResidentList(QString page_no, bool update);
    void getResidentsPage(int lastPageDownloaded);
    void parseResidentDetailJsonDocument(QJsonDocument jsonDoc, Priority sync);
    void parsePatientOrderDetailsJsonDocument(QJsonDocument jsonDoc);
    void parsePatientNextPrevJsonDocument(QJsonDocument jsonDoc, QString patient_code);
    void prepareBinderAdmission();
    void prepareBinderPrescription();
    void prepareBinderViewer();
    void getResidentList_api();
    QString getFirstPatientDetails();
    QVector<ResidentModelItem> parseResidentListDoc(
        QJsonDocument jsonDoc, QJsonArray &patientsList, QString page_no, bool update);
    void totalSyncResidents(int page_no);
    QJsonArray getOldResidentList();
    void onResidentListRefreshClicked();
    bool getPatientDetails_api(QString patientCode, Priority sync = High);
    void getPatientOrderDetails_api(QString patientCode, QString pageInfoCode, Priority sync = High);
    QJsonArray getResidentOldData(QString patientCode);
    void loadMorePrescriptions(QString patient_code);
    void onResidentCardRefreshClicked(QString patient_code);
    void getBinderPrescriptionsList_api();
    void getBinderAdmissionList_api();
    void getBinderViewerList_api();
    QVector<PrescriptionModelItem> parseBinderPrescriptionDoc(QJsonDocument jsonDoc);
    QVector<AdmissionModelItem> parseBinderAdmissionDoc(QJsonDocument jsonDoc);
    QVector<ViewerModelItem> parseBinderViewerDoc(QJsonDocument jsonDoc);
    void binderPrescriptionSearch(Priority priority = High);
    bool addLegacyPagesToAdmissionBook(QJsonArray pagesArray, QString bookId, bool inSync);
    void onBinderNewAdmissionRefreshClicked();
    void binderAdmissionSearch();
    bool binderAdmissionViewMoreOrders();
    bool binderAdmissionSearchCore(int first_page, int pages_count);
    bool binderPrescriptionViewMoreOrders();
    bool binderPrescriptionSearchCore(int first_page, int pages_count, Priority priority = High);

signals:
    void patientInfoObjChanged(QJsonObject patient);
    void patientOrdersChanged(QJsonArray list);
    void filteredResidentUnitChanged(QString unit);
    void filteredBinderUnitChanged(QString unit);
    void filteredItemChanged(QString item);
    void patientMetaDataChanged(QJsonObject obj);
    void admissionBookChanged(QStringList book);
    void luDescendSortingChanged(bool descendSort);
    void availableSSIDsChanged();
    void cloudIconChanged();
    void operatingWiFiChanged();
    void batteryIconChanged();
    void softwareVersionChanged();
    void writingStartedChanged();
    void screenLockedChanged();
    void configScreensVisibleChanged();
    void screenDoubleLockChanged();
    void supportMessageChanged();
    void unlockWaitSecondsChanged();
    void wifiEnabledChanged();
    void flightModeChanged();
    void toggleTextChanged();
    void currentDateTimeChanged();
    void userIsDoctorChanged();
    void showPrintOrderDialogChanged();
    void printerEnabledChanged();
    void centralUpdateEnabledChanged();
    void centralPrintEnabledChanged();
    void printPrescriptionChanged();
    void defaultPrinterObjChanged();
    void lastPrescriptionChanged();
    void lastNewAdmissionChanged();
    void pendingOrdersCountChanged();
    void pendingPrescriptionCountChanged();
    void pendingAdmissionCountChanged();
    void accessRolesChanged();
    void deviceSleepingChanged();
    void newVersionReadyChanged();
    void orderTransactionHistoryChanged();
    void allergyListChanged();
    void pendingPrintOrdersChanged();
    void operatingOrderAllergiesChanged();
    void updateProgressChanged();

    void tabletUserChanged();
    void residentlistReady();
    void patientDeatilsReady();
    void allrgyListReady(QStringList list);
    void admissionBookRendered(int index);
    void admissionBookRefreshed();
    void imageAreaClicked(QPoint mousePos, QEvent::Type eventType);
    void syncPrescriptionViewed(QString metaData, QString pageInfoCode, QJsonObject patientOrder);
    void unsyncPrescriptionViewed(QString pageInfoCodeLegacy, QString vdfFile);
    void blankPrescriptionViewed(QString metaData, QString paperTypeCode);
    void onAdmissionBookNavigate(QString paperTypeVersionCode, QString paperTypeCode, int currentPageIndex,
        int newPageIndex, bool forceNotify);
    void onAddLegacyPagesToAdmissionBook(QString paperTypeVersionCode1, QString paperTypeVersionCode2,
        QString paperTypeCode1, QString paperTypeCode2, QString bookId, QJsonArray pagesArray);
    void epaper_tablet_event(QPoint point, QTabletEvent::Type eventType);
    void loadingResidentsData();
    void dataSynced();
    void discardCurrectPrescriptionOrder();
    void discardAdmissionOrder(bool admissionInSync);
    void sendAdmissionBook(QString draft, bool forceSend, bool printAdmissionEnabled);
    void keepCurrentInkPage(int currentPageIndex);
    void renderCurrentPrescriptionPage(QString pageInfoCodeLegacy, bool isRefresh);
    void showWritingUtilButtons(bool ShowUtil);
    void interruptIdle();
    void connectToSSID(
        QString ssid, QString pass, int hidden, int setDefault, bool ssidSaved, bool ssidEncrypted);
    void disconnectFromSSID(QString panned_ssid);
    void resumeArchivedOrders();
    void totalRenderCurrentPrescriptionPage(QJsonArray paperTypeFieldsData, QJsonObject patientMetaData,
        QString pageAddress, QString pageInfoCodeLegacy, QString background);
    void sleepAllThreads(int ms);
    void showNoInternetNotification(bool showNoInternetMsg);
    // Relayed from the order manager: the editor's save did not happen (see TransactionManager).
    void prescriptionOrderNotSaved(bool nothingToSend);
    void admissionOrderNotSaved(bool nothingToSend);
    void showAdmissionNoInternetNotification(bool showAdmissionNoInternetMsg);
    void deviceRestarting(QString message);
    void restartDevSig();
    void rebootDevice();
    void turnOffDevice();
    void criticalBatteryWarnning(bool criticalBattery);
    void finishPendingTransactionsThenSleep(bool sleepAfterFinish);
    void stopLoadingIndicator();
    void newVerDownloadStarted(bool success);
    void prepareCurrentAdmissionBookForPrint();
    void forgetSSID(QString ssid);
    void prescriptionRendered(bool isRefresh);
    void printTestFile(QString ip, QString port);
    void residentListModelUpdated();
    void binderAdmissionModelUpdated();
    void binderPrescriptionModelUpdated();
    void printPageSuccess(bool success, QString filePath);
    void internetStateChanged(QString text);
    void notifyLoginWithoutData();
    void startEnablingWifi(bool enable);
    void updatePendingOrdersCounter();
    void removePrinterPage(QString file_path, bool remove_all);
    void printerEnabledUpdated(bool enabled);
    void powerButtonPressed(qlonglong elapsed);
    void hotReconnectToAvailableSSID();
    void startRendring();
    void finishRendring(bool emptyInk);
    void renderedImageReady(QString imageSource);
    // A page could not be opened (its resident, page or metadata is missing): nothing was
    // opened, and the editor stops waiting for it.
    void prescriptionOpenRefused(QString message);
    void viewerRenderedImageReady(QString imageSource);
    void fileDownloaded(QString filePath, QString fileUniqueKey);
    void sendPrescriptionOrder(bool printPrescriptionEnabled = false,
        QJsonArray paperTypeFieldsData = QJsonArray(), QJsonObject patientMetaData = QJsonObject(),
        QString pageAddress = QString(), QString pageInfoCodeLegacy = QString(),
        QString background = QString());

private slots:
    // Brings unlockWaitSeconds up to date with the unlock throttle's clocks; the count-down
    // timer's slot.
    void refreshUnlockWait();
    // Sets the LU-code model again as the source of its proxy.
    void onSetLUCodeProxyModel();
    void onNotifyDeviceReconfigure(ReconfigureTarget reconfiure_target);
    void updateLastInternetDown(QString text);

private:
    // Before the data folder's files are removed (logout, reconfiguration, reset): nothing writes
    // into it any more, the failure records and the order manager's new pages' files (made through
    // the folder's writes) included; wholeDevice (a reset) stops the settings and statistics stores
    // too.
    void stopWritersBeforeRemoval(bool wholeDevice);
    // Hands the LU-code rows to the list model.
    void fillLuCodeModel(const QVector<LuCodeRow> &rows);
    void clearOrderHistory();
    QFont prepareAppFontMetrices();
    void initWritingWatchDog();
    void loadStartupProperties();
    // A pen press or move on the page: the writing tools hide, the device stays awake and the
    // page counts as written on.
    void penDown();
    void setScreenLocked(bool locked);
    void setScreenDoubleLock(bool locked);
    void setDeviceSleeping(int state);
    void applyLoginSettings(const QJsonObject &user);
    // Renders the ink of a server page into the page's ink layer on the pool; the editor that
    // shows the page hears when it is ready.
    void renderServerInk(const QString &ink);
    // The lock page was opened by a PIN: its role's access levels apply and the device reports.
    void openWithRole(const Session::Unlock &unlock);
    // Writes the settings in their order and stores them; nothing when there are none.
    void writeSettings(const QVector<QPair<SettingsKeys, QString>> &settings);
    void setAccessRoles(const QJsonObject &roles);
    // The restart after its announcement: the event loop ends with exit code 2 (Application) or
    // the device reboots (Device), 2000 ms later.
    void finishRestartLater(RestartTarget target);
    void setSwitch(int &member, void (TabletAdapter::*changed)(), SettingsKeys key, bool on);
    // Queues a wipe of the device when the current role may ask for it.
    void requestReconfigure(ReconfigureTarget target, const QString &feature);
    void filterProxy(QSortFilterProxyModel *proxy, const QString &text);
    // Before a page opens: the history, metadata and order-manager paths of the page open
    // before are gone, the operating order gets metaData, and the page counts as unwritten.
    void beginPageOpen(const QJsonObject &metaData);
    void copyAllergiesToOperatingOrder();
    void refusePageOpen(const QString &what);
    void openArchivedPage(const QString &pageInfoCodeLegacy, const QString &vdfFile);
    // The order manager reads a server page's ink from the page's cache file on the disk (to join
    // it with the ink written over it): a file still waiting for the pool is written now.
    void writeServerPageNow(const QString &pageInfoCode) const;
    void openServerPage(const QString &metaData, const QString &patientCode, const QString &pageInfoCode,
        const QJsonObject &order);

    // The resident whose details are open, and the summaries of the resident list.
    QString currentPatientCode;
    QJsonArray m_patientsInfoList;

    // Property members, in the order of the pages' property list.
    QJsonArray m_availableSSIDs;
    QString m_cloudIcon;
    QJsonObject m_operatingWiFi;
    QString m_batteryIcon;
    QString m_softwareVersion;
    bool m_writingStarted = false;
    bool m_screenLocked = false;
    bool m_configScreensVisible = false;
    bool m_screenDoubleLock = false;
    QString m_supportMessage;
    bool m_wifiEnabled = true;
    bool m_flightMode = false;
    QString m_toggleText = QStringLiteral("000.000.000.000");
    QJsonObject m_currentDateTime;
    bool m_userIsDoctor = false;
    int m_showPrintOrderDialog = 0;
    int m_printerEnabled = 1;
    int m_centralUpdateEnabled = 1;
    int m_centralPrintEnabled = 1;
    int m_printPrescription = 1;
    QJsonObject m_defaultPrinterObj;
    QString m_lastPrescription;
    QString m_lastNewAdmission;
    QString m_pendingOrdersCount = QStringLiteral("00");
    int m_pendingPrescriptionCount = 0;
    int m_pendingAdmissionCount = 0;
    QJsonObject m_accessRoles;
    int m_deviceSleeping = -1;
    bool m_newVersionReady = false;
    QJsonArray m_orderTransactionHistory;
    QStringList m_allergyList { QStringLiteral("N/A") };
    QJsonArray m_pendingPrintOrders;
    QStringList m_operatingOrderAllergies { QStringLiteral("N/A") };
    double m_updateProgress = 0.0;

    // The models: children of the facade.
    ResidentModel *m_residentModel;
    ResidentSortFilterProxyModel *m_residentsProxyModel;
    PrescriptionModel *m_binderPrescriptionModel;
    PrescriptionSortFilterProxyModel *m_binderPrescriptionProxyModel;
    AdmissionModel *m_binderAdmissionModel;
    AdmissionSortFilterProxyModel *m_binderAdmissionProxyModel;
    LUModel *m_luCodeModel;
    LUSortFilterProxyModel *m_luCodeProxyModel;
    ViewerModel *m_binderViewerModel;
    PrescriptionSortFilterProxyModel *m_binderViewerProxyModel;

    QJsonObject m_patientInfoObj;
    QJsonArray m_patientOrders;
    QJsonObject m_patientMetaData;
    QString m_filteredResidentUnit = QStringLiteral("All Units");
    QString m_filteredBinderUnit = QStringLiteral("All Units");
    QString m_filteredItem = QStringLiteral("All Items");
    bool m_luDescendSorting = false;
    QStringList m_admissionBook;
    QString m_settingsFilePath;
    QString m_statsFilePath;
    QString m_prescriptionMetaData;
    RMBackEnd *m_backEnd = nullptr;
    bool m_screenLockAllowed = false;
    QFontMetrics m_appFontMetrics;
    bool m_penClickTaken = true;
    QString m_renderedImagePath;
    QTimer m_writingWatchDogTimer;
    bool m_directToViewerPrescriptionEditor = false;
    // Set by initAppLocalDirs(), which runs here: the command runner below needs the folders.
    bool m_localDirsReady;
    RemoteCommandManager m_remoteCommandManager;

    TransactionManager *m_orders;
    std::unique_ptr<ProcessControl> m_ownProcessControl;
    ProcessControl *m_processControl;
    // The one Session of the user: the login gate and the screen lock check secrets through it,
    // so it is made before them and outlives them.
    Session m_session;
    std::unique_ptr<LoginGate> m_loginGate;
    std::unique_ptr<ScreenLock> m_screenLock;
    int m_unlockWaitSeconds = 0;
    // Counts unlockWaitSeconds down while a wait runs.
    QTimer m_unlockWaitTimer;
    // The resident list, the opened resident's details and the binders (made by the constructor).
    std::unique_ptr<ResidentList> m_residentList;
    std::unique_ptr<ResidentDetails> m_residentDetails;
    std::unique_ptr<BinderLists> m_binders;
    // The user whose login waits for the server's confirmation; written to the settings only once
    // the server accepted it (or could not be reached).
    QJsonObject m_pendingLogin;
};

// The facade of the running pass (null between passes).
extern TabletAdapter *tablet_adapter;
