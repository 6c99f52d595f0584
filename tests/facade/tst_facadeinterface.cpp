// The facade as the pages see it: every property with its type and change signal, the rule by
// which each notifies, and every signal and operation the pages may call, checked against the
// meta-object.
#include "facadefixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

namespace {

// One expected property: its name and the type name the meta-object must report, compared byte for
// byte with QMetaProperty::typeName, so pointer types keep their trailing star.
struct PropertyRow
{
    const char *name;
    // A trailing '*' here marks the property as a model object; isModel keys every
    // model-versus-value decision on that character alone.
    const char *type;
};

// The pages' property list: name and type, in the order the pages list them.
const PropertyRow kProperties[] = {
    { "patientInfoObj", "QJsonObject" },
    { "patientOrders", "QJsonArray" },
    { "filteredResidentUnit", "QString" },
    { "filteredBinderUnit", "QString" },
    { "filteredItem", "QString" },
    { "patientMetaData", "QJsonObject" },
    { "admissionBook", "QStringList" },
    { "luDescendSorting", "bool" },
    { "availableSSIDs", "QJsonArray" },
    { "facilityBlankPaperVersionCode", "QString" },
    { "binderFromDate", "QString" },
    { "binderToDate", "QString" },
    { "paperFieldsData", "QJsonObject" },
    { "stores", "QStringList" },
    { "facilities", "QStringList" },
    { "units", "QStringList" },
    { "users", "QStringList" },
    { "cloudIcon", "QString" },
    { "operatingWiFi", "QJsonObject" },
    { "batteryIcon", "QString" },
    { "batteryPercentage", "int" },
    { "batteryCharging", "bool" },
    { "softwareVersion", "QString" },
    { "newSoftwareVersion", "QJsonObject" },
    { "machineNo", "QString" },
    { "writingStarted", "bool" },
    { "blankPaperPath", "QString" },
    { "admissionPaper1", "QString" },
    { "admissionPaper2", "QString" },
    { "screenLocked", "bool" },
    { "configScreensVisible", "bool" },
    { "screenDoubleLock", "bool" },
    { "unlockAttempts", "int" },
    { "supportMessage", "QString" },
    { "unlockWaitSeconds", "int" },
    { "wifiEnabled", "bool" },
    { "flightMode", "bool" },
    { "toggleText", "QString" },
    { "currentDateTime", "QJsonObject" },
    { "userIsDoctor", "bool" },
    { "showPrintOrderDialog", "int" },
    { "printerEnabled", "int" },
    { "centralUpdateEnabled", "int" },
    { "centralPrintEnabled", "int" },
    { "printPrescription", "int" },
    { "profileInfo", "QJsonObject" },
    { "instructionData", "QStringList" },
    { "rxInstructionData", "QJsonArray" },
    { "userGuide", "QJsonArray" },
    { "availablePrintersNames", "QStringList" },
    { "availablePrinters", "QJsonArray" },
    { "defaultPrinterObj", "QJsonObject" },
    { "lastSyncDate", "QString" },
    { "newAdmissionDraft", "QString" },
    { "residentsCount", "QString" },
    { "todayOrders", "QString" },
    { "lastPrescription", "QString" },
    { "lastNewAdmission", "QString" },
    { "pendingOrdersCount", "QString" },
    { "pendingPrescriptionCount", "int" },
    { "pendingAdmissionCount", "int" },
    { "lastInternetDown", "QString" },
    { "storageInfo", "QJsonObject" },
    { "broadcastMsg", "QString" },
    { "dashboardInfoTitle", "QString" },
    { "dashboardInfoMsg", "QString" },
    { "accessRoles", "QJsonObject" },
    { "deviceSleeping", "int" },
    { "autoUpdate", "int" },
    { "newVersionReady", "bool" },
    { "orderTransactionHistory", "QJsonArray" },
    { "allergyList", "QStringList" },
    { "pendingPrintOrders", "QJsonArray" },
    { "operatingOrderAllergies", "QStringList" },
    { "updateProgress", "double" },
    { "residentModel", "ResidentModel*" },
    { "residentsProxyModel", "ResidentSortFilterProxyModel*" },
    { "binderPrescriptionModel", "PrescriptionModel*" },
    { "binderPrescriptionProxyModel", "PrescriptionSortFilterProxyModel*" },
    { "binderAdmissionModel", "AdmissionModel*" },
    { "binderAdmissionProxyModel", "AdmissionSortFilterProxyModel*" },
    { "luCodeModel", "LUModel*" },
    { "luCodeProxyModel", "LUSortFilterProxyModel*" },
    { "binderViewerModel", "ViewerModel*" },
    { "binderViewerProxyModel", "PrescriptionSortFilterProxyModel*" },
};

// The change signals of the first eight carry the new value.
const char *const kValueSignals[]
    = { "patientInfoObjChanged(QJsonObject)", "patientOrdersChanged(QJsonArray)",
          "filteredResidentUnitChanged(QString)", "filteredBinderUnitChanged(QString)",
          "filteredItemChanged(QString)", "patientMetaDataChanged(QJsonObject)",
          "admissionBookChanged(QStringList)", "luDescendSortingChanged(bool)" };

// Every signature here must exist as a public signal. Each overload is looked up separately, so a
// signal listed with six, five and zero arguments needs all three meta-methods.
const char *const kSignals[] = {
    "usersDataReady()",
    "tabletUserChanged()",
    "residentlistReady()",
    "patientDeatilsReady()",
    "allrgyListReady(QStringList)",
    "admissionBookRendered(int)",
    "admissionBookRefreshed()",
    "imageAreaClicked(QPoint,QEvent::Type)",
    "syncPrescriptionViewed(QString,QString,QJsonObject)",
    "unsyncPrescriptionViewed(QString,QString)",
    "blankPrescriptionViewed(QString,QString)",
    "onAdmissionBookNavigate(QString,QString,int,int,bool)",
    "onAddLegacyPagesToAdmissionBook(QString,QString,QString,QString,QString,QJsonArray)",
    "epaper_tablet_event(QPoint,QTabletEvent::Type)",
    "loadingResidentsData()",
    "dataSynced()",
    "timeout()",
    "discardCurrectPrescriptionOrder()",
    "discardPrescriptionOrder(QString)",
    "discardAdmissionOrder(bool)",
    "sendAdmissionBook(QString,bool,bool)",
    "keepCurrentInkPage(int)",
    "renderCurrentPrescriptionPage(QString,bool)",
    "showWritingUtilButtons(bool)",
    "interruptIdle()",
    "connectToSSID(QString,QString,int,int,bool,bool)",
    "disconnectFromSSID(QString)",
    "switchActivityCheckInterval(bool,ActivitySwitcher)",
    "resumeArchivedOrders()",
    "sendIPCMessage(QString)",
    "totalRenderCurrentPrescriptionPage(QJsonArray,QJsonObject,QString,QString,QString)",
    "sleepAllThreads(int)",
    "showNoInternetNotification(bool)",
    "showAdmissionNoInternetNotification(bool)",
    "changePasswordResult(bool,QString)",
    "editProfileInfoResult(bool,QString)",
    "otpSendingSuccess(bool,QString)",
    "otpIsValid(bool,QString)",
    "passResetSuccess(bool,QString)",
    "deviceRestarting(QString)",
    "restartDevSig()",
    "rebootDevice()",
    "turnOffDevice()",
    "apiResponseReceived(bool,bool,QString,int,QString)",
    "criticalBatteryWarnning(bool)",
    "finishPendingTransactionsThenSleep(bool)",
    "forceApiQueueStart()",
    "stopLoadingIndicator()",
    "newVerDownloadStarted(bool)",
    "prepareCurrentAdmissionBookForPrint()",
    "forgetSSID(QString)",
    "prescriptionRendered(bool)",
    "printTestFile(QString,QString)",
    "residentListModelUpdated()",
    "binderAdmissionModelUpdated()",
    "binderPrescriptionModelUpdated()",
    "printPageSuccess(bool,QString)",
    "passwordValidationSuccess(bool,QString)",
    "setLUCodeProxyModel()",
    "internetStateChanged(QString)",
    "notifyLoginWithoutData()",
    "setTimeZoneName(QString)",
    "notifyDeviceReconfigure(ReconfigureTarget)",
    "pendingApiCallsFinished(bool)",
    "startEnablingWifi(bool)",
    "updatePendingOrdersCounter()",
    "removePrinterPage(QString,bool)",
    "printerEnabledUpdated(bool)",
    "powerButtonPressed(qlonglong)",
    "hotReconnectToAvailableSSID()",
    "startRendring()",
    "finishRendring(bool)",
    "renderedImageReady(QString)",
    "viewerRenderedImageReady(QString)",
    "fileDownloaded(QString,QString)",
    "getRemoteCommand()",
    "sendPrescriptionOrder(bool,QJsonArray,QJsonObject,QString,QString,QString)",
    "sendPrescriptionOrder(bool,QJsonArray,QJsonObject,QString,QString)",
    "sendPrescriptionOrder()",
    "addProcessSignal(Priority,APIPROCESS,QString,QString,QString)",
    "addProcessSignal(Priority,APIPROCESS,QString,QString)",
};

// These must be public slots, the operations the pages may invoke. A method reached only through
// Q_INVOKABLE would have the type Method rather than Slot and would fail the kind check. Non-const
// reference parameters such as "QJsonArray&" keep their '&' after normalization.
const char *const kPublicSlots[] = {
    "onForceApiQueueStart()",
    "addProcess(Priority,APIPROCESS,QString,QString,QString)",
    "addProcess(Priority,APIPROCESS,QString,QString)",
    "getFacilities_api(QString)",
    "getFacilitiesList()",
    "getunits_api(QString)",
    "getUnitsList()",
    "getUsers_api(Priority,bool)",
    "getUsers_api(Priority)",
    "getUsers_api()",
    "getLocalPrintUpdate(bool)",
    "parseFacilitiesJsonDocument(QJsonDocument)",
    "parseUnitsJsonDocument(QJsonDocument)",
    "parseLocalPrintServiceJsonDocument(QJsonArray)",
    "parseLUCodeJsonDocument(QJsonDocument)",
    "parseUserGuideJsonDocument(QJsonDocument)",
    "parseUsersJsonDocument(QJsonDocument,Priority)",
    "parseDashboardJsonDocument(QJsonObject)",
    "getFirstKeyValueFromArrayInJsonDoc(QString)",
    "getLUCode()",
    "getUserGuide()",
    "getDashboard(bool)",
    "prepareAuxilaryData()",
    "onDashboardRefreshClicked()",
    "parseSyncJsonDocument(QJsonDocument)",
    "syncUnits()",
    "syncFacilities()",
    "syncResidents(QJsonArray,bool)",
    "syncOrders(QJsonArray,bool)",
    "syncBooks(QJsonArray)",
    "getPaperType_api()",
    "parseFacilityPaperTypeJsonDocument(QJsonDocument)",
    "parseInstructionData(QJsonValue,QString)",
    "loadFacilityPaperTypeFieldsInfo()",
    "getResidentList_api()",
    "getFirstPatientDetails()",
    "prepareResidentList(QString,bool)",
    "parseResidentListDoc(QJsonDocument,QJsonArray&,QString,bool)",
    "totalSyncResidents(int)",
    "getOldResidentList()",
    "onResidentListRefreshClicked()",
    "getResidentsPage(int)",
    "getPatientDetails_api(QString,Priority)",
    "getPatientDetails_api(QString)",
    "getPatientOrderDetails_api(QString,QString,Priority)",
    "getPatientOrderDetails_api(QString,QString)",
    "parseResidentDetailJsonDocument(QJsonDocument,Priority)",
    "parsePatientOrderDetailsJsonDocument(QJsonDocument)",
    "parsePatientNextPrevJsonDocument(QJsonDocument,QString)",
    "getResidentOldData(QString)",
    "loadMorePrescriptions(QString)",
    "onResidentCardRefreshClicked(QString)",
    "getBinderPrescriptionsList_api()",
    "getBinderAdmissionList_api()",
    "getBinderViewerList_api()",
    "prepareBinderPrescription()",
    "parseBinderPrescriptionDoc(QJsonDocument)",
    "prepareBinderAdmission()",
    "parseBinderAdmissionDoc(QJsonDocument)",
    "prepareBinderViewer()",
    "parseBinderViewerDoc(QJsonDocument)",
    "viewerSearch(QString,QString,Priority)",
    "viewerSearch(QString,QString)",
    "binderPrescriptionSearch(Priority)",
    "binderPrescriptionSearch()",
    "addLegacyPagesToAdmissionBook(QJsonArray,QString,bool)",
    "onBinderNewAdmissionRefreshClicked()",
    "binderAdmissionSearch()",
    "binderAdmissionViewMoreOrders()",
    "binderAdmissionSearchCore(int,int)",
    "binderPrescriptionViewMoreOrders()",
    "binderPrescriptionSearchCore(int,int,Priority)",
    "binderPrescriptionSearchCore(int,int)",
    "initAppLocalDirs()",
    "preserve_event(QPoint,QTabletEvent::Type)",
    "setPatientInfoObj(QJsonObject)",
    "setPatientOrders(QJsonArray&)",
    "setPatientMetaData(QJsonObject)",
    "setFilteredResidentUnit(QString)",
    "setFilteredBinderUnit(QString)",
    "setFilteredItem(QString)",
    "setAdmissionBook(QStringList)",
    "setLuDescendSorting(bool)",
    "setResidentSortingCriteria(QString)",
    "setDefaultImgScale()",
    "getEqualWidthText(QString,double,QFont)",
    "patientImagesCount()",
    "getLocalRender()",
    "getValueFromMetaDataJsonObjString(QString)",
    "getBlankPaperPath()",
    "getSettingsvalue(QString)",
    "getCurrentTimeStamp()",
    "timeStamp()",
    "getResidentAge(QString)",
    "getPaperImageUrl(QString)",
    "setDirectToViewerPrescriptionEditor(bool)",
    "convertCrClTextToDisplayFormat(QString,QString,bool)",
    "checkValidUser_api(QString,QString)",
    "getStores_api()",
    "parseUsersJsonDocument_validatePassword(QJsonObject&,QString,QString)",
    "validateCurrentUserPassword(QString)",
    "validateMobileUrl()",
    "changeUser()",
    "appLogout()",
    "appBackFromLoginToConfig()",
    "unlockScreen(QString)",
    "prepareSupportMessage()",
    "allowScreenLock()",
    "checkUserRegisteration(QString)",
    "releaseScreenDoubleLock()",
    "lockScreen()",
    "getLockStatus()",
    "changePassowrd(QString,QString)",
    "updateProfileInfo(QString,QString)",
    "getCurrentUserInfoObject(QString)",
    "updateUserProfilePage()",
    "forgotUserPassword(QString)",
    "checkOTP(QString)",
    "resetPassword(QString)",
    "setAccessLevel(QString)",
    "userValidatedSuccessfully()",
    "masterPinCodeValidate(QString&,QString&,QString)",
    "checkInfoValidity(QString,int)",
    "onDeviceEnteringSleepMode()",
    "parseAdditionalPrescriptionOrders()",
    "parseBinderArchivedPrescriptionOrders()",
    "removeArchivedPrescriptionOrder(QString,QString)",
    "parseBinderAdmissionArchivedOrders()",
    "parseBinderViewerArchivedOrders()",
    "residentsSearchEventHandler(QString)",
    "residentsSortEventHandler(QString,QString)",
    "prescriptionSearchEventHandler(QString)",
    "prescriptionSortEventHandler(QString,QString)",
    "viewerSearchEventHandler(QString)",
    "viewerSortEventHandler(QString,QString)",
    "prescriptionShowDesyncedOnly(bool)",
    "admissionSearchEventHandler(QString)",
    "admissionSortEventHandler(QString,QString)",
    "admissionShowDesyncedOnly(bool)",
    "viewerShowDesyncedOnly(bool)",
    "viewerShowOrdersPreference(QString)",
    "discardTransactionsRelates(QString)",
    "onPrescriptionOrderArchived(QString)",
    "onAdmissionOrderArchived(QString)",
    "insertArchivedPrescriptionOrder(QString)",
    "insertAdditionalPrescriptionOrder(QJsonObject)",
    "insertArchivedBinderAdmissionOrder(QString)",
    "insertArchivedPrescriptionViewerOrder(QString)",
    "insertArchivedAdmissionViewerOrder(QString)",
    "luSearchEventHandler(QString)",
    "configureDevice_api(QString,QString,QString)",
    "updateDeviceHealth(Priority)",
    "updateDeviceHealth_api()",
    "deviceFactoryReset()",
    "reconfigureDevice()",
    "eraseAllData()",
    "initAppStatus()",
    "updateNetworkStatus()",
    "changeInternetState(CloudState,bool)",
    "changeInternetState(CloudState)",
    "onOrderResponseHasError(bool)",
    "onAdmissionOrderResponseHasError(bool)",
    "changeBatteryHealth(int,QString)",
    "updateSoftwareManually()",
    "getAppDir()",
    "restart(RestartTarget,QString)",
    "restart(RestartTarget)",
    "restart()",
    "shutdownDevice()",
    "ensureDiskAvailable()",
    "setDefaultPrinter(QString)",
    "printTestPage(QString)",
    "autoUpdateChanged(bool)",
    "onNewVersionInstalled(QString)",
    "onSSIDUpdated(QJsonArray)",
    "click_inherited()",
    "onNewVerDownloadStarted(bool)",
    "setDeviceActiveThenNotifyServer(bool)",
    "enableWifi(bool)",
    "onPowerButtonPressed(qlonglong)",
    "changePrintPrescriptionSetting(bool)",
    "changeShowPrintOrderDialog(bool)",
    "changePrinterEnabled(bool)",
    "changeCentralUpdateEnabled(bool)",
    "changeCentralPrintEnabled(bool)",
    "criticalBatteryReached()",
    "onSyncPrescriptionViewed(QString,QString,QString)",
    "onUnsyncPrescriptionViewed(QString,QString)",
    "onSyncBinderForPrescriptionClicked(QString,QString,QString,QString,QString,QString)",
    "onUnsyncBinderForPrescriptionClicked(QString,QString,QString)",
    "onBlankPrescriptionViewed()",
    "admissionBookNavigate(int,int,bool)",
    "admissionBookNavigate(int,int)",
    "updateNewPrescriptionMetadata()",
    "addNewAdmissionPage(int)",
    "onAdmissionPageRendered(int,QString,bool,bool)",
    "resetAdmissionBook()",
    "prepareCurrentPrescriptionPageForPrint(QString,QString,QString,QString)",
    "storeLastNewAdmission(QString,bool,bool)",
    "storeLastPrescription(bool,QJsonArray,QJsonObject,QString,QString,QString)",
    "updateOperatingOrderAllergies(QString)",
    "onStartRendring()",
    "toSendPrescriptionOrder(bool,QString,QString,QString,QString)",
};

// These slots must exist but must not be public. The check only rejects Public access, so either
// protected or private passes.
const char *const kHiddenSlots[] = {
    "api_calls_scheduled()",
    "startNextProcess()",
    "processFinished(QNetworkReply*)",
    "onSetLUCodeProxyModel()",
    "check_for_mandatory_data()",
    "onNotifyDeviceReconfigure(ReconfigureTarget)",
    "updateLastInternetDown(QString)",
    "refreshUnlockWait()",
};

// Treats any type name ending in '*' as a model property; for example "LUModel*" is true and
// "QString" is false. Model properties are checked as constant and read-only instead of for
// notification.
bool isModel(const char *type)
{
    return QByteArray(type).endsWith('*');
}

// A value of the property's type that differs from current.
QVariant another(const QVariant &current)
{
    // Each branch yields a value of the same meta-type that cannot compare equal to the input:
    // bools flip, numbers grow, strings and lists gain an "x", and JSON containers gain an entry.
    switch (int(current.userType())) {
    case QMetaType::Bool:
        return !current.toBool();
    case QMetaType::Int:
        return current.toInt() + 1;
    case QMetaType::Double:
        // Adding 0.5 keeps the double exactly representable, so after a write and read-back the
        // exact QCOMPARE in notifyRule still matches.
        return current.toDouble() + 0.5;
    case QMetaType::QString:
        return current.toString() + QStringLiteral("x");
    case QMetaType::QStringList:
        return current.toStringList() << QStringLiteral("x");
    case QMetaType::QJsonObject: {
        QJsonObject object = current.toJsonObject();
        // The key "changed" gets the old size as its value, so an empty object becomes {"changed":
        // 0} and differs from the original by one key.
        object.insert(QStringLiteral("changed"), object.size());
        return object;
    }
    case QMetaType::QJsonArray:
        // The copy gains a trailing 1; an empty array becomes [1].
        return QJsonArray(current.toJsonArray()) << QJsonValue(1);
    default:
        // An invalid QVariant marks a type this helper cannot vary. notifyRule then fails for that
        // property and names the type in its message.
        return QVariant();
    }
}

} // namespace

// One facade is built in initTestCase and shared by every test function, so a test that changes
// state must put it back. startValues depends on notifyRule writing each property back to its
// earlier value.
class TestFacadeInterface : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs these private slots in declaration order, and each *_data slot supplies rows to
    // the function of the same name that follows it.
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void notifyRule_data();
    void notifyRule();
    void signalsAndOperations_data();
    void signalsAndOperations();
    // Declared after notifyRule, so it runs after every property has been written twice and
    // restored. Its expected values hold only because of that restore.
    void startValues();
    void queuedTypesKnownByName_data();
    void queuedTypesKnownByName();
    void settingsReadByPages_data();
    void settingsReadByPages();
    void openingAPageForgetsTheHistory_data();
    void openingAPageForgetsTheHistory();

private:
    // Owns the fixture for the whole run. Resetting it ends the lifetime of everything the fixture
    // built.
    std::unique_ptr<FacadeFixture> m_fixture;
    // The facade returned by the fixture's start(). No test uses it after cleanupTestCase.
    TabletAdapter *m_facade = nullptr;
};

void TestFacadeInterface::initTestCase()
{
    m_fixture = std::make_unique<FacadeFixture>();
    // Called once before any test function, so every row of every test sees the same facade
    // instance.
    m_facade = m_fixture->start();
}

void TestFacadeInterface::cleanupTestCase()
{
    // Runs after the last test function; m_facade is not used past this point.
    m_fixture.reset();
}

// Gives one row per property, tagged with its name. The position is the property's index in
// kProperties, so reordering that list changes which properties are expected to carry their value
// in the signal.
void TestFacadeInterface::properties_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("position");
    int position = 0;
    // The position counts every row, models included, so it always equals the index into
    // kProperties.
    for (const PropertyRow &row : kProperties)
        QTest::newRow(row.name) << QByteArray(row.name) << QByteArray(row.type) << position++;
}

void TestFacadeInterface::properties()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);
    QFETCH(int, position);
    const QMetaObject *meta = m_facade->metaObject();
    // A missing property gives -1. The QVERIFY2 message then names the property instead of failing
    // later on an invalid QMetaProperty.
    const int index = meta->indexOfProperty(name.constData());
    QVERIFY2(index >= 0, name.constData());
    const QMetaProperty property = meta->property(index);
    QCOMPARE(QByteArray(property.typeName()), type);
    // Model properties are objects handed to the pages once: constant, not writable, without a
    // notify signal, and non-null when read.
    if (isModel(type.constData())) {
        QVERIFY(property.isConstant());
        QVERIFY(!property.isWritable());
        QVERIFY(!property.hasNotifySignal());
        QVERIFY(property.read(m_facade).value<QObject *>());
        return;
    }
    QVERIFY(property.isWritable());
    QVERIFY(property.hasNotifySignal());
    // The first eight rows take their signature from kValueSignals at the same index; for example
    // position 0 expects "patientInfoObjChanged(QJsonObject)". Every later value property expects
    // a parameterless "<name>Changed()", so position 8 expects "availableSSIDsChanged()".
    const QByteArray expected = position < 8 ? QByteArray(kValueSignals[position]) : name + "Changed()";
    QCOMPARE(property.notifySignal().methodSignature(), expected);
}

// Leaves out model properties, since they have no setter or signal, but still advances the
// position so it stays equal to the kProperties index used by properties().
void TestFacadeInterface::notifyRule_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("position");
    int position = 0;
    for (const PropertyRow &row : kProperties) {
        if (!isModel(row.type))
            QTest::newRow(row.name) << QByteArray(row.name) << QByteArray(row.type) << position;
        ++position;
    }
}

// Writes the current value, then a new value, then the new value again, counting notify signals
// after each step, and finally restores the original.
void TestFacadeInterface::notifyRule()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);
    QFETCH(int, position);
    Q_UNUSED(type)
    const QMetaProperty property
        = m_facade->metaObject()->property(m_facade->metaObject()->indexOfProperty(name.constData()));
    // Read before the spy is attached, so the read cannot add to the count.
    const QVariant before = property.read(m_facade);
    const QVariant changed = another(before);
    QVERIFY2(changed.isValid(), type.constData());
    // Spies through the QMetaMethod overload, so the signal under test is whatever the property's
    // NOTIFY declares, including the value-carrying ones.
    QSignalSpy spy(m_facade, property.notifySignal());
    // A write of the same value never notifies.
    QVERIFY(property.write(m_facade, before));
    // luDescendSorting is the one property expected to emit even when the value it receives is
    // unchanged.
    QCOMPARE(spy.count(), name == "luDescendSorting" ? 1 : 0);
    // Cleared so the next count reflects only the write of the new value.
    spy.clear();
    QVERIFY(property.write(m_facade, changed));
    // Read-back checks that the setter stored the value. For the first eight this is the only
    // proof the write took effect, because they do not notify.
    QCOMPARE(property.read(m_facade), changed);
    if (position < 8) {
        // The setters of the first eight neither compare nor notify; the sorting always notifies.
        QCOMPARE(spy.count(), name == "luDescendSorting" ? 1 : 0);
    } else {
        // Properties past the first eight notify exactly once on a real change and not at all when
        // the same value is written again, so their setters must compare old and new.
        QCOMPARE(spy.count(), 1);
        spy.clear();
        QVERIFY(property.write(m_facade, changed));
        QCOMPARE(spy.count(), 0);
    }
    // Restores the start value for later tests; for the first eight this emits nothing except
    // luDescendSorting.
    QVERIFY(property.write(m_facade, before));
}

// Signatures are normalized here because indexOfMethod only finds normalized forms. Kind and
// access are stored as ints, and -1 means "anything but public".
void TestFacadeInterface::signalsAndOperations_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("access");
    // Row tags are the raw strings, so a failing row is reported with its signature as written in
    // the list.
    for (const char *s : kSignals)
        QTest::newRow(s) << QMetaObject::normalizedSignature(s) << int(QMetaMethod::Signal)
                         << int(QMetaMethod::Public);
    for (const char *s : kPublicSlots)
        QTest::newRow(s) << QMetaObject::normalizedSignature(s) << int(QMetaMethod::Slot)
                         << int(QMetaMethod::Public);
    for (const char *s : kHiddenSlots) {
        // Not callable from the pages.
        QTest::newRow(s) << QMetaObject::normalizedSignature(s) << int(QMetaMethod::Slot) << -1;
    }
}

void TestFacadeInterface::signalsAndOperations()
{
    QFETCH(QByteArray, signature);
    QFETCH(int, kind);
    QFETCH(int, access);
    // A method that does not exist gives -1. The QVERIFY2 message reports the signature rather
    // than failing on an invalid QMetaMethod.
    const int index = m_facade->metaObject()->indexOfMethod(signature.constData());
    QVERIFY2(index >= 0, signature.constData());
    const QMetaMethod method = m_facade->metaObject()->method(index);
    // A signal listed as a slot, or the reverse, fails here even when the name and arguments
    // match.
    QCOMPARE(int(method.methodType()), kind);
    // Hidden slots only need to be non-public; public rows must match exactly.
    if (access < 0)
        QVERIFY(method.access() != QMetaMethod::Public);
    else
        QCOMPARE(int(method.access()), access);
}

// The values that travel through queued connections to the back end's thread are known to
// the meta-type system by these names once the facade is built.
void TestFacadeInterface::queuedTypesKnownByName_data()
{
    // The name used to look the type up. For an alias it differs from the canonical name expected
    // in typeName.
    QTest::addColumn<QString>("name");
    // The type the name stands for, where it is another name of a Qt type.
    QTest::addColumn<QString>("typeName");
    // QTabletEvent::Type is expected to resolve to QEvent::Type's entry, so typeName reports
    // "QEvent::Type".
    QTest::newRow("tablet event type") << "QTabletEvent::Type"
                                       << "QEvent::Type";
    QTest::newRow("cloud state") << "CloudState"
                                 << "CloudState";
    QTest::newRow("model indexes") << "QList<QPersistentModelIndex>"
                                   << "QList<QPersistentModelIndex>";
    QTest::newRow("layout hint") << "QAbstractItemModel::LayoutChangeHint"
                                 << "QAbstractItemModel::LayoutChangeHint";
    QTest::newRow("restart target") << "RestartTarget"
                                    << "RestartTarget";
    // AccessPermission is expected to be another name for QString, so the lookup lands on
    // QString's id.
    QTest::newRow("access permission") << "AccessPermission"
                                       << "QString";
    QTest::newRow("priority") << "Priority"
                              << "Priority";
    QTest::newRow("process") << "APIPROCESS"
                             << "APIPROCESS";
    QTest::newRow("activity switch") << "ActivitySwitcher"
                                     << "ActivitySwitcher";
}

void TestFacadeInterface::queuedTypesKnownByName()
{
    QFETCH(QString, name);
    QFETCH(QString, typeName);
    // QMetaType::type accepts any registered name, aliases included, and returns UnknownType when
    // the name is not registered. That is the failure reported with the looked-up name.
    const int type = QMetaType::type(name.toLatin1().constData());
    QVERIFY2(type != QMetaType::UnknownType, qPrintable(name));
    // QMetaType::typeName returns the name the id was registered under, so an alias yields its
    // target's name and a type registered under its own name yields itself.
    QCOMPARE(QString::fromLatin1(QMetaType::typeName(type)), typeName);
}

void TestFacadeInterface::startValues()
{
    // The start values of the pages' list, where construction leaves them alone.
    QCOMPARE(m_facade->property("filteredResidentUnit").toString(), QStringLiteral("All Units"));
    // The filter properties start on their catch-all entries; these are the values notifyRule
    // wrote over and then restored.
    QCOMPARE(m_facade->property("filteredBinderUnit").toString(), QStringLiteral("All Units"));
    QCOMPARE(m_facade->property("filteredItem").toString(), QStringLiteral("All Items"));
    QCOMPARE(m_facade->property("batteryPercentage").toInt(), 100);
    QCOMPARE(m_facade->property("wifiEnabled").toBool(), true);
    QCOMPARE(m_facade->property("toggleText").toString(), QStringLiteral("000.000.000.000"));
    QCOMPARE(m_facade->property("pendingOrdersCount").toString(), QStringLiteral("00"));
    // deviceSleeping starts at -1, distinct from any value its setter is given elsewhere in this
    // file.
    QCOMPARE(m_facade->property("deviceSleeping").toInt(), -1);
    // Both allergy lists start as a one-element list rather than empty, so the pages always have
    // an entry to show.
    QCOMPARE(m_facade->property("allergyList").toStringList(), QStringList { QStringLiteral("N/A") });
    QCOMPARE(
        m_facade->property("operatingOrderAllergies").toStringList(), QStringList { QStringLiteral("N/A") });
    QCOMPARE(m_facade->property("softwareVersion").toString(), QStringLiteral("1.0.198 MVP"));
    QCOMPARE(m_facade->property("newSoftwareVersion").toJsonObject(),
        (QJsonObject { { QStringLiteral("version"), QStringLiteral("Software is up to date") } }));
    QCOMPARE(m_facade->property("cloudIcon").toString(),
        QStringLiteral("qrc:/Resources/icons/cloud_deactive.png"));
    // Only the icon key of these JSON objects is pinned; other keys may vary with the machine the
    // test runs on.
    QCOMPARE(m_facade->property("operatingWiFi").toJsonObject().value(QStringLiteral("icon")).toString(),
        QStringLiteral("qrc:/Resources/icons/no_wifi.png"));
    QCOMPARE(m_facade->property("storageInfo").toJsonObject().value(QStringLiteral("icon")).toString(),
        QStringLiteral("qrc:/Resources/icons/10_.png"));
    QCOMPARE(
        m_facade->property("currentDateTime").toJsonObject().value(QStringLiteral("choppedTime")).toString(),
        QStringLiteral("00:00"));
    // Five int flags start at 1, while showPrintOrderDialog starts at 0. They are compared as ints
    // because the properties are declared int, not bool.
    for (const char *on : { "printerEnabled", "centralUpdateEnabled", "centralPrintEnabled",
             "printPrescription", "autoUpdate" })
        QCOMPARE(m_facade->property(on).toInt(), 1);
    QCOMPARE(m_facade->property("showPrintOrderDialog").toInt(), 0);
}

// The key is stored as int and cast back to SettingsKeys in the test. readable says whether the
// pages should get the stored value or an empty string.
void TestFacadeInterface::settingsReadByPages_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("readable");
    QTest::newRow("machine number") << int(MACHINE_NO) << true;
    QTest::newRow("store name") << int(STORE_NAME) << true;
    QTest::newRow("facility name") << int(FACILITY_NAME) << true;
    QTest::newRow("unit name") << int(UNIT_NAME) << true;
    QTest::newRow("user name") << int(USER_NAME) << true;
    QTest::newRow("logout flag") << int(LOGOUT) << true;
    QTest::newRow("switch user flag") << int(SWITCH_USER) << true;
    // Rows marked false must come back empty even when a value is stored, so such settings never
    // reach the pages.
    QTest::newRow("developer password") << int(ROOT_PASS) << false;
    QTest::newRow("device identity") << int(UUID_CODE) << false;
    QTest::newRow("server address") << int(MOBILE_URL) << false;
}

// The pages read a few display settings by name; no other setting ever reaches them.
void TestFacadeInterface::settingsReadByPages()
{
    QFETCH(int, key);
    QFETCH(bool, readable);
    const SettingsKeys settingsKey = SettingsKeys(key);
    // The setting's name comes from SETTINGS_KEYS_TO_STR, the same string the pages pass to
    // getSettingsvalue.
    const QString name = SETTINGS_KEYS_TO_STR.value(settingsKey);
    const QString before = FacadeFixture::setting(settingsKey);
    // Stores a value unique to the key, for example "value-3" for key 3, so a matching answer can
    // only come from this setting.
    FacadeFixture::setSetting(settingsKey, QStringLiteral("value-%1").arg(key));
    const QString answer = m_facade->getSettingsvalue(name);
    // Restored before the comparison, because a failing QCOMPARE returns from the function and
    // would otherwise leave the setting changed for later tests.
    FacadeFixture::setSetting(settingsKey, before);
    QCOMPARE(answer, readable ? QStringLiteral("value-%1").arg(key) : QString());
}

void TestFacadeInterface::openingAPageForgetsTheHistory_data()
{
    // true opens a blank page, false opens an archived page by path.
    QTest::addColumn<bool>("blank");
    QTest::newRow("new page") << true;
    QTest::newRow("archived page") << false;
}

// A history belongs to the page whose details brought it; opening any page drops the one before.
void TestFacadeInterface::openingAPageForgetsTheHistory()
{
    QFETCH(bool, blank);
    QJsonArray history;
    // Seeds one entry through setProperty, so the write goes through the property's setter just as
    // a page's write would.
    history.append(QJsonObject { { QStringLiteral("username"), QStringLiteral("Ann") } });
    m_facade->setProperty("orderTransactionHistory", history);
    // Attached after seeding, so the emit caused by the seed write is not counted and only the
    // clearing is.
    QSignalSpy changed(m_facade, SIGNAL(orderTransactionHistoryChanged()));
    if (blank)
        m_facade->onBlankPrescriptionViewed();
    else
        m_facade->onUnsyncPrescriptionViewed(QString(), QStringLiteral("/nowhere/A.sbin"));
    QCOMPARE(m_facade->property("orderTransactionHistory").toJsonArray(), QJsonArray());
    // Exactly one change notification is expected for the clearing, whichever kind of page was
    // opened.
    QCOMPARE(changed.size(), 1);
}

// Creates the application object and runs the test functions in declaration order. The moc include
// follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFacadeInterface)
#include "tst_facadeinterface.moc"
