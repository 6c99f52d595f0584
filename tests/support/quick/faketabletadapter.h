/*
 * Fakes the application facade for page tests. Each operation the pages call is a slot that either
 * logs its name and arguments through record, or logs them and returns a test-chosen value through
 * answer. Signals are logged by a SignalTap that the constructor sets up. Both paths end in one
 * ordered log, read by callCount, callArgs and callNames. Answers are kept by the slot's __func__
 * name. A few slots also drive the real proxy models or write properties, so that filtering, LU
 * sorting and the admission book behave as the pages expect.
 */
#pragma once

#include "admissionmodel.h"
#include "admissionsortfilterproxymodel.h"
#include "lumodel.h"
#include "lusortfilterproxymodel.h"
#include "prescriptionmodel.h"
#include "prescriptionsortfilterproxymodel.h"
#include "residentmodel.h"
#include "residentsortfilterproxymodel.h"
#include "viewermodel.h"
#include "vocabulary.h"

#include <QFont>
#include <QHash>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPoint>
#include <QRegExp>
#include <QStringList>
#include <QTabletEvent>
#include <QVariant>

#include <type_traits>

class QNetworkReply;

// A recording stand-in for the application facade, set as the context property
// "tabletAdapter" of page tests. It declares every property, signal and invokable operation
// that the pages can reach, under the facade's names and types, and does no work of its own:
//
// - every property is writable from a test and notifies when it changes;
// - every signal can be emitted by calling it (`tabletAdapter.usersDataReady()`);
// - every invokable operation, and every signal that is not a change signal, is recorded in one
//   ordered log with its arguments (`callCount`, `callArgs`, `callNames`);
// - an operation with a result answers what the test set with `setAnswer(name, value)`: a plain
//   value, or a function that is called with the operation's arguments; without an answer it
//   returns false, 0, an empty text or an empty object or array; an operation without a result
//   calls a function set for it (a test makes the facade refuse an open by emitting
//   `prescriptionOpenRefused` from `onBlankPrescriptionViewed`, as the facade does);
// - `click_inherited()` follows the facade's pen-press rule: a pen press (the press that the
//   stand-in window emits before its `penClick`) clears the taken mark, each call returns the mark
//   and sets it.
class FakeTabletAdapter : public QObject
{
    Q_OBJECT

    // The first eight notify with the new value.
    Q_PROPERTY(QJsonObject patientInfoObj MEMBER m_patientInfoObj NOTIFY patientInfoObjChanged)
    Q_PROPERTY(QJsonArray patientOrders MEMBER m_patientOrders NOTIFY patientOrdersChanged)
    Q_PROPERTY(QString filteredResidentUnit MEMBER m_filteredResidentUnit NOTIFY filteredResidentUnitChanged)
    Q_PROPERTY(QString filteredBinderUnit MEMBER m_filteredBinderUnit NOTIFY filteredBinderUnitChanged)
    Q_PROPERTY(QString filteredItem MEMBER m_filteredItem NOTIFY filteredItemChanged)
    Q_PROPERTY(QJsonObject patientMetaData MEMBER m_patientMetaData NOTIFY patientMetaDataChanged)
    Q_PROPERTY(QStringList admissionBook MEMBER m_admissionBook NOTIFY admissionBookChanged)
    Q_PROPERTY(bool luDescendSorting MEMBER m_luDescendSorting NOTIFY luDescendSortingChanged)

    Q_PROPERTY(QJsonArray availableSSIDs MEMBER m_availableSSIDs NOTIFY availableSSIDsChanged)
    Q_PROPERTY(QString facilityBlankPaperVersionCode MEMBER m_facilityBlankPaperVersionCode NOTIFY
            facilityBlankPaperVersionCodeChanged)
    Q_PROPERTY(QString binderFromDate MEMBER m_binderFromDate NOTIFY binderFromDateChanged)
    Q_PROPERTY(QString binderToDate MEMBER m_binderToDate NOTIFY binderToDateChanged)
    Q_PROPERTY(QJsonObject paperFieldsData MEMBER m_paperFieldsData NOTIFY paperFieldsDataChanged)
    Q_PROPERTY(QStringList stores MEMBER m_stores NOTIFY storesChanged)
    Q_PROPERTY(QStringList facilities MEMBER m_facilities NOTIFY facilitiesChanged)
    Q_PROPERTY(QStringList units MEMBER m_units NOTIFY unitsChanged)
    Q_PROPERTY(QStringList users MEMBER m_users NOTIFY usersChanged)
    Q_PROPERTY(QString cloudIcon MEMBER m_cloudIcon NOTIFY cloudIconChanged)
    Q_PROPERTY(QJsonObject operatingWiFi MEMBER m_operatingWiFi NOTIFY operatingWiFiChanged)
    Q_PROPERTY(QString batteryIcon MEMBER m_batteryIcon NOTIFY batteryIconChanged)
    Q_PROPERTY(int batteryPercentage MEMBER m_batteryPercentage NOTIFY batteryPercentageChanged)
    Q_PROPERTY(bool batteryCharging MEMBER m_batteryCharging NOTIFY batteryChargingChanged)
    Q_PROPERTY(QString softwareVersion MEMBER m_softwareVersion NOTIFY softwareVersionChanged)
    Q_PROPERTY(QJsonObject newSoftwareVersion MEMBER m_newSoftwareVersion NOTIFY newSoftwareVersionChanged)
    Q_PROPERTY(QString machineNo MEMBER m_machineNo NOTIFY machineNoChanged)
    Q_PROPERTY(bool writingStarted MEMBER m_writingStarted NOTIFY writingStartedChanged)
    Q_PROPERTY(QString blankPaperPath MEMBER m_blankPaperPath NOTIFY blankPaperPathChanged)
    Q_PROPERTY(QString admissionPaper1 MEMBER m_admissionPaper1 NOTIFY admissionPaper1Changed)
    Q_PROPERTY(QString admissionPaper2 MEMBER m_admissionPaper2 NOTIFY admissionPaper2Changed)
    Q_PROPERTY(bool screenLocked MEMBER m_screenLocked NOTIFY screenLockedChanged)
    Q_PROPERTY(bool configScreensVisible MEMBER m_configScreensVisible NOTIFY configScreensVisibleChanged)
    Q_PROPERTY(bool screenDoubleLock MEMBER m_screenDoubleLock NOTIFY screenDoubleLockChanged)
    Q_PROPERTY(int unlockAttempts MEMBER m_unlockAttempts NOTIFY unlockAttemptsChanged)
    Q_PROPERTY(int unlockWaitSeconds MEMBER m_unlockWaitSeconds NOTIFY unlockWaitSecondsChanged)
    Q_PROPERTY(QString supportMessage MEMBER m_supportMessage NOTIFY supportMessageChanged)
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
    Q_PROPERTY(QJsonObject profileInfo MEMBER m_profileInfo NOTIFY profileInfoChanged)
    Q_PROPERTY(QStringList instructionData MEMBER m_instructionData NOTIFY instructionDataChanged)
    Q_PROPERTY(QJsonArray rxInstructionData MEMBER m_rxInstructionData NOTIFY rxInstructionDataChanged)
    Q_PROPERTY(QJsonArray userGuide MEMBER m_userGuide NOTIFY userGuideChanged)
    Q_PROPERTY(QStringList availablePrintersNames MEMBER m_availablePrintersNames NOTIFY
            availablePrintersNamesChanged)
    Q_PROPERTY(QJsonArray availablePrinters MEMBER m_availablePrinters NOTIFY availablePrintersChanged)
    Q_PROPERTY(QJsonObject defaultPrinterObj MEMBER m_defaultPrinterObj NOTIFY defaultPrinterObjChanged)
    Q_PROPERTY(QString lastSyncDate MEMBER m_lastSyncDate NOTIFY lastSyncDateChanged)
    Q_PROPERTY(QString newAdmissionDraft MEMBER m_newAdmissionDraft NOTIFY newAdmissionDraftChanged)
    Q_PROPERTY(QString residentsCount MEMBER m_residentsCount NOTIFY residentsCountChanged)
    Q_PROPERTY(QString todayOrders MEMBER m_todayOrders NOTIFY todayOrdersChanged)
    Q_PROPERTY(QString lastPrescription MEMBER m_lastPrescription NOTIFY lastPrescriptionChanged)
    Q_PROPERTY(QString lastNewAdmission MEMBER m_lastNewAdmission NOTIFY lastNewAdmissionChanged)
    Q_PROPERTY(QString pendingOrdersCount MEMBER m_pendingOrdersCount NOTIFY pendingOrdersCountChanged)
    Q_PROPERTY(
        int pendingPrescriptionCount MEMBER m_pendingPrescriptionCount NOTIFY pendingPrescriptionCountChanged)
    Q_PROPERTY(int pendingAdmissionCount MEMBER m_pendingAdmissionCount NOTIFY pendingAdmissionCountChanged)
    Q_PROPERTY(QString lastInternetDown MEMBER m_lastInternetDown NOTIFY lastInternetDownChanged)
    Q_PROPERTY(QJsonObject storageInfo MEMBER m_storageInfo NOTIFY storageInfoChanged)
    Q_PROPERTY(QString broadcastMsg MEMBER m_broadcastMsg NOTIFY broadcastMsgChanged)
    Q_PROPERTY(QString dashboardInfoTitle MEMBER m_dashboardInfoTitle NOTIFY dashboardInfoTitleChanged)
    Q_PROPERTY(QString dashboardInfoMsg MEMBER m_dashboardInfoMsg NOTIFY dashboardInfoMsgChanged)
    Q_PROPERTY(QJsonObject accessRoles MEMBER m_accessRoles NOTIFY accessRolesChanged)
    Q_PROPERTY(int deviceSleeping MEMBER m_deviceSleeping NOTIFY deviceSleepingChanged)
    Q_PROPERTY(int autoUpdate MEMBER m_autoUpdate NOTIFY autoUpdateChanged)
    Q_PROPERTY(bool newVersionReady MEMBER m_newVersionReady NOTIFY newVersionReadyChanged)
    Q_PROPERTY(QJsonArray orderTransactionHistory MEMBER m_orderTransactionHistory NOTIFY
            orderTransactionHistoryChanged)
    Q_PROPERTY(QStringList allergyList MEMBER m_allergyList NOTIFY allergyListChanged)
    Q_PROPERTY(QJsonArray pendingPrintOrders MEMBER m_pendingPrintOrders NOTIFY pendingPrintOrdersChanged)
    Q_PROPERTY(QStringList operatingOrderAllergies MEMBER m_operatingOrderAllergies NOTIFY
            operatingOrderAllergiesChanged)
    Q_PROPERTY(double updateProgress MEMBER m_updateProgress NOTIFY updateProgressChanged)

    // The models are real (empty until a test fills them with setModelRows) and constant.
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

public:
    // Creates the ten models and links each proxy to its source. It then snapshots every writable
    // property of this class for reset. The snapshot comes before any test can write, so reset
    // returns to the member initialisers below.
    explicit FakeTabletAdapter(QObject *parent = nullptr);
    // The models, proxies and signal tap are children of this object and are destroyed with it.
    ~FakeTabletAdapter() override;

    // --- Test controls (not part of the facade) ---------------------------------------------

    // How many times the operation or signal `name` was recorded.
    Q_INVOKABLE int callCount(const QString &name) const;
    // The arguments of the call of `name` at `index` (negative counts from the end: -1 is the
    // latest); an empty list when there is no such call.
    Q_INVOKABLE QVariantList callArgs(const QString &name, int index = -1) const;
    // Every recorded name, in order.
    Q_INVOKABLE QStringList callNames() const;
    // Empties only the log; answers, property values, models and the pen mark are left as they
    // are, unlike reset.
    Q_INVOKABLE void clearCalls();
    // The result of the operation `name` from now on: a value, or a function called with the
    // operation's arguments whose result is the answer.
    Q_INVOKABLE void setAnswer(const QString &name, const QJSValue &answer);
    // Forgets the calls and the answers, clears the pen mark and gives every property its start
    // value again (notifying the properties that change) and empties the models.
    Q_INVOKABLE void reset();
    // Fills a model (by its property name, e.g. "residentModel") with rows given as objects keyed
    // by the model's role names; keys that are missing read as empty.
    Q_INVOKABLE bool setModelRows(const QString &model, const QVariantList &rows);

    // One log entry. The name is a slot's __func__ or a signal's method name, and the arguments
    // are as recorded, with enums as plain integers.
    struct Call
    {
        QString name;
        QVariantList args;
    };
    // The same list that callCount, callArgs and callNames read, for C++ callers that want the
    // whole log.
    const QList<Call> &calls() const { return m_calls; }

    // --- The facade's plain getters ---------------------------------------------------------
    QJsonObject patientInfoObj() const { return m_patientInfoObj; }
    // These return copies of the members. QML reads go straight to the members through the MEMBER
    // properties, so these getters serve C++ callers such as the relay.
    QJsonArray patientOrders() const { return m_patientOrders; }
    QJsonObject patientMetaData() const { return m_patientMetaData; }
    QString filteredResidentUnit() const { return m_filteredResidentUnit; }
    QString filteredBinderUnit() const { return m_filteredBinderUnit; }
    QString filteredItem() const { return m_filteredItem; }
    bool luDescendSorting() const { return m_luDescendSorting; }
    // The book is returned as a copy, so a caller edits its copy and writes it back with
    // setProperty, as addNewAdmissionPage and the relay's render handler do.
    QStringList admissionBook() const { return m_admissionBook; }

signals:
    // These eight carry the new value. Because they are notify signals, watchSignals leaves them
    // out of the log, so a test checks such a change by reading the property rather than with
    // callCount.
    void patientInfoObjChanged(QJsonObject patient);
    void patientOrdersChanged(QJsonArray list);
    void filteredResidentUnitChanged(QString unit);
    void filteredBinderUnitChanged(QString unit);
    void filteredItemChanged(QString item);
    void patientMetaDataChanged(QJsonObject obj);
    void admissionBookChanged(QStringList book);
    // Connected in the constructor to the LU proxy's setSortOrder, which receives the new value.
    // Writing luDescendSorting therefore re-sorts the LU list.
    void luDescendSortingChanged(bool descendSort);

    // These notify signals have no arguments. MEMBER properties emit them only when a write
    // changes the value, and they stay out of the log like the eight above.
    void availableSSIDsChanged();
    void facilityBlankPaperVersionCodeChanged();
    void binderFromDateChanged();
    void binderToDateChanged();
    void paperFieldsDataChanged();
    void storesChanged();
    void facilitiesChanged();
    void unitsChanged();
    void usersChanged();
    void cloudIconChanged();
    void operatingWiFiChanged();
    void batteryIconChanged();
    void batteryPercentageChanged();
    void batteryChargingChanged();
    void softwareVersionChanged();
    void newSoftwareVersionChanged();
    void machineNoChanged();
    // The relay changes this property: true on a TabletPress, false on a new blank or unsynced
    // page and on any discard from the order manager.
    void writingStartedChanged();
    void blankPaperPathChanged();
    void admissionPaper1Changed();
    void admissionPaper2Changed();
    void screenLockedChanged();
    void configScreensVisibleChanged();
    void screenDoubleLockChanged();
    void unlockAttemptsChanged();
    void unlockWaitSecondsChanged();
    void supportMessageChanged();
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
    void profileInfoChanged();
    void instructionDataChanged();
    void rxInstructionDataChanged();
    void userGuideChanged();
    void availablePrintersNamesChanged();
    void availablePrintersChanged();
    void defaultPrinterObjChanged();
    void lastSyncDateChanged();
    void newAdmissionDraftChanged();
    void residentsCountChanged();
    void todayOrdersChanged();
    void lastPrescriptionChanged();
    void lastNewAdmissionChanged();
    void pendingOrdersCountChanged();
    void pendingPrescriptionCountChanged();
    void pendingAdmissionCountChanged();
    void lastInternetDownChanged();
    void storageInfoChanged();
    void broadcastMsgChanged();
    void dashboardInfoTitleChanged();
    void dashboardInfoMsgChanged();
    void accessRolesChanged();
    void deviceSleepingChanged();
    void autoUpdateChanged();
    void newVersionReadyChanged();
    void orderTransactionHistoryChanged();
    void allergyListChanged();
    void pendingPrintOrdersChanged();
    void operatingOrderAllergiesChanged();
    void updateProgressChanged();

    // From here on every signal is logged by the SignalTap when it is emitted, whether a test
    // calls it from QML or C++ emits it, with arguments converted as recordSignal does.
    void usersDataReady();
    void tabletUserChanged();
    void residentlistReady();
    void patientDeatilsReady();
    void allrgyListReady(QStringList list);
    // The relay emits this after an in-range admission render that asks to notify and is not a
    // refresh; a refresh emits admissionBookRefreshed instead.
    void admissionBookRendered(int index);
    void admissionBookRefreshed();
    // QEvent::Type is one of the names recordSignal reads as an int, so a test compares the logged
    // argument with the enum's numeric value.
    void imageAreaClicked(QPoint mousePos, QEvent::Type eventType);
    void syncPrescriptionViewed(QString metaData, QString pageInfoCode, QJsonObject patientOrder);
    void unsyncPrescriptionViewed(QString pageInfoCodeLegacy, QString vdfFile);
    // The relay emits this when the pages call onBlankPrescriptionViewed, carrying patientMetaData
    // as compact JSON text and the relay's paperTypeCode. The order manager then receives it.
    void blankPrescriptionViewed(QString metaData, QString paperTypeCode);
    // The relay fills the first two arguments from its admissionVersion and admissionType pairs,
    // and uses the first pair only when newPageIndex is 0.
    void onAdmissionBookNavigate(QString paperTypeVersionCode, QString paperTypeCode, int currentPageIndex,
        int newPageIndex, bool forceNotify);
    void onAddLegacyPagesToAdmissionBook(QString paperTypeVersionCode1, QString paperTypeVersionCode2,
        QString paperTypeCode1, QString paperTypeCode2, QString bookId, QJsonArray pagesArray);
    // One emission runs, in connection order: preserve_event, connected in the constructor and
    // logged first; the tap's record of this signal; then any handlers the relay adds. A
    // TabletPress clears the pen mark and, with a relay attached, sets writingStarted.
    void epaper_tablet_event(QPoint point, QTabletEvent::Type eventType);
    void loadingResidentsData();
    void dataSynced();
    void timeout();
    void discardCurrectPrescriptionOrder();
    void discardPrescriptionOrder(QString VDFFile);
    void discardAdmissionOrder(bool admissionInSync);
    void sendAdmissionBook(QString draft, bool forceSend, bool printAdmissionEnabled);
    void keepCurrentInkPage(int currentPageIndex);
    void renderCurrentPrescriptionPage(QString pageInfoCodeLegacy, bool isRefresh);
    void showWritingUtilButtons(bool ShowUtil);
    void interruptIdle();
    void connectToSSID(
        QString ssid, QString pass, int hidden, int setDefault, bool ssidSaved, bool ssidEncrypted);
    void disconnectFromSSID(QString panned_ssid);
    // ActivitySwitcher is among the names recordSignal reads as an int; ReconfigureTarget in
    // notifyDeviceReconfigure is treated the same way.
    void switchActivityCheckInterval(bool busy, ActivitySwitcher switcher);
    void resumeArchivedOrders();
    void sendIPCMessage(QString message);
    void totalRenderCurrentPrescriptionPage(QJsonArray paperTypeFieldsData, QJsonObject patientMetaData,
        QString pageAddress, QString pageInfoCodeLegacy, QString background);
    void sleepAllThreads(int ms);
    void showNoInternetNotification(bool showNoInternetMsg);
    void showAdmissionNoInternetNotification(bool showAdmissionNoInternetMsg);
    void prescriptionOrderNotSaved(bool nothingToSend);
    void admissionOrderNotSaved(bool nothingToSend);
    void changePasswordResult(bool success, QString message);
    void editProfileInfoResult(bool success, QString message);
    void otpSendingSuccess(bool success, QString message);
    void otpIsValid(bool success, QString message);
    void passResetSuccess(bool success, QString message);
    void deviceRestarting(QString message);
    void restartDevSig();
    void rebootDevice();
    void turnOffDevice();
    void apiResponseReceived(
        bool apiSuccess, bool serverResponseSuccess, QString apiType, int priority, QString message);
    void criticalBatteryWarnning(bool criticalBattery);
    void finishPendingTransactionsThenSleep(bool sleepAfterFinish);
    void forceApiQueueStart();
    // The relay emits this after every in-range admission render, before any rendered or refreshed
    // notification, whether or not notify is set.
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
    void passwordValidationSuccess(bool success, QString message);
    void setLUCodeProxyModel();
    void internetStateChanged(QString text);
    void notifyLoginWithoutData();
    void setTimeZoneName(QString time_zone_name);
    void notifyDeviceReconfigure(ReconfigureTarget target);
    void pendingApiCallsFinished(bool finished);
    void startEnablingWifi(bool enable);
    void updatePendingOrdersCounter();
    void removePrinterPage(QString file_path, bool remove_all);
    void printerEnabledUpdated(bool enabled);
    void powerButtonPressed(qlonglong elapsed);
    void hotReconnectToAvailableSSID();
    void startRendring();
    void finishRendring(bool emptyInk);
    void renderedImageReady(QString imageSource);
    void viewerRenderedImageReady(QString imageSource);
    void prescriptionOpenRefused(QString message);
    void fileDownloaded(QString filePath, QString fileUniqueKey);
    void getRemoteCommand();
    // The default arguments give this signal cloned shorter forms. watchSignals listens only to
    // the full form, so each emission is logged once, with all six arguments and the defaults
    // filled in.
    void sendPrescriptionOrder(bool printPrescriptionEnabled = false,
        QJsonArray paperTypeFieldsData = QJsonArray(), QJsonObject patientMetaData = QJsonObject(),
        QString pageAddress = QString(), QString pageInfoCodeLegacy = QString(),
        QString background = QString());
    // Priority and APIPROCESS are logged as ints. The defaulted arg3 makes a clone that
    // watchSignals skips, as it does for sendPrescriptionOrder.
    void addProcessSignal(
        Priority priority, APIPROCESS process, QString arg1, QString arg2, QString arg3 = QString());

public slots:
    // Process queue
    void onForceApiQueueStart() { record(__func__); }
    bool addProcess(
        Priority priority, APIPROCESS process, QString arg1, QString arg2, QString arg3 = QString())
    {
        // Logs all five arguments, enums as ints, and returns the answer set under addProcess
        // converted to bool. With no answer set it returns false.
        return answer<bool>(__func__, priority, process, arg1, arg2, arg3);
    }

    // Reference data lists and counters
    void getFacilities_api(QString store) { record(__func__, store); }
    void getFacilitiesList() { record(__func__); }
    void getunits_api(QString facility) { record(__func__, facility); }
    void getUnitsList() { record(__func__); }
    void getUsers_api(Priority priority = High, bool force_update = false)
    {
        // A QML call that leaves out the defaults reaches a moc clone that passes High and false.
        // The log therefore always holds both arguments, priority as an int.
        record(__func__, priority, force_update);
    }
    void getLocalPrintUpdate(bool force) { record(__func__, force); }
    void parseFacilitiesJsonDocument(QJsonDocument jsonDoc) { record(__func__, jsonDoc); }
    void parseUnitsJsonDocument(QJsonDocument jsonDoc) { record(__func__, jsonDoc); }
    void parseLocalPrintServiceJsonDocument(QJsonArray array) { record(__func__, array); }
    void parseLUCodeJsonDocument(QJsonDocument jsonDoc) { record(__func__, jsonDoc); }
    void parseUserGuideJsonDocument(QJsonDocument jsonDoc) { record(__func__, jsonDoc); }
    void parseUsersJsonDocument(QJsonDocument jsonDoc, Priority priority)
    {
        record(__func__, jsonDoc, priority);
    }
    void parseDashboardJsonDocument(QJsonObject responseObj) { record(__func__, responseObj); }
    // The answer's variant is converted with QVariant::value. A number set as the answer comes
    // back as its text, and an unset answer gives an empty string.
    QString getFirstKeyValueFromArrayInJsonDoc(QString jsonKey) { return answer<QString>(__func__, jsonKey); }
    void getLUCode() { record(__func__); }
    void getUserGuide() { record(__func__); }
    void getDashboard(bool force) { record(__func__, force); }
    void prepareAuxilaryData() { record(__func__); }

    // Device report reply and sync plan
    void onDashboardRefreshClicked() { record(__func__); }
    void parseSyncJsonDocument(QJsonDocument jsonDoc) { record(__func__, jsonDoc); }
    void syncUnits() { record(__func__); }
    void syncFacilities() { record(__func__); }
    void syncResidents(QJsonArray array, bool force_sync_residents)
    {
        record(__func__, array, force_sync_residents);
    }
    void syncOrders(QJsonArray array, bool residentUpdated) { record(__func__, array, residentUpdated); }
    void syncBooks(QJsonArray array) { record(__func__, array); }

    // Paper types, form fields and instructions
    void getPaperType_api() { record(__func__); }
    void parseFacilityPaperTypeJsonDocument(QJsonDocument jsonDoc) { record(__func__, jsonDoc); }
    void parseInstructionData(QJsonValue jsonVal, QString paperTypeVersionCode)
    {
        record(__func__, jsonVal, paperTypeVersionCode);
    }
    void loadFacilityPaperTypeFieldsInfo() { record(__func__); }

    // Resident list
    void getResidentList_api() { record(__func__); }
    QString getFirstPatientDetails() { return answer<QString>(__func__); }
    void prepareResidentList(QString page_no, bool update) { record(__func__, page_no, update); }
    QVector<ResidentModelItem> parseResidentListDoc(
        QJsonDocument jsonDoc, QJsonArray &patientsList, QString page_no, bool update)
    {
        // patientsList is logged by value and left untouched, and no items are returned. Tests
        // fill the resident model with setModelRows instead.
        record(__func__, jsonDoc, patientsList, page_no, update);
        return {};
    }
    void totalSyncResidents(int page_no) { record(__func__, page_no); }
    // A JS array set as the answer becomes a QJsonArray through fromVariant. Anything else, or no
    // answer at all, gives an empty array.
    QJsonArray getOldResidentList() { return answer<QJsonArray>(__func__); }
    void onResidentListRefreshClicked() { record(__func__); }
    void getResidentsPage(int lastPageDownloaded) { record(__func__, lastPageDownloaded); }

    // Resident details and order pages
    bool getPatientDetails_api(QString patientCode, Priority sync = High)
    {
        // The patient code and the priority, as an int, are logged. The answer decides the result,
        // which is false when none is set.
        return answer<bool>(__func__, patientCode, sync);
    }
    void getPatientOrderDetails_api(QString patientCode, QString pageInfoCode, Priority sync = High)
    {
        record(__func__, patientCode, pageInfoCode, sync);
    }
    void parseResidentDetailJsonDocument(QJsonDocument jsonDoc, Priority sync)
    {
        record(__func__, jsonDoc, sync);
    }
    void parsePatientOrderDetailsJsonDocument(QJsonDocument jsonDoc) { record(__func__, jsonDoc); }
    void parsePatientNextPrevJsonDocument(QJsonDocument jsonDoc, QString patient_code)
    {
        record(__func__, jsonDoc, patient_code);
    }
    QJsonArray getResidentOldData(QString patientCode) { return answer<QJsonArray>(__func__, patientCode); }
    void loadMorePrescriptions(QString patient_code) { record(__func__, patient_code); }
    void onResidentCardRefreshClicked(QString patient_code) { record(__func__, patient_code); }

    // Binder lists, viewer list, search and paging
    void getBinderPrescriptionsList_api() { record(__func__); }
    void getBinderAdmissionList_api() { record(__func__); }
    void getBinderViewerList_api() { record(__func__); }
    void prepareBinderPrescription() { record(__func__); }
    QVector<PrescriptionModelItem> parseBinderPrescriptionDoc(QJsonDocument jsonDoc)
    {
        // The binder parsers only log and return empty vectors; the binder models change only
        // through setModelRows or reset.
        record(__func__, jsonDoc);
        return {};
    }
    void prepareBinderAdmission() { record(__func__); }
    QVector<AdmissionModelItem> parseBinderAdmissionDoc(QJsonDocument jsonDoc)
    {
        record(__func__, jsonDoc);
        return {};
    }
    void prepareBinderViewer() { record(__func__); }
    QVector<ViewerModelItem> parseBinderViewerDoc(QJsonDocument jsonDoc)
    {
        record(__func__, jsonDoc);
        return {};
    }
    bool viewerSearch(QString fromDate, QString toDate, Priority priority = High)
    {
        // Logs the two dates and the priority as an int; the bool answer is false when none is
        // set.
        return answer<bool>(__func__, fromDate, toDate, priority);
    }
    void binderPrescriptionSearch(Priority priority = High) { record(__func__, priority); }
    bool addLegacyPagesToAdmissionBook(QJsonArray pagesArray, QString bookId, bool inSync)
    {
        return answer<bool>(__func__, pagesArray, bookId, inSync);
    }
    void onBinderNewAdmissionRefreshClicked() { record(__func__); }
    void binderAdmissionSearch() { record(__func__); }
    bool binderAdmissionViewMoreOrders() { return answer<bool>(__func__); }
    bool binderAdmissionSearchCore(int first_page, int pages_count)
    {
        return answer<bool>(__func__, first_page, pages_count);
    }
    bool binderPrescriptionViewMoreOrders() { return answer<bool>(__func__); }
    bool binderPrescriptionSearchCore(int first_page, int pages_count, Priority priority = High)
    {
        return answer<bool>(__func__, first_page, pages_count, priority);
    }

    // Facade object and wiring
    bool initAppLocalDirs() { return answer<bool>(__func__); }
    // Defined in the .cpp file and connected to epaper_tablet_event in the constructor, so
    // emitting that signal calls it.
    void preserve_event(QPoint point, QTabletEvent::Type eventType);

    // The facade's own small operations
    void setPatientInfoObj(QJsonObject value) { recordAndSet(__func__, "patientInfoObj", value); }
    // Each of these setters logs the call under its own name and then writes the property. One
    // call gives a log entry and, if the value differs, the change signal carrying the new value.
    void setPatientOrders(QJsonArray &value) { recordAndSet(__func__, "patientOrders", value); }
    void setPatientMetaData(QJsonObject value) { recordAndSet(__func__, "patientMetaData", value); }
    void setFilteredResidentUnit(QString value) { recordAndSet(__func__, "filteredResidentUnit", value); }
    void setFilteredBinderUnit(QString value) { recordAndSet(__func__, "filteredBinderUnit", value); }
    void setFilteredItem(QString value) { recordAndSet(__func__, "filteredItem", value); }
    // Through the constructor's connection, this write also passes the new sort order to the LU
    // proxy.
    void setLuDescendSorting(bool value) { recordAndSet(__func__, "luDescendSorting", value); }
    // With setProperty, an equal list leaves admissionBookChanged unemitted, although the call is
    // still logged.
    void setAdmissionBook(QStringList value) { recordAndSet(__func__, "admissionBook", value); }
    // Only logged; the resident proxy's sort is not touched here.
    void setResidentSortingCriteria(QString criteria) { record(__func__, criteria); }
    void setDefaultImgScale() { record(__func__); }
    QString getEqualWidthText(QString text, double colWidth, QFont textFont)
    {
        // The QFont is logged inside a QVariant. A callable answer receives it through the
        // engine's toScriptValue, or as its string form when no engine is attached.
        return answer<QString>(__func__, text, colWidth, textFont);
    }
    // An unset answer reads as 0.
    int patientImagesCount() { return answer<int>(__func__); }
    bool getLocalRender() { return answer<bool>(__func__); }
    QString getValueFromMetaDataJsonObjString(QString jsonKey) { return answer<QString>(__func__, jsonKey); }
    QString getBlankPaperPath() { return answer<QString>(__func__); }
    QString getSettingsvalue(QString key) { return answer<QString>(__func__, key); }
    QString getCurrentTimeStamp() { return answer<QString>(__func__); }
    QString timeStamp() { return answer<QString>(__func__); }
    QString getResidentAge(QString dateOfBirth) { return answer<QString>(__func__, dateOfBirth); }
    QString getPaperImageUrl(QString paperTypeVersionCode)
    {
        return answer<QString>(__func__, paperTypeVersionCode);
    }
    void setDirectToViewerPrescriptionEditor(bool value) { record(__func__, value); }
    QString convertCrClTextToDisplayFormat(QString crcl, QString crclLastDt, bool convertDate)
    {
        return answer<QString>(__func__, crcl, crclLastDt, convertDate);
    }

    // Users, login and screen lock
    bool checkValidUser_api(QString userName, QString password)
    {
        // The user name and password are logged as given, and the answer alone decides the login
        // result.
        return answer<bool>(__func__, userName, password);
    }
    void getStores_api() { record(__func__); }
    bool parseUsersJsonDocument_validatePassword(QJsonObject &userObj, QString userName, QString password)
    {
        // userObj is logged by value and left as it was, whatever the answer is.
        return answer<bool>(__func__, userObj, userName, password);
    }
    bool validateCurrentUserPassword(QString password) { return answer<bool>(__func__, password); }
    bool validateMobileUrl() { return answer<bool>(__func__); }
    void changeUser() { record(__func__); }
    void appLogout() { record(__func__); }
    void appBackFromLoginToConfig() { record(__func__); }
    void unlockScreen(QString pin) { record(__func__, pin); }
    void prepareSupportMessage() { record(__func__); }
    void allowScreenLock() { record(__func__); }
    bool checkUserRegisteration(QString fileName) { return answer<bool>(__func__, fileName); }
    void releaseScreenDoubleLock() { record(__func__); }
    void lockScreen() { record(__func__); }
    QString getLockStatus() { return answer<QString>(__func__); }
    void changePassowrd(QString oldPass, QString newPass) { record(__func__, oldPass, newPass); }
    void updateProfileInfo(QString key, QString newInfo) { record(__func__, key, newInfo); }
    QJsonObject getCurrentUserInfoObject(QString userName) { return answer<QJsonObject>(__func__, userName); }
    void updateUserProfilePage() { record(__func__); }
    void forgotUserPassword(QString email) { record(__func__, email); }
    void checkOTP(QString otp) { record(__func__, otp); }
    void resetPassword(QString newPassword) { record(__func__, newPassword); }
    void setAccessLevel(QString role) { record(__func__, role); }
    void userValidatedSuccessfully() { record(__func__); }
    bool masterPinCodeValidate(QString &role_group_code, QString &role_code, QString pin)
    {
        // role_group_code and role_code are logged and left unchanged; only the bool answer comes
        // back.
        return answer<bool>(__func__, role_group_code, role_code, pin);
    }
    bool checkInfoValidity(QString qml_text, int input_type)
    {
        return answer<bool>(__func__, qml_text, input_type);
    }
    void onDeviceEnteringSleepMode() { record(__func__); }

    // Archived orders and binder lists
    void parseAdditionalPrescriptionOrders() { record(__func__); }
    void parseBinderArchivedPrescriptionOrders() { record(__func__); }
    void removeArchivedPrescriptionOrder(QString patientCode, QString vdfFile)
    {
        record(__func__, patientCode, vdfFile);
    }
    void parseBinderAdmissionArchivedOrders() { record(__func__); }
    void parseBinderViewerArchivedOrders() { record(__func__); }
    // The resident and viewer handlers also filter the real proxies, as the facade does.
    void residentsSearchEventHandler(QString text)
    {
        record(__func__, text);
        // A fixed-string, case-insensitive filter: typed text matches literally wherever the proxy
        // looks, and an empty text lets every row through.
        filter(m_residentsProxyModel, text);
    }
    void residentsSortEventHandler(QString searchText, QString sortText)
    {
        record(__func__, searchText, sortText);
        // The unit goes to the proxy first. The property is then brought in step, and the search
        // text is applied again so that the proxy filters on both.
        m_residentsProxyModel->setFilterUnit(sortText);
        // filteredResidentUnitChanged is emitted, with the unit, only when the unit differs from
        // the current one.
        setProperty("filteredResidentUnit", sortText);
        filter(m_residentsProxyModel, searchText);
    }
    // Only logged; the prescription and admission lists are never filtered by these handlers.
    void prescriptionSearchEventHandler(QString text) { record(__func__, text); }
    void prescriptionSortEventHandler(QString searchText, QString sortText)
    {
        record(__func__, searchText, sortText);
    }
    void viewerSearchEventHandler(QString text)
    {
        record(__func__, text);
        filter(m_binderViewerProxyModel, text);
    }
    void viewerSortEventHandler(QString searchText, QString sortText)
    {
        record(__func__, searchText, sortText);
        // The same order as the resident handler: proxy unit, then filteredBinderUnit, then the
        // search text.
        m_binderViewerProxyModel->setFilterUnit(sortText);
        setProperty("filteredBinderUnit", sortText);
        filter(m_binderViewerProxyModel, searchText);
    }
    void prescriptionShowDesyncedOnly(bool show) { record(__func__, show); }
    void admissionSearchEventHandler(QString text) { record(__func__, text); }
    void admissionSortEventHandler(QString searchText, QString sortText)
    {
        record(__func__, searchText, sortText);
    }
    void admissionShowDesyncedOnly(bool show) { record(__func__, show); }
    void viewerShowDesyncedOnly(bool show)
    {
        record(__func__, show);
        m_binderViewerProxyModel->showDesyncedOnly(show);
        // Applying an empty filter text after the desync switch also clears any search the user
        // had typed.
        filter(m_binderViewerProxyModel, QString());
    }
    void viewerShowOrdersPreference(QString selectedStr)
    {
        record(__func__, selectedStr);
        m_binderViewerProxyModel->setFilteredOrders(selectedStr);
        // As with the desync switch, the orders preference clears the typed search.
        filter(m_binderViewerProxyModel, QString());
    }
    // Only logged. The relay answers the order manager's signal of the same name by clearing
    // writingStarted.
    void discardTransactionsRelates(QString vdfFile) { record(__func__, vdfFile); }
    void onPrescriptionOrderArchived(QString vdfFile) { record(__func__, vdfFile); }
    void onAdmissionOrderArchived(QString book_no) { record(__func__, book_no); }
    void insertArchivedPrescriptionOrder(QString vdfFile) { record(__func__, vdfFile); }
    void insertAdditionalPrescriptionOrder(QJsonObject pageInfoDataFile)
    {
        record(__func__, pageInfoDataFile);
    }
    void insertArchivedBinderAdmissionOrder(QString admissionBookFile)
    {
        record(__func__, admissionBookFile);
    }
    void insertArchivedPrescriptionViewerOrder(QString vdfFile) { record(__func__, vdfFile); }
    void insertArchivedAdmissionViewerOrder(QString admissionBookFile)
    {
        record(__func__, admissionBookFile);
    }
    // As in the facade, the LU list is filtered by the typed text.
    void luSearchEventHandler(QString text)
    {
        record(__func__, text);
        // reset clears this filter itself and sets the LU sort order back, because neither is tied
        // to a property.
        m_luCodeProxyModel->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    }

    // Device actions and settings switches
    void configureDevice_api(QString store, QString facility, QString unit)
    {
        record(__func__, store, facility, unit);
    }
    bool updateDeviceHealth(Priority priority) { return answer<bool>(__func__, priority); }
    bool updateDeviceHealth_api() { return answer<bool>(__func__); }
    void deviceFactoryReset() { record(__func__); }
    void reconfigureDevice() { record(__func__); }
    void eraseAllData() { record(__func__); }
    void initAppStatus() { record(__func__); }
    void updateNetworkStatus() { record(__func__); }
    void changeInternetState(CloudState state, bool forceOnline = false)
    {
        // CloudState is an enum, so toVariant logs it as an int.
        record(__func__, state, forceOnline);
    }
    void onOrderResponseHasError(bool hasError) { record(__func__, hasError); }
    void onAdmissionOrderResponseHasError(bool hasError) { record(__func__, hasError); }
    void changeBatteryHealth(int health, QString status) { record(__func__, health, status); }
    bool updateSoftwareManually() { return answer<bool>(__func__); }
    QString getAppDir() { return answer<QString>(__func__); }
    void restart(RestartTarget target = Application, QString message = QStringLiteral("is restarting..."))
    {
        // A call without arguments logs Application as an int together with the default message.
        record(__func__, target, message);
    }
    void shutdownDevice() { record(__func__); }
    void ensureDiskAvailable() { record(__func__); }
    bool setDefaultPrinter(QString printerName) { return answer<bool>(__func__, printerName); }
    bool printTestPage(QString printerName) { return answer<bool>(__func__, printerName); }
    // This slot taking a bool is a separate overload from the argument-less autoUpdateChanged
    // notify signal. A call to it is logged; emitting the signal is not.
    void autoUpdateChanged(bool enabled) { record(__func__, enabled); }
    void onNewVersionInstalled(QString ver) { record(__func__, ver); }
    void onSSIDUpdated(QJsonArray ssids) { record(__func__, ssids); }
    // Defined in the .cpp file: logs the call, returns the pen mark and sets it again.
    bool click_inherited();
    void onNewVerDownloadStarted(bool success) { record(__func__, success); }
    void setDeviceActiveThenNotifyServer(bool active) { record(__func__, active); }
    void enableWifi(bool enable) { record(__func__, enable); }
    void onPowerButtonPressed(qlonglong elapsed) { record(__func__, elapsed); }
    void changePrintPrescriptionSetting(bool printPrescription) { record(__func__, printPrescription); }
    void changeShowPrintOrderDialog(bool rememberPrescriptionPrintingSetting)
    {
        record(__func__, rememberPrescriptionPrintingSetting);
    }
    void changePrinterEnabled(bool printerEnabled) { record(__func__, printerEnabled); }
    void changeCentralUpdateEnabled(bool enabled) { record(__func__, enabled); }
    void changeCentralPrintEnabled(bool enabled) { record(__func__, enabled); }
    void criticalBatteryReached() { record(__func__); }

    // Order hand-off to the order manager
    void onSyncPrescriptionViewed(QString patientCode, QString pageInfoCode, QString imageSource)
    {
        record(__func__, patientCode, pageInfoCode, imageSource);
    }
    void onUnsyncPrescriptionViewed(QString pageInfoCodeLegacy, QString vdfFile)
    {
        record(__func__, pageInfoCodeLegacy, vdfFile);
    }
    void onSyncBinderForPrescriptionClicked(QString metaData, QString patientCode, QString pageInfoCode,
        QString pageAdress, QString paperTypeCode, QString paperTypeVersionCode)
    {
        record(
            __func__, metaData, patientCode, pageInfoCode, pageAdress, paperTypeCode, paperTypeVersionCode);
    }
    void onUnsyncBinderForPrescriptionClicked(
        QString patientCode, QString pageInfoCodeLegacy, QString vdfFile)
    {
        record(__func__, patientCode, pageInfoCodeLegacy, vdfFile);
    }
    // Only logs here. The relay's onFacadeCall handles this name by clearing writingStarted and
    // emitting blankPrescriptionViewed.
    void onBlankPrescriptionViewed() { record(__func__); }
    void admissionBookNavigate(int currentPageIndex, int newPageIndex, bool forceNotify = false)
    {
        // With a relay attached, three arguments become onAdmissionBookNavigate, and a new page
        // index of 0 selects the first paper pair.
        record(__func__, currentPageIndex, newPageIndex, forceNotify);
    }
    void updateNewPrescriptionMetadata() { record(__func__); }
    // As in the facade, the book's page list grows by empty entries and is emptied on a reset.
    void addNewAdmissionPage(int pagesCount)
    {
        record(__func__, pagesCount);
        QStringList book = m_admissionBook;
        for (int i = 0; i < pagesCount; ++i)
            book.append(QString());
        // Example: a book of two names and pagesCount 3 becomes five entries, the last three
        // empty. A count of zero or less leaves the list equal, so no change signal follows.
        setProperty("admissionBook", book);
    }
    void onAdmissionPageRendered(int pageIndex, QString admissionPageName, bool isRefresh, bool notify)
    {
        record(__func__, pageIndex, admissionPageName, isRefresh, notify);
    }
    void resetAdmissionBook()
    {
        record(__func__);
        // admissionBookChanged fires only if the book was not already empty.
        setProperty("admissionBook", QStringList());
    }
    void prepareCurrentPrescriptionPageForPrint(
        QString paperTypeVersionCode, QString pageAddress, QString pageInfoCodeLegacy, QString background)
    {
        record(__func__, paperTypeVersionCode, pageAddress, pageInfoCodeLegacy, background);
    }
    void storeLastNewAdmission(QString draft, bool forceSend, bool printAdmissionEnabled)
    {
        record(__func__, draft, forceSend, printAdmissionEnabled);
    }
    void storeLastPrescription(bool printPrescriptionEnabled, QJsonArray paperTypeFieldsData,
        QJsonObject patientMetaData, QString pageAddress, QString pageInfoCodeLegacy, QString background)
    {
        record(__func__, printPrescriptionEnabled, paperTypeFieldsData, patientMetaData, pageAddress,
            pageInfoCodeLegacy, background);
    }
    void updateOperatingOrderAllergies(QString patientCode) { record(__func__, patientCode); }
    void onStartRendring() { record(__func__); }
    void toSendPrescriptionOrder(bool printPrescriptionEnabled, QString paperTypeVersionCode,
        QString pageAddress, QString pageInfoCodeLegacy, QString background)
    {
        // The relay takes this five-argument call, looks up paperFieldsData by the version code
        // and emits sendPrescriptionOrder with the facade's patientMetaData.
        record(__func__, printPrescriptionEnabled, paperTypeVersionCode, pageAddress, pageInfoCodeLegacy,
            background);
    }

private:
    template<typename T> static QVariant toVariant(const T &value)
    {
        // Enums become int, the same form recordSignal produces for its listed enum types, so log
        // entries compare alike from either path.
        if constexpr (std::is_enum_v<T>)
            return QVariant(int(value));
        else
            return QVariant::fromValue(value);
    }

    template<typename... Args> void record(const char *name, const Args &...args)
    {
        // The log entry comes first. A callable answer is then run for its side effects and its
        // result dropped; a plain value set for an operation without a result is ignored.
        const QString key = QString::fromLatin1(name);
        const QVariantList arguments { toVariant(args)... };
        appendCall(key, arguments);
        if (m_answers.value(key).isCallable())
            answerValue(key, arguments);
    }

    template<typename R, typename... Args> R answer(const char *name, const Args &...args)
    {
        const QString key = QString::fromLatin1(name);
        const QVariantList arguments { toVariant(args)... };
        appendCall(key, arguments);
        // Unlike record, a plain answer is also used. Without one, value<R> of an invalid QVariant
        // gives false, 0 or an empty string, and fromVariant gives an empty object or array.
        return fromVariant<R>(answerValue(key, arguments));
    }

    template<typename R> static R fromVariant(const QVariant &value)
    {
        // JSON results go through QJsonValue::fromVariant, which turns a map or list into the JSON
        // form. A value of the wrong kind gives an empty object or array.
        if constexpr (std::is_same_v<R, QJsonObject>)
            return QJsonValue::fromVariant(value).toObject();
        else if constexpr (std::is_same_v<R, QJsonArray>)
            return QJsonValue::fromVariant(value).toArray();
        else
            return value.value<R>();
    }

    template<typename T> void recordAndSet(const char *name, const char *property, const T &value)
    {
        // The call is logged before the write, so a handler of the change signal that records
        // something appears after the setter in the log.
        record(name, value);
        setProperty(property, toVariant(value));
    }

    static void filter(QSortFilterProxyModel *proxy, const QString &text)
    {
        // FixedString makes characters such as '.' or '(' in typed text match literally instead of
        // as pattern syntax.
        proxy->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    }

    void appendCall(const QString &name, const QVariantList &args);
    QVariant answerValue(const QString &name, const QVariantList &args);
    void recordSignal(int signalIndex, void **arguments);
    void watchSignals();

    friend class SignalTap;

    // One ordered log of operations and signals, emptied by clearCalls and by reset.
    QList<Call> m_calls;
    // Keyed by the slot's __func__ name, so a name given to setAnswer must match the method
    // exactly. A later setAnswer for the same name replaces the earlier one.
    QHash<QString, QJSValue> m_answers;
    // Property name to its value at construction; reset writes each one back.
    QHash<QByteArray, QVariant> m_startValues;
    // The tap is owned as a child of this object; this pointer is only kept, never used to delete
    // it.
    QObject *m_signalTap = nullptr;
    // Starts true, so click_inherited returns true until a TabletPress arrives through
    // preserve_event.
    bool m_penClickTaken = true;

    QJsonObject m_patientInfoObj;
    QJsonArray m_patientOrders;
    // Both unit filters start as this text. reset restores the properties and then hands these
    // same values to the unit proxies.
    QString m_filteredResidentUnit = QStringLiteral("All Units");
    QString m_filteredBinderUnit = QStringLiteral("All Units");
    QString m_filteredItem = QStringLiteral("All Items");
    QJsonObject m_patientMetaData;
    QStringList m_admissionBook;
    bool m_luDescendSorting = false;
    QJsonArray m_availableSSIDs;
    QString m_facilityBlankPaperVersionCode;
    QString m_binderFromDate;
    QString m_binderToDate;
    QJsonObject m_paperFieldsData;
    QStringList m_stores;
    QStringList m_facilities;
    QStringList m_units;
    QStringList m_users;
    QString m_cloudIcon;
    QJsonObject m_operatingWiFi;
    QString m_batteryIcon;
    int m_batteryPercentage = 100;
    bool m_batteryCharging = false;
    QString m_softwareVersion = QStringLiteral("1.0.198 MVP");
    QJsonObject m_newSoftwareVersion { { QStringLiteral("version"),
        QStringLiteral("Software is up to date") } };
    QString m_machineNo;
    bool m_writingStarted = false;
    QString m_blankPaperPath;
    QString m_admissionPaper1;
    QString m_admissionPaper2;
    bool m_screenLocked = false;
    bool m_configScreensVisible = false;
    bool m_screenDoubleLock = false;
    int m_unlockAttempts = 0;
    int m_unlockWaitSeconds = 0;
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
    QJsonObject m_profileInfo;
    QStringList m_instructionData;
    QJsonArray m_rxInstructionData;
    QJsonArray m_userGuide;
    QStringList m_availablePrintersNames;
    QJsonArray m_availablePrinters;
    QJsonObject m_defaultPrinterObj;
    QString m_lastSyncDate;
    QString m_newAdmissionDraft;
    QString m_residentsCount;
    QString m_todayOrders;
    QString m_lastPrescription;
    QString m_lastNewAdmission;
    QString m_pendingOrdersCount = QStringLiteral("00");
    int m_pendingPrescriptionCount = 0;
    int m_pendingAdmissionCount = 0;
    QString m_lastInternetDown;
    QJsonObject m_storageInfo;
    QString m_broadcastMsg;
    QString m_dashboardInfoTitle;
    QString m_dashboardInfoMsg;
    QJsonObject m_accessRoles;
    int m_deviceSleeping = -1;
    int m_autoUpdate = 1;
    bool m_newVersionReady = false;
    QJsonArray m_orderTransactionHistory;
    // These lists start with one entry rather than empty, and reset brings that entry back.
    QStringList m_allergyList { QStringLiteral("N/A") };
    QJsonArray m_pendingPrintOrders;
    QStringList m_operatingOrderAllergies { QStringLiteral("N/A") };
    double m_updateProgress = 0.0;

    // Created in the constructor as children and never replaced, which matches their CONSTANT
    // properties; only their rows and filters change.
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
};
