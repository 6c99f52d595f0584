/*
 * The facade between the tablet's pages and the engine: it owns the list models and their
 * sort-filter proxies, the helpers for residents, binders, login and screen lock, and the switches
 * the pages show. Most page calls either answer at once from the cache folder or queue an API
 * process through addProcess; the replies come back through the parse and prepare methods, which
 * fill the models, the opened resident's fields and currentPatientCode's orders, then emit the
 * change signals. Settings and statistics go through the global settings and statistics objects,
 * stored explicitly with storeSettings. The constructor's order matters: paths, then statistics,
 * then the device settings, then the lock records, then the statistics that carry their count.
 */
#include "tabletadapter.h"

#include "admissionmodel.h"
#include "admissionsortfilterproxymodel.h"
#include "archiveindex.h"
#include "assignandnotify.h"
#include "binderlists.h"
#include "datafiles.h"
#include "deviceactions.h"
#include "devicereset.h"
#include "epaperstats.h"
#include "filemanager.h"
#include "inkrenderer.h"
#include "logingate.h"
#include "lumodel.h"
#include "lusortfilterproxymodel.h"
#include "pageopen.h"
#include "pagesettings.h"
#include "pagetext.h"
#include "platformpaths.h"
#include "prescriptionmodel.h"
#include "prescriptionsortfilterproxymodel.h"
#include "processcontrol.h"
#include "residentdetails.h"
#include "residentlist.h"
#include "residentmodel.h"
#include "residentorders.h"
#include "residentrecords.h"
#include "residentsortfilterproxymodel.h"
#include "restartnotifier.h"
#include "rmbackend.h"
#include "rmusersettings.h"
#include "safefilename.h"
#include "screenlock.h"
#include "startupsettings.h"
#include "transactionmanager.h"
#include "viewermodel.h"
#include "wiring.h"

// The wiring template is instantiated in another translation unit; this declaration keeps this
// file from instantiating it again.
extern template void wireFacade<TabletAdapter, TransactionManager, RMBackEnd, RemoteCommandManager,
    AsyncDownloader, RMUserSettings>(TabletAdapter &, TransactionManager &, RMBackEnd &,
    RemoteCommandManager &, AsyncDownloader &, QNetworkAccessManager &, RMUserSettings &);

#include <QAbstractItemModel>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPersistentModelIndex>
#include <QRegExp>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

// Starts null; this file does not assign it.
TabletAdapter *tablet_adapter = nullptr;

namespace {

// The texts sent with deviceRestarting; an application restart also hands its text to the restart
// notifier.
const QString kRestartingMessage = QStringLiteral("is restarting...");
const QString kLoggingOutMessage = QStringLiteral("is Logging you out...");
const QString kPoweredOffMessage = QStringLiteral("Is powered off, press on power button to start");

// The stored form of every on/off switch; storedInt reads it back, so "1" is on and "0" is off.
QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A stored switch or number: text that is not a number reads as 0.
int storedInt(const QString &text)
{
    return text.toInt();
}

// Both must hold: the text parses in strict mode and is not empty.
bool validUrl(const QString &text)
{
    return QUrl(text, QUrl::StrictMode).isValid() && !text.isEmpty();
}

} // namespace

// ---- Construction and destruction ----------------------------------------------------------

TabletAdapter::TabletAdapter(
    QObject *parent, TransactionManager *orders, ProcessControl *processControl, const LoginClock *loginClock)
    : CloudApiEngine(parent)
    , m_residentModel(new ResidentModel(this))
    , m_residentsProxyModel(new ResidentSortFilterProxyModel(this))
    , m_binderPrescriptionModel(new PrescriptionModel(this))
    , m_binderPrescriptionProxyModel(new PrescriptionSortFilterProxyModel(this))
    , m_binderAdmissionModel(new AdmissionModel(this))
    , m_binderAdmissionProxyModel(new AdmissionSortFilterProxyModel(this))
    , m_luCodeModel(new LUModel(this))
    , m_luCodeProxyModel(new LUSortFilterProxyModel(this))
    , m_binderViewerModel(new ViewerModel(this))
    , m_binderViewerProxyModel(new PrescriptionSortFilterProxyModel(this))
    , m_appFontMetrics(prepareAppFontMetrices())
    , m_localDirsReady(initAppLocalDirs())
    , m_remoteCommandManager(dataDirectory(), nullptr)
    , m_orders(orders)
    , m_processControl(processControl)
    , m_session(cacheFolder(), masterDataFile())
{
    // The version text goes to the log at each construction, before any file is touched.
    qDebug().noquote() << QStringLiteral("TabletAdapter::TabletAdapter ") + kAppVersion;
    // m_statsFilePath was set by initAppLocalDirs from the initializer list (m_localDirsReady), so
    // the statistics object opens the right file here.
    epaper_stats = new EPaperStats(m_statsFilePath, QSettings::IniFormat);

    // Registered so these types can travel through queued connections between threads;
    // QEvent::Type is registered under the name the tablet event signals use.
    qRegisterMetaType<QEvent::Type>("QTabletEvent::Type");
    qRegisterMetaType<CloudState>("CloudState");
    qRegisterMetaType<QList<QPersistentModelIndex>>("QList<QPersistentModelIndex>");
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>("QAbstractItemModel::LayoutChangeHint");
    qRegisterMetaType<RestartTarget>("RestartTarget");
    qRegisterMetaType<AccessPermission>("AccessPermission");
    qRegisterMetaType<Priority>("Priority");
    qRegisterMetaType<APIPROCESS>("APIPROCESS");
    qRegisterMetaType<ActivitySwitcher>("ActivitySwitcher");

    // Taken before fillDeviceSettings, which returns at once while the settings object is null.
    epaper_settings = RMUserSettings::instance();
    // A new device gets its identity here; the failure records below are encrypted under the
    // device key it makes, the one every later start reads them with.
    StartupSettings::fillDeviceSettings(StartupSettings::osSettingsFile());
    // Failed unlock attempts outlive a restart, so restarting cannot lift a lock-out: the lock
    // page's record counts them where a full or read-only statistics folder cannot lose them; the
    // statistic is read only when there is no such record, and its count then goes into the
    // record with this start.
    // The two records are written side by side: the start waits for both together, once.
    const QString runtimeDir = PlatformPaths::runtimeDir();
    // One deadline for both failure records: each constructor starts its write with a shared wait,
    // and both finishStart calls wait against the same deadline, so the start waits at most
    // kStartRecordWaitMs in all, not once per record.
    const QDeadlineTimer recordsWritten(LoginThrottle::kStartRecordWaitMs);
    m_loginGate = std::make_unique<LoginGate>(
        m_session, dataDirectory(), runtimeDir, loginClock, LoginThrottle::StartWait::Shared);
    m_screenLock = std::make_unique<ScreenLock>(m_session, dataDirectory(), runtimeDir, loginClock,
        LoginThrottle::StartWait::Shared, StartupSettings::storedUnlockAttempts());
    m_loginGate->finishStart(recordsWritten);
    m_screenLock->finishStart(recordsWritten);
    // A negative count means the record could not be read: then the statistic decides. Example: a
    // record of 2 gives 2; no record with a statistic of 4 gives 4.
    const int counted = m_screenLock->failures();
    storeUnlockAttempts(counted >= 0 ? counted : StartupSettings::storedUnlockAttempts());
    // Written only after the count is settled, so LOGIN_ATTEMPTS in the fresh statistics holds the
    // restored count.
    StartupSettings::writeStatistics(unlockAttempts());
    // The lock page shows the restored count's text from the start; beyond three attempts it
    // stays the lock-down text.
    m_supportMessage = m_session.supportMessage(qMin(unlockAttempts(), 3), QString());
    // A wait earned before the restart goes on.
    m_unlockWaitTimer.setInterval(1000);
    connect(&m_unlockWaitTimer, &QTimer::timeout, this, &TabletAdapter::refreshUnlockWait);
    // The first refresh starts the timer when a wait is still running from before the restart.
    refreshUnlockWait();

    // An order manager may be injected; otherwise the shared instance is used, and either one
    // receives the data folder's writes.
    if (!m_orders)
        m_orders = TransactionManager::instance();
    // A page opened new has its files made by the data folder's writes: the stop before a removal
    // (stopWritersBeforeRemoval) keeps them off the folder with the rest.
    m_orders->useDataWrites(cacheFolder().writes());
    // Made without a parent; the destructor deletes it after the pool's tasks are done.
    m_backEnd = new RMBackEnd(nullptr);
    // Without an injected process control, the facade owns one whose reboot and power-off only
    // emit the facade's signals.
    if (!m_processControl) {
        m_ownProcessControl = std::make_unique<ApplicationProcessControl>(
            [this] { emit rebootDevice(); }, [this] { emit turnOffDevice(); });
        m_processControl = m_ownProcessControl.get();
    }
    // Every helper queues its API calls through this one callable, which forwards to addProcess
    // with the same five arguments and returns its result.
    const QueueCall queue
        = [this](Priority priority, APIPROCESS process, const QString &arg1, const QString &arg2,
              const QString &arg3) { return addProcess(priority, process, arg1, arg2, arg3); };
    m_residentDetails = std::make_unique<ResidentDetails>(cacheFolder(), queue, fileDownloader());
    // The resident list asks for a resident's details and announces a changed model only through
    // these callbacks, so it never calls the facade directly.
    m_residentList = std::make_unique<ResidentList>(
        cacheFolder(), m_residentModel, m_residentsProxyModel, queue,
        [this](const QString &code, Priority sync) { return getPatientDetails_api(code, sync); },
        [this] { emit residentListModelUpdated(); });
    m_binders = std::make_unique<BinderLists>(cacheFolder(),
        BinderLists::Models { m_binderPrescriptionModel, m_binderPrescriptionProxyModel,
            m_binderAdmissionModel, m_binderAdmissionProxyModel, m_binderViewerModel },
        queue);
    // The pen watchdog is set up before anything can deliver a pen event.
    initWritingWatchDog();
    setHost(this);
    // The facade's signals are connected to the order manager, the back end, the command manager,
    // the downloader, the network and the settings before the sync processes start and the stored
    // properties are loaded.
    wireFacade(
        *this, *m_orders, *m_backEnd, m_remoteCommandManager, fileDownloader(), network(), *epaper_settings);
    startSyncProcesses();
    // The stored settings become the pages' properties; the switch setters called from there also
    // write their values back and store them.
    loadStartupProperties();
    setDefaultImgScale();
    initAppStatus();
    updateNetworkStatus();
    updateDeviceHealth_api();
    updateUserProfilePage();
    // The false argument is passed through to the local print update at start.
    getLocalPrintUpdate(false);
}

TabletAdapter::~TabletAdapter()
{
    // The ink layer's rendering runs on the engine's pool: none may outlive the facade's members.
    backgroundTasks().waitForAll();
    // Deleted only after the pool is drained, so no task still in flight reaches the back end.
    delete m_backEnd;
    m_backEnd = nullptr;
    qDebug() << "TabletAdapter::~TabletAdapter()";
}

// Called from the initializer list so both file paths are set before the constructor's body opens
// the statistics; it always returns true.
bool TabletAdapter::initAppLocalDirs()
{
    // The data folder is the engine's (PlatformPaths::dataDir()).
    const StartupSettings::AppFiles files = StartupSettings::appFiles(PlatformPaths::applicationDir());
    m_settingsFilePath = files.settingsFile;
    m_statsFilePath = files.statsFile;
    StartupSettings::makeDataFolders(dataDirectory());
    return true;
}

// The font comes from the program's resources; when it cannot be loaded the family list is empty
// and the application's current font is used instead. getEqualWidthText measures with this font.
QFont TabletAdapter::prepareAppFontMetrices()
{
    qInfo() << "TabletAdapter::prepareAppFontMetrices()";
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Rubik-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return QGuiApplication::font();
    return QFont(families.first());
}

// The stored settings become the page properties: the doctor flag from the stored role code, the
// access levels from the stored role group, the counts, the dashboard texts and the switches.
void TabletAdapter::loadStartupProperties()
{
    assignAndNotify(this, m_softwareVersion, kAppVersion, &TabletAdapter::softwareVersionChanged);
    loadOfferedVersion();
    assignAndNotify(
        this, m_userIsDoctor, Session::isDoctor(setting(ROLE_CODE)), &TabletAdapter::userIsDoctorChanged);
    loadStoredCounts();
    assignAndNotify(this, m_lastPrescription, statistic(LAST_PRESCRIPTION_WRITTEN),
        &TabletAdapter::lastPrescriptionChanged);
    assignAndNotify(
        this, m_lastNewAdmission, statistic(LAST_ADMISSION_WRITTEN), &TabletAdapter::lastNewAdmissionChanged);
    loadDashboardTexts();

    setAccessLevel(setting(ROLE_GROUP_CODE));

    loadAutoUpdate();
    assignAndNotify(this, m_showPrintOrderDialog, storedInt(setting(SHOW_PRINT_ORDER_DIALOG)),
        &TabletAdapter::showPrintOrderDialogChanged);

    // Each switch is on for any stored number but 0: "1" turns it on; "" or a non-number reads 0
    // and turns it off. The change setters also store the value again.
    changePrintPrescriptionSetting(storedInt(setting(AUTO_PRINT_ORDER)) != 0);
    changePrinterEnabled(storedInt(setting(PRINTER_ENABLED)) != 0);
    changeCentralUpdateEnabled(storedInt(setting(CENTRAL_UPDATE)) != 0);
    changeCentralPrintEnabled(storedInt(setting(CENTRAL_PRINT)) != 0);
}

// ---- The pen --------------------------------------------------------------------------------

void TabletAdapter::initWritingWatchDog()
{
    // After the pen lifts, a quiet spell of kWritingWatchDogMs brings the writing buttons back;
    // the handler stops the timer so it fires once per lift.
    m_writingWatchDogTimer.setInterval(kWritingWatchDogMs);
    connect(&m_writingWatchDogTimer, &QTimer::timeout, [this] {
        emit showWritingUtilButtons(true);
        m_writingWatchDogTimer.stop();
    });
}

// Stopping the watchdog here keeps a timer started by an earlier lift from showing the buttons in
// the middle of a stroke.
void TabletAdapter::penDown()
{
    emit showWritingUtilButtons(false);
    emit interruptIdle();
    m_writingWatchDogTimer.stop();
    assignAndNotify(this, m_writingStarted, true, &TabletAdapter::writingStartedChanged);
}

void TabletAdapter::preserve_event(QPoint, QTabletEvent::Type eventType)
{
    if (eventType == QEvent::TabletPress) {
        // A press makes the next click_inherited call return false once, so one pen press is taken
        // by one click.
        m_penClickTaken = false;
        penDown();
    } else if (eventType == QEvent::TabletRelease) {
        // start with an interval restarts a running timer, so only the last lift counts.
        m_writingWatchDogTimer.start(kWritingWatchDogMs);
    }
}

void TabletAdapter::watchPen(QEvent::Type type)
{
    // A move counts as writing too, so a stroke that goes on keeps the buttons hidden.
    if (type == QEvent::TabletPress || type == QEvent::TabletMove)
        penDown();
    else if (type == QEvent::TabletRelease)
        m_writingWatchDogTimer.start(kWritingWatchDogMs);
}

bool TabletAdapter::click_inherited()
{
    // Returns whether the click was already taken and marks it taken: the first call after a press
    // gives false, every later call gives true until the next press.
    const bool taken = m_penClickTaken;
    m_penClickTaken = true;
    return taken;
}

// ---- Property setters, formatting and look-ups --------------------------------------------

void TabletAdapter::setPatientInfoObj(QJsonObject patient)
{
    m_patientInfoObj = patient;
}

void TabletAdapter::setPatientOrders(QJsonArray &list)
{
    m_patientOrders = list;
}

void TabletAdapter::setPatientMetaData(QJsonObject obj)
{
    m_patientMetaData = obj;
}

void TabletAdapter::setFilteredResidentUnit(QString unit)
{
    m_filteredResidentUnit = unit;
}

void TabletAdapter::setFilteredBinderUnit(QString unit)
{
    m_filteredBinderUnit = unit;
}

void TabletAdapter::setFilteredItem(QString item)
{
    m_filteredItem = item;
}

void TabletAdapter::setAdmissionBook(QStringList book)
{
    m_admissionBook = book;
}

// Emits on every call, also when the order stays the same, and passes the order to the codes
// proxy.
void TabletAdapter::setLuDescendSorting(bool descendSorting)
{
    m_luDescendSorting = descendSorting;
    emit luDescendSortingChanged(descendSorting);
    m_luCodeProxyModel->setSortOrder(descendSorting);
}

void TabletAdapter::setUpdateProgress(const double &value)
{
    assignAndNotify(this, m_updateProgress, value, &TabletAdapter::updateProgressChanged);
}

void TabletAdapter::setCurrentDateTime(const QJsonObject &value)
{
    assignAndNotify(this, m_currentDateTime, value, &TabletAdapter::currentDateTimeChanged);
}

void TabletAdapter::setOperatingWiFi(const QJsonObject &value)
{
    assignAndNotify(this, m_operatingWiFi, value, &TabletAdapter::operatingWiFiChanged);
}

void TabletAdapter::setToggleText(const QString &value)
{
    assignAndNotify(this, m_toggleText, value, &TabletAdapter::toggleTextChanged);
}

void TabletAdapter::setWifiEnabled(const bool &value)
{
    assignAndNotify(this, m_wifiEnabled, value, &TabletAdapter::wifiEnabledChanged);
}

void TabletAdapter::setPendingAdmissionCount(const int &value)
{
    assignAndNotify(this, m_pendingAdmissionCount, value, &TabletAdapter::pendingAdmissionCountChanged);
}

void TabletAdapter::setPendingPrescriptionCount(const int &value)
{
    assignAndNotify(this, m_pendingPrescriptionCount, value, &TabletAdapter::pendingPrescriptionCountChanged);
}

void TabletAdapter::setPendingOrdersCount(const QString &value)
{
    assignAndNotify(this, m_pendingOrdersCount, value, &TabletAdapter::pendingOrdersCountChanged);
}

void TabletAdapter::setPendingPrintOrders(const QJsonArray &value)
{
    assignAndNotify(this, m_pendingPrintOrders, value, &TabletAdapter::pendingPrintOrdersChanged);
}

void TabletAdapter::setCloudIcon(const QString &value)
{
    assignAndNotify(this, m_cloudIcon, value, &TabletAdapter::cloudIconChanged);
}

void TabletAdapter::setBatteryIcon(const QString &value)
{
    assignAndNotify(this, m_batteryIcon, value, &TabletAdapter::batteryIconChanged);
}

void TabletAdapter::setResidentSortingCriteria(QString criteria)
{
    m_residentsProxyModel->setSortOrder(criteria);
}

void TabletAdapter::setDefaultImgScale()
{
    m_orders->setImgDimension(720.0f / 1404.0f, 932.0f / 1872.0f);
}

// The font argument is not used; widths are measured with the application font prepared at
// construction.
QString TabletAdapter::getEqualWidthText(QString text, double colWidth, QFont)
{
    return PageText::equalWidthText(text, colWidth, m_appFontMetrics);
}

int TabletAdapter::patientImagesCount()
{
    return m_patientOrders.size();
}

// Always true: the pages are always rendered locally.
bool TabletAdapter::getLocalRender()
{
    return true;
}

QString TabletAdapter::getValueFromMetaDataJsonObjString(QString jsonKey)
{
    // The metadata is kept as JSON text and parsed on every call; a missing key or a value that is
    // not a string gives empty text.
    if (m_prescriptionMetaData.isEmpty()) {
        qDebug() << "metaData is empty";
        return QString();
    }
    return QJsonDocument::fromJson(m_prescriptionMetaData.toUtf8()).object().value(jsonKey).toString();
}

QString TabletAdapter::getBlankPaperPath()
{
    return DataFiles::paperFolder + blankPaperPath();
}

// The pages read a few display settings by name; passwords, keys, addresses and the device
// identity never reach them.
QString TabletAdapter::getSettingsvalue(QString key)
{
    // A key not on PageSettings' readable list gives empty text and a warning; so does a missing
    // settings object.
    if (!PageSettings::readable(key)) {
        qWarning() << "the pages may not read the setting" << key;
        return QString();
    }
    return epaper_settings ? QString((*epaper_settings)[key]) : QString();
}

QString TabletAdapter::getCurrentTimeStamp()
{
    return getCurrentDateTime(TIME_STAMP_FORMAT);
}

QString TabletAdapter::timeStamp()
{
    return getTimeStamp();
}

QString TabletAdapter::getResidentAge(QString dateOfBirth)
{
    return PageText::residentAge(dateOfBirth);
}

QString TabletAdapter::getPaperImageUrl(QString paperTypeVersionCode)
{
    return PageText::paperImageUrl(dataDirectory() + DataFiles::paperFolder, paperTypeVersionCode);
}

void TabletAdapter::setDirectToViewerPrescriptionEditor(bool value)
{
    m_directToViewerPrescriptionEditor = value;
}

QString TabletAdapter::convertCrClTextToDisplayFormat(QString crcl, QString crclLastDt, bool convertDate)
{
    return PageText::clearanceText(crcl, crclLastDt, convertDate);
}

void TabletAdapter::fillLuCodeModel(const QVector<LuCodeRow> &rows)
{
    QVector<LUModelItem> items;
    items.reserve(rows.size());
    for (const LuCodeRow &row : rows)
        items.append(LUModelItem { row.id, row.code, row.desc });
    m_luCodeModel->clear();
    m_luCodeModel->appendRows(items);
}

void TabletAdapter::onSetLUCodeProxyModel()
{
    m_luCodeProxyModel->setSourceModel(m_luCodeModel);
}

// ---- Users, login and screen lock ------------------------------------------------------------

bool TabletAdapter::checkUserCode() const
{
    // Both are needed: the settings file on disk and a stored user code.
    return QFile::exists(m_settingsFilePath) && !setting(USER_CODE).isEmpty();
}

bool TabletAdapter::validateMobileUrl()
{
    // Only with a valid mobile URL are the stores looked up, through getStores_api.
    if (!validUrl(setting(MOBILE_URL))) {
        qDebug() << "can not find valid mobile url";
        return false;
    }
    getStores_api();
    return true;
}

bool TabletAdapter::checkUserRegisteration(QString fileName)
{
    // A registered device needs the settings file, a valid mobile URL and the store, facility and
    // unit codes; with any one missing the units are not asked for.
    if (!QFile::exists(fileName) || !validUrl(setting(MOBILE_URL)) || setting(STORE_CODE).isEmpty()
        || setting(FACILITY_CODE).isEmpty() || setting(UNIT_CODE).isEmpty())
        return false;
    getUnitsList();
    return true;
}

void TabletAdapter::getStores_api()
{
    qInfo() << "getting stores";
    // Three ways on: an unregistered device queues the stores call; a registered device with a
    // user loads the resident data; one without a user fetches the users and shows the login page.
    if (!checkUserRegisteration(m_settingsFilePath)) {
        addProcess(High, STORES, QString(), QString(), QString());
        // The configuration page comes up at once with the stores known so far; the reply
        // fills its list. Offline the queue may hold the call back for half a minute.
        emit storesChanged();
        return;
    }
    qDebug() << "VARDEON_CONFIG exists";
    if (checkUserCode()) {
        getPaperType_api();
        getResidentList_api();
        getBinderViewerList_api();
        updateUserProfilePage();
        emit residentlistReady();
    } else {
        getUsers_api(MidHigh, false);
        emit tabletUserChanged();
    }
}

bool TabletAdapter::checkValidUser_api(QString userName, QString password)
{
    qInfo() << "checkValidUser_api";
    // The gate refuses a user name with too many failed logins, fails a wrong secret, and
    // otherwise returns the accepted user's record.
    const LoginGate::Outcome outcome = m_loginGate->check(userName, password);
    if (outcome.kind == LoginGate::Outcome::Refused) {
        qInfo() << "login refused, too many failed logins for this user name";
        emit passwordValidationSuccess(false, outcome.message);
        return false;
    }
    if (outcome.kind == LoginGate::Outcome::Failed) {
        emit timeout();
        return false;
    }
    // Offline logins take the user's settings at once; online ones wait for the server's
    // confirmation.
    if (LoginGate::logsInOffline(setting(LOGOUT) == QLatin1String("1"),
            setting(SWITCH_USER) == QLatin1String("1"), lastInternetDown() == INTERNET_CONNECTED_TEXT)) {
        applyLoginSettings(outcome.user);
        qInfo() << "internet is down and we are trying to sync from login page";
        emit notifyLoginWithoutData();
        return true;
    }
    // Kept until the server confirms the user; userValidatedSuccessfully then applies and clears
    // it.
    m_pendingLogin = outcome.user;
    addProcess(High, CHECK_VALID_USER, userName, password, QString());
    return true;
}

void TabletAdapter::applyLoginSettings(const QJsonObject &user)
{
    // The login's settings are written and stored first, then the doctor flag, then the access
    // levels of its role group.
    const LoginGate::Settings login = LoginGate::settingsFor(user);
    writeSettings(login.settings);
    assignAndNotify(this, m_userIsDoctor, login.doctor, &TabletAdapter::userIsDoctorChanged);
    setAccessLevel(login.roleGroup);
}

// An accepted configuration continues as a configured device without a user does at start: the
// login page with the users of the new unit.
void TabletAdapter::deviceConfigured()
{
    emit tabletUserChanged();
}

void TabletAdapter::userValidatedSuccessfully()
{
    // After an offline login nothing is pending, so the settings written then stay as they were.
    if (!m_pendingLogin.isEmpty()) {
        applyLoginSettings(m_pendingLogin);
        m_pendingLogin = QJsonObject();
    }
    setStatistic(LAST_LOGIN_DATE, getCurrentDateTime(TIME_STAMP_FORMAT));
    const LoginGate::Finish finish = LoginGate::finish(
        setting(LOGOUT) == QLatin1String("1"), setting(SWITCH_USER) == QLatin1String("1"));
    // Whether the whole dashboard or a part is asked for depends on whether the login came from a
    // logout or a user switch.
    getDashboard(finish.wholeDashboard);
    getPaperType_api();
    getBinderViewerList_api();
    getResidentList_api();
    updateUserProfilePage();
    // Each erased key is stored on its own, so the file drops the keys one by one.
    for (const SettingsKeys key : finish.erased) {
        epaper_settings->erase(SETTINGS_KEYS_TO_STR.value(key));
        storeSettings();
    }
    // Either the resident list is shown at once or the pages wait for its data.
    if (finish.residentsReady)
        emit residentlistReady();
    else
        emit loadingResidentsData();
}

bool TabletAdapter::parseUsersJsonDocument_validatePassword(
    QJsonObject &userObj, QString userName, QString password)
{
    // On a match the caller's userObj is replaced by the user's record.
    return m_session.checkOwnSecret(userName, password, &userObj);
}

bool TabletAdapter::validateCurrentUserPassword(QString password)
{
    // Checked against the logged-in user, whose name comes from the settings.
    return m_session.checkPassword(setting(USER_NAME), password);
}

QJsonObject TabletAdapter::getCurrentUserInfoObject(QString userName)
{
    return m_session.userRecord(userName);
}

bool TabletAdapter::masterPinCodeValidate(QString &role_group_code, QString &role_code, QString pin)
{
    return m_session.checkMasterPin(pin, &role_group_code, &role_code);
}

bool TabletAdapter::checkInfoValidity(QString qml_text, int input_type)
{
    return Session::checkInfoValidity(qml_text, input_type);
}

void TabletAdapter::setAccessLevel(QString role)
{
    qInfo() << "TabletAdapter::setAccessLevel";
    setAccessRoles(m_session.accessRoles(role));
}

void TabletAdapter::setAccessRoles(const QJsonObject &roles)
{
    assignAndNotify(this, m_accessRoles, roles, &TabletAdapter::accessRolesChanged);
}

void TabletAdapter::updateUserProfilePage()
{
    qInfo() << "updateUserProfilePage";
    const QJsonObject profile = m_session.profile(setting(USER_NAME));
    // A user without a record leaves the profile page as it was.
    if (profile.isEmpty())
        return;
    // The profile page hears of every refresh, also when nothing changed.
    setProfileInfo(profile);
}

// The user code is erased before the restart, so the next start fails checkUserCode and shows the
// login page.
void TabletAdapter::changeUser()
{
    setSetting(SWITCH_USER, QStringLiteral("1"));
    epaper_settings->erase(SETTINGS_KEYS_TO_STR.value(USER_CODE));
    storeSettings();
    restart(Application, kLoggingOutMessage);
}

void TabletAdapter::stopWritersBeforeRemoval(bool wholeDevice)
{
    // A file still to be written would land after the removal and outlive it. What hands others
    // values stops before them: first the data folder's writes (the order manager's new pages'
    // files among them), the order manager's page renders, its downloads and the pool's tasks (a reply's
    // handling there may still set a setting or a statistic, see stopDataWrites); then the two failure
    // records, written only from this thread; last, when the whole device is reset and their files go too,
    // the statistics and the settings.
    stopDataWrites();
    // The renders get at most FileWrites::MaxWaitMs before the failure records are stopped.
    m_orders->stopRenders(QDeadlineTimer(FileWrites::MaxWaitMs));
    m_loginGate->stopWriting();
    m_screenLock->stopWriting();
    if (!wholeDevice)
        return;
    if (epaper_stats)
        epaper_stats->stopWriting();
    epaper_settings->stopWriting();
}

void TabletAdapter::appLogout()
{
    // Only the writers of the data folder and the failure records stop here; the settings and
    // statistics stay in use for the lines below.
    stopWritersBeforeRemoval(false);
    DeviceReset(dataDirectory(), m_settingsFilePath, m_statsFilePath).removeFiles(Reconfigure);
    // The settings are reduced after the files are removed, and the LOGOUT flag is stored last so
    // the next start knows it follows a logout.
    epaper_settings->logoutApp();
    setSetting(LOGOUT, QStringLiteral("1"));
    storeSettings();
    restart(Application, kLoggingOutMessage);
}

void TabletAdapter::appBackFromLoginToConfig()
{
    // The settings go back to the configuration state before the stores are asked for again.
    epaper_settings->appBackFromLoginToConfig();
    getStores_api();
}

void TabletAdapter::setScreenLocked(bool locked)
{
    assignAndNotify(this, m_screenLocked, locked, &TabletAdapter::screenLockedChanged);
}

void TabletAdapter::setScreenDoubleLock(bool locked)
{
    assignAndNotify(this, m_screenDoubleLock, locked, &TabletAdapter::screenDoubleLockChanged);
}

void TabletAdapter::setDeviceSleeping(int state)
{
    assignAndNotify(this, m_deviceSleeping, state, &TabletAdapter::deviceSleepingChanged);
}

void TabletAdapter::unlockScreen(QString pin)
{
    // While a wait earned by failures runs, no PIN of any kind is checked, and the attempt does
    // not count.
    refreshUnlockWait();
    if (m_unlockWaitSeconds > 0) {
        qInfo() << "unlock refused, waiting after failed attempts:" << m_unlockWaitSeconds << "s";
        emit unlockAttemptsChanged();
        return;
    }
    const ScreenLock::Attempt attempt
        = m_screenLock->unlock(pin, setting(USER_NAME), unlockAttempts(), m_supportMessage);
    refreshUnlockWait();
    // The attempt's settings are written and stored before the device opens with the unlocked
    // role.
    writeSettings(attempt.settings);
    if (attempt.unlock.success)
        openWithRole(attempt.unlock);
    else
        qInfo() << "login is not authorized, attempts:" << attempt.attempts;
    // The lock page hears of every attempt, also when the count stays where it was.
    storeUnlockAttempts(attempt.attempts);
    m_supportMessage = attempt.supportMessage;
    emit supportMessageChanged();
    emit unlockAttemptsChanged();
    // The statistic mirrors the count, so a start that finds no failure record still restores it.
    setStatistic(LOGIN_ATTEMPTS, QString::number(attempt.attempts));
}

void TabletAdapter::openWithRole(const Session::Unlock &unlock)
{
    // The device opens with the role that unlocked it, which need not be the logged-in user's
    // stored role.
    qInfo().noquote() << "setting operational role_group_code to:" << unlock.roleGroup;
    qInfo().noquote() << "setting operational role_code to:" << unlock.roleCode;
    setAccessLevel(unlock.roleGroup);
    setScreenLocked(false);
    updateDeviceHealth_api();
}

void TabletAdapter::refreshUnlockWait()
{
    // The timer runs while a wait remains and stops when it reaches 0; the property tells the lock
    // page the seconds left.
    const int seconds = m_screenLock->waitSeconds();
    if (seconds > 0 && !m_unlockWaitTimer.isActive())
        m_unlockWaitTimer.start();
    if (seconds == 0)
        m_unlockWaitTimer.stop();
    assignAndNotify(this, m_unlockWaitSeconds, seconds, &TabletAdapter::unlockWaitSecondsChanged);
}

void TabletAdapter::prepareSupportMessage()
{
    // The warning follows the current count; the message shown so far is passed along so that from
    // the fourth attempt on it stays.
    m_supportMessage = m_session.supportMessage(unlockAttempts(), m_supportMessage);
    emit supportMessageChanged();
}

void TabletAdapter::allowScreenLock()
{
    m_screenLockAllowed = true;
}

void TabletAdapter::lockScreen()
{
    // The screen lock decides from whether locking is allowed, whether the screen is already
    // locked, whether configuration screens are shown and whether a new version is downloading.
    switch (ScreenLock::onLockRequest(
        m_screenLockAllowed, m_screenLocked, m_configScreensVisible, newVersionDownloading())) {
    case ScreenLock::LockRequest::Lock:
        qInfo() << "screen lock 1";
        setScreenLocked(true);
        // The time of locking is recorded as the lock time stamp.
        setLockTime(getCurrentDateTime(TIME_STAMP_FORMAT));
        return;
    case ScreenLock::LockRequest::Ignore:
        return;
    case ScreenLock::LockRequest::ReportInactive:
        setDeviceActiveThenNotifyServer(false);
        return;
    case ScreenLock::LockRequest::DoubleLock:
        qInfo() << "screen double lock 1";
        setScreenDoubleLock(true);
        // A double lock restarts the device only when a new version is installed and no API call
        // is still queued, so none is lost with the restart.
        if (m_newVersionReady && !hasQueuedCalls())
            restart(Device, kRestartingMessage);
        return;
    }
}

void TabletAdapter::onDeviceEnteringSleepMode()
{
    qInfo() << "screen lock 2";
    // Going to sleep sets both locks, so waking always starts at the lock page, and marks the
    // device as sleeping.
    setScreenLocked(true);
    qInfo() << "screen double lock 2";
    setScreenDoubleLock(true);
    setDeviceSleeping(1);
}

void TabletAdapter::releaseScreenDoubleLock()
{
    // Over the configuration screens the single lock is lifted too and the device health is
    // reported; the double lock goes in every case.
    if (m_configScreensVisible) {
        setScreenLocked(false);
        updateDeviceHealth_api();
    }
    setScreenDoubleLock(false);
}

QString TabletAdapter::getLockStatus()
{
    const LockStatus status = Session::lockStatus(m_screenLocked, unlockAttempts());
    // Each call also records the status as a statistic; the pages receive the enum's number as
    // text.
    setStatistic(LOCK_STATUS, LOCK_STATUS_TO_STR.value(status));
    return QString::number(int(status));
}

void TabletAdapter::changePassowrd(QString oldPass, QString newPass)
{
    // The password change and the profile updates below go to the server as High priority
    // processes; their replies arrive elsewhere.
    addProcess(High, CHANE_PASSWORD, oldPass, newPass, QString());
}

void TabletAdapter::updateProfileInfo(QString key, QString newInfo)
{
    addProcess(High, UPDATE_USER, key, newInfo, QString());
}

void TabletAdapter::forgotUserPassword(QString email)
{
    // The reset code is asked for by e-mail, then checked with checkOTP, and the new password is
    // queued by resetPassword.
    requestResetCode(email);
}

void TabletAdapter::checkOTP(QString otp)
{
    checkResetCode(otp);
}

void TabletAdapter::resetPassword(QString newPassword)
{
    addProcess(High, RESET_PASSWORD, newPassword, QString(), QString());
}

// ---- Archived orders, binder lists and their filters --------------------------------------

void TabletAdapter::discardTransactionsRelates(QString vdfFile)
{
    // An empty file name removes nothing from the archive index and always clears the writing
    // flag.
    if (!vdfFile.isEmpty())
        removeArchivedPrescriptionOrder(currentPatientCode, vdfFile);
    // An earlier page sent or cleared while another page is written on leaves that page's
    // record of being written on: its ink must still be saved and asked about on leaving.
    if (!vdfFile.isEmpty() && m_orders->writingOnOtherPage(vdfFile))
        return;
    assignAndNotify(this, m_writingStarted, false, &TabletAdapter::writingStartedChanged);
}

void TabletAdapter::removeArchivedPrescriptionOrder(QString patientCode, QString vdfFile)
{
    qInfo().noquote() << "removing:" << vdfFile;
    ArchiveIndex::removeFromResidentIndex(dataDirectory(), patientCode, vdfFile);
}

void TabletAdapter::onPrescriptionOrderArchived(QString vdfFile)
{
    // The patient code is read from the archived file; without it the page is left out of every
    // index.
    const QString patientCode = ArchiveIndex::patientCodeOf(vdfFile);
    if (patientCode.isEmpty()) {
        qInfo().noquote()
            << QStringLiteral("prescription %1 archived, but patient code is empty").arg(vdfFile);
        return;
    }
    qInfo().noquote() << "adding:" << patientCode;
    // A failed index update stops here, so the opened resident's orders only list pages the index
    // holds.
    if (!ArchiveIndex::addToResidentIndex(dataDirectory(), patientCode, vdfFile))
        return;
    // Only the opened resident's order list gets the page at once; others see it when opened.
    if (patientCode == currentPatientCode)
        insertArchivedPrescriptionOrder(vdfFile);
}

void TabletAdapter::insertArchivedPrescriptionViewerOrder(QString vdfFile)
{
    qInfo().noquote() << "insertArchivedPrescriptionViewerOrder::" << vdfFile;
    const ViewerModelItem row = ArchiveIndex::prescriptionViewerRow(vdfFile);
    qInfo().noquote() << "order.pPaperTypeVersionCode" << row.paperTypeVersionCode;
    qInfo().noquote() << "order.pPageInfoCode:" << row.pageInfoCOde;
    // A row already listed under the same page code is removed first, so a page archived again
    // appears once, on top.
    if (!row.pageInfoCOde.isEmpty())
        m_binderViewerModel->removePrescriptionRowWithKey(row.pageInfoCOde);
    m_binderViewerModel->prependRow(row);
}

void TabletAdapter::onAdmissionOrderArchived(QString book_no)
{
    qInfo().noquote() << "Admission order archived, inserting page to binder::" << book_no;
    const QString file = ArchiveIndex::archivedBookFile(dataDirectory(), book_no);
    if (!file.isEmpty())
        insertArchivedAdmissionViewerOrder(file);
}

void TabletAdapter::insertArchivedAdmissionViewerOrder(QString admissionBookFile)
{
    qInfo() << "TabletAdapter::insertArchivedAdmissionViewerOrder";
    const QVector<ViewerModelItem> rows = ArchiveIndex::admissionViewerRows(admissionBookFile);
    // Each page replaces its earlier row and goes on top; a book of pages 1, 2, 3 ends with page 3
    // first.
    for (const ViewerModelItem &row : rows) {
        m_binderViewerModel->removeAdmissionRowWithKey(row.bookNo, row.pageNo);
        m_binderViewerModel->prependRow(row);
    }
}

void TabletAdapter::insertArchivedBinderAdmissionOrder(QString admissionBookFile)
{
    const AdmissionModelItem row = ArchiveIndex::admissionBinderRow(admissionBookFile);
    // One row per book: the earlier row of the same book goes before the new one is prepended.
    m_binderAdmissionModel->removeRowWithKey(row.bookNo);
    m_binderAdmissionModel->prependRow(row);
}

void TabletAdapter::parseBinderViewerArchivedOrders()
{
    const ArchiveIndex::ArchivedFiles archived = ArchiveIndex::archivedFiles(dataDirectory());
    // Prescriptions go in first and books after, so after a rebuild the archived books are listed
    // above the archived prescriptions.
    for (const QString &path : archived.prescriptions)
        insertArchivedPrescriptionViewerOrder(path);
    for (const QString &path : archived.books)
        insertArchivedAdmissionViewerOrder(path);
}

// The prescription and new-admission binders show only the server's rows.
void TabletAdapter::parseBinderArchivedPrescriptionOrders() { }
void TabletAdapter::parseBinderAdmissionArchivedOrders() { }

void TabletAdapter::filterProxy(QSortFilterProxyModel *proxy, const QString &text)
{
    // The text is matched literally and case-insensitively: "a.b" matches only "a.b", and empty
    // text lets every row through.
    proxy->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
}

void TabletAdapter::residentsSearchEventHandler(QString text)
{
    filterProxy(m_residentsProxyModel, text);
}

void TabletAdapter::residentsSortEventHandler(QString searchText, QString sortText)
{
    // The chosen unit is announced and set on the proxy before the search text filters again.
    m_filteredResidentUnit = sortText;
    emit filteredResidentUnitChanged(sortText);
    m_residentsProxyModel->setFilterUnit(sortText);
    filterProxy(m_residentsProxyModel, searchText);
}

void TabletAdapter::prescriptionSearchEventHandler(QString text)
{
    filterProxy(m_binderPrescriptionProxyModel, text);
}

void TabletAdapter::prescriptionSortEventHandler(QString searchText, QString sortText)
{
    m_filteredBinderUnit = sortText;
    emit filteredBinderUnitChanged(sortText);
    m_binderPrescriptionProxyModel->setFilterUnit(sortText);
    filterProxy(m_binderPrescriptionProxyModel, searchText);
}

void TabletAdapter::viewerSearchEventHandler(QString text)
{
    filterProxy(m_binderViewerProxyModel, text);
}

void TabletAdapter::viewerSortEventHandler(QString searchText, QString sortText)
{
    m_filteredBinderUnit = sortText;
    emit filteredBinderUnitChanged(sortText);
    m_binderViewerProxyModel->setFilterUnit(sortText);
    filterProxy(m_binderViewerProxyModel, searchText);
}

void TabletAdapter::admissionSearchEventHandler(QString text)
{
    filterProxy(m_binderAdmissionProxyModel, text);
}

void TabletAdapter::admissionSortEventHandler(QString searchText, QString sortText)
{
    m_filteredItem = sortText;
    emit filteredItemChanged(sortText);
    // The admission proxy filters by an item that BinderLists derives from the chosen text.
    m_binderAdmissionProxyModel->setFilterItem(BinderLists::admissionFilterItem(sortText));
    filterProxy(m_binderAdmissionProxyModel, searchText);
}

void TabletAdapter::prescriptionShowDesyncedOnly(bool show)
{
    // Changing the desynced switch also drops any search text, so the list shows every row the
    // switch lets through.
    m_binderPrescriptionProxyModel->showDesyncedOnly(show);
    filterProxy(m_binderPrescriptionProxyModel, QString());
}

void TabletAdapter::admissionShowDesyncedOnly(bool show)
{
    m_binderAdmissionProxyModel->showDesyncedOnly(show);
    filterProxy(m_binderAdmissionProxyModel, QString());
}

void TabletAdapter::viewerShowDesyncedOnly(bool show)
{
    m_binderViewerProxyModel->showDesyncedOnly(show);
    filterProxy(m_binderViewerProxyModel, QString());
}

void TabletAdapter::viewerShowOrdersPreference(QString selectedStr)
{
    // The order preference also drops any search text.
    m_binderViewerProxyModel->setFilteredOrders(selectedStr);
    filterProxy(m_binderViewerProxyModel, QString());
}

void TabletAdapter::luSearchEventHandler(QString text)
{
    filterProxy(m_luCodeProxyModel, text);
}

// ---- Device actions and settings switches ---------------------------------------------------

void TabletAdapter::restart(RestartTarget target, QString message)
{
    qInfo().noquote() << QStringLiteral("TabletAdapter::restart, target=%1, message=%2")
                             .arg(RESTART_TARGET_FIELD_TO_STR.value(target), message);
    // The pages are told at once; for an application restart the text is also kept by the restart
    // notifier.
    emit deviceRestarting(message);
    if (target == Application)
        RestartNotifier::instance()->setRestartMessage(message);
    finishRestartLater(target);
}

void TabletAdapter::finishRestartLater(RestartTarget target)
{
    // The pause gives the pages time to show the message; with the facade as context, the action
    // does not run once the facade is gone.
    QTimer::singleShot(kRestartDelayMs, this, [this, target] {
        if (target == Device)
            m_processControl->rebootDevice();
        else
            m_processControl->exitEventLoop(kRestartExitCode);
    });
}

void TabletAdapter::shutdownDevice()
{
    qInfo() << "TabletAdapter::shutdown";
    emit deviceRestarting(kPoweredOffMessage);
    // The power-off waits the same pause as a restart, so the message is seen first.
    QTimer::singleShot(kRestartDelayMs, this, [this] { m_processControl->powerOffDevice(); });
}

void TabletAdapter::onPowerButtonPressed(qlonglong elapsed)
{
    // DeviceActions decides from the press's elapsed time whether it shuts down or sleeps.
    const bool shutdown = DeviceActions::powerKeyShutsDown(elapsed);
    qWarning().noquote() << QStringLiteral("Power button elapsed click is %1, going into %2")
                                .arg(elapsed)
                                .arg(shutdown ? QStringLiteral("Shutdown") : QStringLiteral("Sleep"));
    if (shutdown)
        shutdownDevice();
    else
        setDeviceActiveThenNotifyServer(false);
}

void TabletAdapter::setDeviceActiveThenNotifyServer(bool active)
{
    if (!active) {
        // Going inactive is reported to the server before the pending calls are finished and the
        // device sleeps.
        setStatistic(DEVICE_STATUS, QStringLiteral("InActive"));
        qDebug() << "The device_status became InActive";
        updateDeviceHealth_api();
        qDebug()
            << "Server will be notified with InActive device status, finish pending api calls then enter "
               "sleep mode";
        emit finishPendingTransactionsThenSleep(true);
        return;
    }
    // Waking cancels the pending sleep, reconnects to an available network, and then reports the
    // device active.
    emit finishPendingTransactionsThenSleep(false);
    emit hotReconnectToAvailableSSID();
    setStatistic(DEVICE_STATUS, QStringLiteral("Active"));
    qDebug() << "The device_status became Active";
    updateDeviceHealth_api();
}

void TabletAdapter::criticalBatteryReached()
{
    qWarning() << "tabletAdapter:Battery is low, app will go into sleep mode";
    emit finishPendingTransactionsThenSleep(true);
}

void TabletAdapter::ensureDiskAvailable()
{
    // A device with both a machine number and a mobile URL goes on; otherwise the threads and the
    // page thread pause for 10000 ms and the application restarts.
    if (!setting(MACHINE_NO).isEmpty() && !setting(MOBILE_URL).isEmpty())
        return;
    qInfo() << "App is going into sleep no machine no available in configuration file";
    emit sleepAllThreads(10000);
    m_processControl->pauseGuiThread(10000);
    restart(Application, kRestartingMessage);
}

void TabletAdapter::changeInternetState(CloudState state, bool forceOnline)
{
    const CloudStateMachine::Step step
        = CloudStateMachine::processWide().handle(state, forceOnline, lastInternetDown());
    if (step.announceConnected)
        emit internetStateChanged(INTERNET_CONNECTED_TEXT);
    if (step.announceLost)
        emit internetStateChanged(getCurrentDateTime(TIME_STAMP_FORMAT));
    if (step.iconChanges)
        setCloudIcon(CloudStateMachine::icon(step.shown));
    if (step.resumeOrders)
        emit resumeArchivedOrders();
    // The pending orders counter is refreshed on every state change, also when nothing else
    // changed.
    emit updatePendingOrdersCounter();
}

void TabletAdapter::updateLastInternetDown(QString text)
{
    // The text is stored to the settings file and then set as the property, so both agree.
    setSetting(LAST_INTERNET_DOWN, text);
    storeSettings();
    setLastInternetDown(text);
}

void TabletAdapter::initAppStatus()
{
    const DeviceActions::StartStatus status = DeviceActions::startStatus();
    setOperatingWiFi(status.wifi);
    // The cloud icon starts offline until the first network check; the last down time is the
    // stored one or, when none is stored, now.
    setCloudIcon(CloudStateMachine::icon(OFFLINE));
    const QString lastDown = setting(LAST_INTERNET_DOWN);
    emit internetStateChanged(lastDown.isEmpty() ? getCurrentDateTime(TIME_STAMP_FORMAT) : lastDown);
    setCurrentDateTime(status.dateTime);
    setStorageInfo(status.storage);
}

void TabletAdapter::changeBatteryHealth(int health, QString status)
{
    // Charging only when the status text is exactly "Charging"; the icon follows the health and
    // that flag.
    setBatteryState(health, status == QLatin1String("Charging"));
    setBatteryIcon(DeviceActions::batteryIcon(health, batteryCharging()));
}

void TabletAdapter::enableWifi(bool enable)
{
    emit startEnablingWifi(enable);
    if (enable)
        return;
    // Disabling the Wi-Fi aborts every running request.
    abortAll();
}

void TabletAdapter::updateNetworkStatus()
{
    qInfo() << "TabletAdapter::updateNetworkStatus";
    // Both checks are queued, so they run later in the back end's own event loop, not inside this
    // call.
    QMetaObject::invokeMethod(m_backEnd, "checkNetworkActivity", Qt::QueuedConnection);
    QMetaObject::invokeMethod(m_backEnd, "checkAvailableSSIDs", Qt::QueuedConnection);
}

void TabletAdapter::onSSIDUpdated(QJsonArray ssids)
{
    // The Wi-Fi page hears of every scan, also when nothing changed.
    m_availableSSIDs = ssids;
    emit availableSSIDsChanged();
}

bool TabletAdapter::updateSoftwareManually()
{
    const QString offered = newSoftwareVersion().value(QStringLiteral("version")).toString();
    // DeviceActions decides from the connection, the offered version, the running one and the last
    // downloaded one: refused offline, nothing to do when up to date, or a download.
    switch (DeviceActions::updateStep(lastInternetDown() == INTERNET_CONNECTED_TEXT, offered, kAppVersion,
        setting(LAST_DOWNLOADED_APP_VERSION))) {
    case DeviceActions::UpdateStep::Refused:
        qWarning() << "Trying to update software manually however internet is inactive, update process "
                      "terminated";
        return false;
    case DeviceActions::UpdateStep::UpToDate:
        // When a download already runs, the pages hear again that it started.
        if (newVersionDownloading())
            emit newVerDownloadStarted(true);
        return true;
    case DeviceActions::UpdateStep::Download:
        break;
    }
    setNewVersionDownloading(true);
    // The offered version's JSON goes as compact text to the installer, and the offered version is
    // remembered as the last downloaded one.
    emit sendIPCMessage(
        QString::fromUtf8(QJsonDocument(newSoftwareVersion()).toJson(QJsonDocument::Compact)));
    setSetting(LAST_DOWNLOADED_APP_VERSION, offered);
    return true;
}

void TabletAdapter::onNewVerDownloadStarted(bool success)
{
    if (!success) {
        // A failed start resets the last downloaded version to the running one and stores it, so
        // the same version is offered again.
        setNewVersionDownloading(false);
        setSetting(LAST_DOWNLOADED_APP_VERSION, kAppVersion);
        storeSettings();
    }
    emit newVerDownloadStarted(success);
}

void TabletAdapter::onNewVersionInstalled(QString)
{
    // Only a flag is set here; lockScreen's double lock uses it to restart the device.
    m_newVersionReady = true;
    emit newVersionReadyChanged();
}

void TabletAdapter::autoUpdateChanged(bool flag)
{
    setAutoUpdate(flag);
    // The switch is stored as "1" or "0".
    setSetting(AUTO_UPDATE_STATUS, flagText(flag));
    storeSettings();
}

QString TabletAdapter::getAppDir()
{
    return dataDirectory();
}

QJsonArray TabletAdapter::residentSummaries()
{
    return m_patientsInfoList;
}

bool TabletAdapter::setDefaultPrinter(QString printerName)
{
    qDebug().noquote() << "TabletAdapter::try set default printer:" << printerName;
    const QJsonArray printers = availablePrinters();
    // Without any printers nothing changes and false is returned.
    if (printers.isEmpty())
        return false;
    // The chosen printer's settings are written and stored before the property changes.
    const DeviceActions::PrinterAddress chosen = DeviceActions::printerNamed(printers, printerName, true);
    writeSettings(chosen.settings);
    qDebug().noquote() << "TabletAdapter::setting default printer to:"
                       << chosen.printer.value(QStringLiteral("tag_name")).toString();
    assignAndNotify(this, m_defaultPrinterObj, chosen.printer, &TabletAdapter::defaultPrinterObjChanged);
    return true;
}

bool TabletAdapter::printTestPage(QString printerName)
{
    const QJsonArray printers = availablePrinters();
    // Without printers or without a name no test page is sent.
    if (printers.isEmpty() || printerName.isEmpty())
        return false;
    const DeviceActions::PrinterAddress printer = DeviceActions::printerNamed(printers, printerName, false);
    emit printTestFile(printer.ip, printer.port);
    return true;
}

void TabletAdapter::setSwitch(int &member, void (TabletAdapter::*changed)(), SettingsKeys key, bool on)
{
    // The member holds 1 or 0 and the setting "1" or "0"; the settings are stored on every call,
    // also when the value is the same.
    assignAndNotify(this, member, on ? 1 : 0, changed);
    setSetting(key, flagText(on));
    storeSettings();
}

void TabletAdapter::changePrinterEnabled(bool printerEnabled)
{
    // The printer's state is announced on every call, before the switch is stored.
    emit printerEnabledUpdated(printerEnabled);
    setSwitch(m_printerEnabled, &TabletAdapter::printerEnabledChanged, PRINTER_ENABLED, printerEnabled);
}

void TabletAdapter::changePrintPrescriptionSetting(bool printPrescription)
{
    setSwitch(
        m_printPrescription, &TabletAdapter::printPrescriptionChanged, AUTO_PRINT_ORDER, printPrescription);
}

void TabletAdapter::changeShowPrintOrderDialog(bool rememberPrescriptionPrintingSetting)
{
    setSwitch(m_showPrintOrderDialog, &TabletAdapter::showPrintOrderDialogChanged, SHOW_PRINT_ORDER_DIALOG,
        rememberPrescriptionPrintingSetting);
}

void TabletAdapter::changeCentralUpdateEnabled(bool enabled)
{
    setSwitch(m_centralUpdateEnabled, &TabletAdapter::centralUpdateEnabledChanged, CENTRAL_UPDATE, enabled);
}

void TabletAdapter::changeCentralPrintEnabled(bool enabled)
{
    setSwitch(m_centralPrintEnabled, &TabletAdapter::centralPrintEnabledChanged, CENTRAL_PRINT, enabled);
}

bool TabletAdapter::updateDeviceHealth(Priority priority)
{
    // Store, facility and unit codes are all needed; the text names what is missing, and then no
    // report is queued.
    const QString missing = DeviceActions::missingConfiguration(
        setting(STORE_CODE), setting(FACILITY_CODE), setting(UNIT_CODE));
    if (!missing.isEmpty()) {
        qWarning().noquote() << missing;
        return false;
    }
    addProcess(priority, UPDATE_DEVICE_HEALTH, QString(), QString(), QString());
    return true;
}

bool TabletAdapter::updateDeviceHealth_api()
{
    // The regular health report runs at DynamicSync priority.
    return updateDeviceHealth(DynamicSync);
}

void TabletAdapter::writeSettings(const QVector<QPair<SettingsKeys, QString>> &settings)
{
    for (const auto &entry : settings)
        setSetting(entry.first, entry.second);
    // Stored once for the whole list, and not at all for an empty one.
    if (!settings.isEmpty())
        storeSettings();
}

void TabletAdapter::configureDevice_api(QString store, QString facility, QString unit)
{
    qInfo() << "configuring device";
    if (setting(MOBILE_URL).isEmpty()) {
        qDebug() << "Empty mobile URL";
        emit timeout();
        return;
    }
    // The names chosen on the page are turned into codes through the known lists.
    const DeviceActions::Configuration choice = DeviceActions::chooseConfiguration(
        storeCodesByName(), store, facilityCodesByName(), facility, unitCodesByName(), unit);
    // The codes found are set in memory even when the choice is incomplete; they are stored only
    // when it is complete.
    for (const auto &entry : choice.settings)
        setSetting(entry.first, entry.second);
    if (!choice.complete) {
        emit timeout();
        return;
    }
    storeSettings();
    // With the configuration stored, the server is asked to register the device.
    addProcess(High, CONFIGURE_DEVICE, QString(), QString(), QString());
}

void TabletAdapter::requestReconfigure(ReconfigureTarget target, const QString &feature)
{
    // The current access roles must grant the feature; erasing all data asks for the factory reset
    // feature too.
    if (!Session::grants(m_accessRoles, feature)) {
        qWarning().noquote() << RECONF_TARGET_TO_STR.value(target) << "is not granted to the current role";
        emit timeout();
        return;
    }
    // The target travels as its number in the process's first argument.
    addProcess(High, RECONFIGURE_DEVICE, QString::number(int(target)), QString(), QString());
}

void TabletAdapter::reconfigureDevice()
{
    qInfo() << "Starting device reconfigure procedure";
    qDebug() << "TabletAdapter::reconfigureDevice()";
    requestReconfigure(Reconfigure, Session::kReconfigureFeature);
}

void TabletAdapter::deviceFactoryReset()
{
    qInfo() << "TabletAdapter::deviceFactoryReset()";
    requestReconfigure(FactoryReset, Session::kFactoryResetFeature);
}

void TabletAdapter::eraseAllData()
{
    qInfo() << "Starting erase all data";
    qDebug() << "TabletAdapter::eraseAllData()";
    requestReconfigure(EraseAllData, Session::kFactoryResetFeature);
}

void TabletAdapter::onNotifyDeviceReconfigure(ReconfigureTarget reconfiure_target)
{
    qDebug().noquote() << "TabletAdapter::onNotifyDeviceReconfigure()"
                       << RECONF_TARGET_TO_STR.value(reconfiure_target);
    const DeviceReset reset(dataDirectory(), m_settingsFilePath, m_statsFilePath);
    // DeviceActions gives the steps for the target: whether the settings are reduced, what
    // restarts and whether the whole device is reset.
    const DeviceActions::ResetSteps steps = DeviceActions::resetSteps(reconfiure_target);
    if (!steps.restart) {
        // An unknown target has no restart and changes nothing.
        qWarning() << "Unknown reconfigure command";
        return;
    }
    // The reduced settings are written while the store still writes.
    if (steps.reduceSettings)
        epaper_settings->reconfigureApp();
    // Every writer stops before anything is deleted, so none writes a deleted file again: the
    // restart announces itself at once and ends the program only after its pause.
    restart(*steps.restart, kRestartingMessage);
    stopWritersBeforeRemoval(steps.wholeDevice);
    reset.removeFiles(reconfiure_target);
    // Each of these gives the device a new identity at the next start, which cannot read the
    // failure records sealed under the old one: their copies in the runtime folder go too. A reset
    // forgets the failed PINs with the statistics; a reconfiguration keeps its user logged in, and
    // the lock-down with the statistic, which the next start writes into the new record.
    m_loginGate->removeRecords();
    m_screenLock->removeRecords();
}

void TabletAdapter::onOrderResponseHasError(bool hasError)
{
    qDebug() << "reply has error :" << hasError;
    emit showNoInternetNotification(hasError);
}

void TabletAdapter::onAdmissionOrderResponseHasError(bool hasError)
{
    qDebug() << "admission order response has error :  " << hasError;
    emit showAdmissionNoInternetNotification(hasError);
}

// ---- Opening, sending and printing order pages ---------------------------------------------

void TabletAdapter::copyAllergiesToOperatingOrder()
{
    // The page being opened takes the resident's allergy list; the change is announced also when
    // it was already the same.
    if (m_operatingOrderAllergies != m_allergyList)
        m_operatingOrderAllergies = m_allergyList;
    emit operatingOrderAllergiesChanged();
}

void TabletAdapter::beginPageOpen(const QJsonObject &metaData)
{
    // Each open clears the previous page's history, sets the new metadata, closes a page still
    // open and clears the writing flag, in that order.
    clearOrderHistory();
    m_patientMetaData = metaData;
    emit patientMetaDataChanged(m_patientMetaData);
    m_orders->closeOpenPrescriptionPage();
    assignAndNotify(this, m_writingStarted, false, &TabletAdapter::writingStartedChanged);
}

void TabletAdapter::refusePageOpen(const QString &what)
{
    qWarning().noquote() << "page not opened:" << what << "is missing";
    // The refusal text names what is missing, so the page says why it did not open.
    emit prescriptionOpenRefused(PageOpen::refusalMessage(what));
}

void TabletAdapter::onBlankPrescriptionViewed()
{
    copyAllergiesToOperatingOrder();
    beginPageOpen(jsonObjectFromString(m_prescriptionMetaData));
    const QString paperType = prescriptionPaperType();
    // A blank page needs its metadata and a paper type; without them the open is refused after the
    // previous page was closed.
    const QString missing = PageOpen::missingForBlankPage(m_prescriptionMetaData, paperType);
    if (!missing.isEmpty())
        return refusePageOpen(missing);
    emit blankPrescriptionViewed(m_prescriptionMetaData, paperType);
}

// The history shown belongs to the page whose details were loaded: every open drops it.
void TabletAdapter::clearOrderHistory()
{
    assignAndNotify(
        this, m_orderTransactionHistory, QJsonArray(), &TabletAdapter::orderTransactionHistoryChanged);
}

void TabletAdapter::updateNewPrescriptionMetadata()
{
    if (m_prescriptionMetaData.isEmpty())
        return;
    m_patientMetaData = jsonObjectFromString(m_prescriptionMetaData);
    emit patientMetaDataChanged(m_patientMetaData);
}

void TabletAdapter::onUnsyncPrescriptionViewed(QString pageInfoCodeLegacy, QString vdfFile)
{
    qInfo().noquote() << "TabletAdapter::onUnsyncPrescriptionViewed" << vdfFile;
    qInfo().noquote() << "TabletAdapter::onUnsyncPrescriptionViewed" << pageInfoCodeLegacy;
    copyAllergiesToOperatingOrder();
    openArchivedPage(pageInfoCodeLegacy, vdfFile);
}

void TabletAdapter::openArchivedPage(const QString &pageInfoCodeLegacy, const QString &vdfFile)
{
    // The archived page's own metadata is used, not the resident's current one.
    beginPageOpen(ArchiveIndex::pageMetaData(vdfFile));
    const QString missing = PageOpen::missingForArchivedPage(vdfFile, m_patientMetaData);
    if (!missing.isEmpty())
        return refusePageOpen(missing);
    // The form from the cache is put on disk before the page is shown, so the order manager finds
    // it.
    writeServerPageNow(pageInfoCodeLegacy);
    emit unsyncPrescriptionViewed(pageInfoCodeLegacy, vdfFile);
}

void TabletAdapter::writeServerPageNow(const QString &pageInfoCode) const
{
    const QString form = ResidentRecords::formFile(pageInfoCode);
    // Nothing is written for an empty form name, a form already on disk or one the cache does not
    // hold.
    if (form.isEmpty() || QFile::exists(dataPath(form)) || !cacheFolder().exists(form))
        return;
    cacheFolder().save(cacheFolder().load(form), form);
}

void TabletAdapter::onSyncPrescriptionViewed(QString patientCode, QString pageInfoCode, QString)
{
    qInfo() << "onSyncPrescriptionViewed";
    copyAllergiesToOperatingOrder();
    qInfo().noquote() << "onSyncPrescriptionViewed patientCode:" << patientCode;
    qInfo().noquote() << "onSyncPrescriptionViewed pageInfoCode:" << pageInfoCode;
    // The order is looked up among the opened resident's orders by page code; no match gives an
    // empty object.
    const QJsonObject order
        = findValueFromJsonArray(m_patientOrders, QStringLiteral("page_info_code"), pageInfoCode);
    openServerPage(m_prescriptionMetaData, patientCode, pageInfoCode, order);
    qInfo() << "end rendring process";
}

void TabletAdapter::onSyncBinderForPrescriptionClicked(QString metaData, QString patientCode,
    QString pageInfoCode, QString pageAdress, QString paperTypeCode, QString paperTypeVersionCode)
{
    qInfo() << "onSyncBinderForPrescriptionClicked";
    updateOperatingOrderAllergies(patientCode);
    currentPatientCode = patientCode;
    qInfo().noquote() << "patientCode:" << patientCode;
    qInfo().noquote() << "pageInfoCode:" << pageInfoCode;
    qInfo().noquote() << "paperTypeCode:" << paperTypeCode;
    qInfo().noquote() << "paperTypeVersionCode:" << paperTypeVersionCode;
    // From a binder the order is built from the row's fields, since the resident's orders need not
    // be loaded.
    const QJsonObject order { { QStringLiteral("page_address"), pageAdress },
        { QStringLiteral("page_info_code"), pageInfoCode },
        { QStringLiteral("paper_type_code"), paperTypeCode },
        { QStringLiteral("paper_type_version_code"), paperTypeVersionCode } };
    openServerPage(metaData, patientCode, pageInfoCode, order);
    qInfo() << "end binder rendring process";
}

void TabletAdapter::openServerPage(const QString &metaData, const QString &patientCode,
    const QString &pageInfoCode, const QJsonObject &order)
{
    beginPageOpen(jsonObjectFromString(metaData));
    const QString missing = PageOpen::missingForServerPage(patientCode, pageInfoCode, m_patientMetaData);
    if (!missing.isEmpty())
        return refusePageOpen(missing);
    qInfo() << "Sending signal to transaction manager to create files";
    // The order manager is asked to make the page's files first, then the page's details are read
    // from the cache or queued at the given priority.
    emit syncPrescriptionViewed(metaData, pageInfoCode, order);
    qInfo() << "checking if patient order exist";
    getPatientOrderDetails_api(patientCode, pageInfoCode, High);
}

void TabletAdapter::onUnsyncBinderForPrescriptionClicked(
    QString patientCode, QString pageInfoCodeLegacy, QString vdfFile)
{
    qInfo().noquote() << "TabletAdapter::onUnsyncBinderForPrescriptionClicked" << vdfFile;
    qInfo().noquote() << "TabletAdapter::onUnsyncBinderForPrescriptionClicked" << pageInfoCodeLegacy;
    currentPatientCode = patientCode;
    updateOperatingOrderAllergies(patientCode);
    openArchivedPage(pageInfoCodeLegacy, vdfFile);
}

void TabletAdapter::updateOperatingOrderAllergies(QString patientCode)
{
    qInfo().noquote() << "TabletAdapter::updateOperatingOrderAllergies for patientCode=" << patientCode;
    // The allergies come from the cached record of that resident, not from the opened one.
    m_operatingOrderAllergies = ResidentRecords::cachedAllergies(cacheFolder(), patientCode);
    emit operatingOrderAllergiesChanged();
}

void TabletAdapter::admissionBookNavigate(int currentPageIndex, int newPageIndex, bool forceNotify)
{
    qInfo().noquote()
        << QStringLiteral("admissionBookNavigate:%1,%2").arg(currentPageIndex).arg(newPageIndex);
    // The first page uses the first paper type and version, every later page the second: index 0
    // gives type1, index 3 gives type2.
    const bool first = newPageIndex == 0;
    const AdmissionPapers papers = admissionPapers();
    emit onAdmissionBookNavigate(first ? papers.version1 : papers.version2,
        first ? papers.type1 : papers.type2, currentPageIndex, newPageIndex, forceNotify);
}

void TabletAdapter::addNewAdmissionPage(int pagesCount)
{
    qInfo() << "addNewAdmissionPage count::" << pagesCount;
    // Blank entries stand for pages not yet rendered; onAdmissionPageRendered fills them by index.
    for (int i = 0; i < pagesCount; ++i)
        m_admissionBook.append(QString());
    emit admissionBookChanged(m_admissionBook);
}

void TabletAdapter::onAdmissionPageRendered(
    int pageIndex, QString admissionPageName, bool isRefresh, bool notify)
{
    qInfo().noquote() << getTimeStamp() << "onAdmissionPageRendered";
    qInfo().noquote() << getTimeStamp() << "pageIndex" << pageIndex;
    qInfo().noquote() << getTimeStamp() << "m_admissionBook.length()" << m_admissionBook.size();
    qInfo().noquote() << getTimeStamp() << "admissionPageName" << admissionPageName;
    // An index outside the book is ignored, so a render arriving after the book was reset changes
    // nothing.
    if (pageIndex < 0 || pageIndex >= m_admissionBook.size())
        return;
    qInfo().noquote() << "updating image:" << admissionPageName << ", notify:" << notify;
    m_admissionBook[pageIndex] = admissionPageName;
    emit admissionBookChanged(m_admissionBook);
    emit stopLoadingIndicator();
    // Without notify the image changes quietly; with it, a refresh and a first render are
    // announced differently.
    if (!notify)
        return;
    if (isRefresh)
        emit admissionBookRefreshed();
    else
        emit admissionBookRendered(pageIndex);
}

void TabletAdapter::resetAdmissionBook()
{
    m_admissionBook.clear();
    emit admissionBookChanged(m_admissionBook);
}

void TabletAdapter::toSendPrescriptionOrder(bool printPrescriptionEnabled, QString paperTypeVersionCode,
    QString pageAddress, QString pageInfoCodeLegacy, QString background)
{
    const QJsonArray fields = paperFieldsData().value(paperTypeVersionCode).toArray();
    writeServerPageNow(pageInfoCodeLegacy);
    emit sendPrescriptionOrder(
        printPrescriptionEnabled, fields, m_patientMetaData, pageAddress, pageInfoCodeLegacy, background);
}

void TabletAdapter::prepareCurrentPrescriptionPageForPrint(
    QString paperTypeVersionCode, QString pageAddress, QString pageInfoCodeLegacy, QString background)
{
    const QString prefix = QStringLiteral("file:///");
    if (background.startsWith(prefix))
        background.remove(prefix);
    const QJsonArray fields = paperFieldsData().value(paperTypeVersionCode).toArray();
    // The form is put on disk before the render, as for sending.
    writeServerPageNow(pageInfoCodeLegacy);
    emit totalRenderCurrentPrescriptionPage(
        fields, m_patientMetaData, pageAddress, pageInfoCodeLegacy, background);
}

void TabletAdapter::storeLastPrescription(bool, QJsonArray, QJsonObject, QString, QString, QString)
{
    // The arguments are not used: only the time of writing is recorded, and the property is read
    // back from the statistics.
    setStatistic(LAST_PRESCRIPTION_WRITTEN, getCurrentDateTime(TIME_STAMP_FORMAT));
    assignAndNotify(this, m_lastPrescription, statistic(LAST_PRESCRIPTION_WRITTEN),
        &TabletAdapter::lastPrescriptionChanged);
}

void TabletAdapter::storeLastNewAdmission(QString, bool, bool)
{
    setStatistic(LAST_ADMISSION_WRITTEN, getCurrentDateTime(TIME_STAMP_FORMAT));
    assignAndNotify(
        this, m_lastNewAdmission, statistic(LAST_ADMISSION_WRITTEN), &TabletAdapter::lastNewAdmissionChanged);
}

void TabletAdapter::onStartRendring() { }

// ---- Archived and further pages of the opened resident -------------------------------------

void TabletAdapter::parseAdditionalPrescriptionOrders()
{
    // Without an opened resident there is nothing to merge.
    if (currentPatientCode.isEmpty())
        return;
    const std::optional<QJsonArray> orders
        = ResidentOrders::withIndex(dataDirectory(), currentPatientCode, m_patientOrders, blankPaperPath());
    // No merged list leaves the orders as they are and announces nothing.
    if (!orders)
        return;
    m_patientOrders = *orders;
    emit patientOrdersChanged(m_patientOrders);
}

void TabletAdapter::insertArchivedPrescriptionOrder(QString vdfFile)
{
    // The archived page is merged into the current list, which is moved in rather than copied.
    m_patientOrders = ResidentOrders::withArchivedPage(std::move(m_patientOrders), vdfFile, blankPaperPath());
    emit patientOrdersChanged(m_patientOrders);
}

void TabletAdapter::insertAdditionalPrescriptionOrder(QJsonObject pageInfoDataFile)
{
    // No signal goes out; the page is only added to the list.
    m_patientOrders = ResidentOrders::withServerPage(std::move(m_patientOrders), pageInfoDataFile);
}

// ---- Residents ------------------------------------------------------------------------------

void TabletAdapter::getResidentList_api()
{
    // Only when the list loads is the first page prepared; otherwise the list is left to its
    // queued call.
    if (m_residentList->load())
        prepareResidentList(QStringLiteral("1"), false);
}

void TabletAdapter::prepareResidentList(QString page_no, bool update)
{
    // The pages shown get the change only when the merge reports the list complete; the summaries
    // are refreshed either way.
    const bool complete = m_residentList->merge(page_no, update);
    m_patientsInfoList = m_residentList->summaries();
    if (complete)
        emit residentListModelUpdated();
}

QVector<ResidentModelItem> TabletAdapter::parseResidentListDoc(
    QJsonDocument jsonDoc, QJsonArray &patientsList, QString page_no, bool update)
{
    const ResidentList::Page page = m_residentList->parsePage(jsonDoc, page_no, update);
    // The page's summaries are appended to the caller's array, and its rows returned.
    for (const QJsonValue &summary : page.summaries)
        patientsList.append(summary);
    return page.rows;
}

void TabletAdapter::getResidentsPage(int lastPageDownloaded)
{
    // The next page is prepared only when more residents are left than were downloaded.
    if (m_residentList->nextPage(lastPageDownloaded, residentsCount()))
        prepareResidentList(QString::number(lastPageDownloaded), false);
}

void TabletAdapter::onResidentListRefreshClicked()
{
    // The mandatory data is checked before the list is refreshed.
    check_for_mandatory_data();
    m_residentList->refresh();
}

QString TabletAdapter::getFirstPatientDetails()
{
    return m_residentList->openFirstResident();
}

void TabletAdapter::totalSyncResidents(int page_no)
{
    m_residentList->totalSync(page_no);
}

QJsonArray TabletAdapter::getOldResidentList()
{
    return ResidentRecords::responseArray(recordCaches().residentList(), QStringLiteral("patientData"));
}

// ---- The opened resident and its order pages -------------------------------------------------

bool TabletAdapter::getPatientDetails_api(QString patientCode, Priority sync)
{
    // Only a High priority call opens the resident; background syncs never change which one is
    // opened.
    if (sync == High)
        currentPatientCode = patientCode;
    const QJsonDocument record = m_residentDetails->cachedRecord(patientCode, sync);
    // A cached record is handled at once and gives true; otherwise the call is queued and gives
    // false.
    if (!record.isNull()) {
        parseResidentDetailJsonDocument(record, sync);
        return true;
    }
    addProcess(sync, PATIENT_DETAILS, patientCode, QString(), QString());
    return false;
}

void TabletAdapter::parseResidentDetailJsonDocument(QJsonDocument jsonDoc, Priority sync)
{
    const ResidentView view = m_residentDetails->view(jsonDoc, sync);
    m_residentDetails->prefetch(jsonDoc, sync);
    bool take = true;
    bool announce = true;
    bool open = false;
    // The delivery decides from the record, its code, the opened resident and the priority:
    // PassedBy ignores the record, Kept changes no fields, Quiet takes the fields without signals,
    // Shown announces them, and Opened also reports the details ready.
    switch (ResidentDetails::delivery(jsonDoc, view.code, currentPatientCode, sync)) {
    case ResidentDetails::Delivery::PassedBy:
        return;
    case ResidentDetails::Delivery::Kept:
        take = false;
        announce = false;
        break;
    case ResidentDetails::Delivery::Quiet:
        announce = false;
        break;
    case ResidentDetails::Delivery::Shown:
        break;
    case ResidentDetails::Delivery::Opened:
        open = true;
        break;
    }
    if (take) {
        m_patientInfoObj = view.card;
        m_allergyList = view.allergies;
        m_patientOrders = view.orders;
        m_prescriptionMetaData = view.metaDataText;
        m_patientMetaData = view.metaData;
    }
    // Further local pages are merged also when the reply's fields were not taken.
    parseAdditionalPrescriptionOrders();
    if (!announce)
        return;
    emit patientMetaDataChanged(m_patientMetaData);
    emit patientOrdersChanged(m_patientOrders);
    emit patientInfoObjChanged(m_patientInfoObj);
    emit allergyListChanged();
    if (open)
        emit patientDeatilsReady();
}

void TabletAdapter::onResidentCardRefreshClicked(QString patient_code)
{
    check_for_mandatory_data();
    addProcess(High, PATIENT_DETAILS, patient_code, QString(), QString());
}

void TabletAdapter::getPatientOrderDetails_api(QString patientCode, QString pageInfoCode, Priority sync)
{
    qInfo() << "start getPatientOrderDetails_api";
    const QJsonDocument page = m_residentDetails->cachedOrderPage(pageInfoCode);
    if (!page.isNull()) {
        parsePatientOrderDetailsJsonDocument(page);
        qInfo() << "getPatientOrderDetails_api exit";
        return;
    }
    addProcess(sync, PATIENT_ORDER_DETAILS_PRESCRIPTION, patientCode, pageInfoCode, QString());
}

void TabletAdapter::parsePatientOrderDetailsJsonDocument(QJsonDocument jsonDoc)
{
    qInfo() << "start parsePatientOrderDetailsJsonDocument";
    // The history is cleared first, so a reply without a page record leaves it empty.
    assignAndNotify(
        this, m_orderTransactionHistory, QJsonArray(), &TabletAdapter::orderTransactionHistoryChanged);
    const QJsonObject first = ResidentDetails::firstPageRecord(jsonDoc);
    if (first.isEmpty())
        return;
    assignAndNotify(this, m_orderTransactionHistory, first.value(QStringLiteral("page_trn_data")).toArray(),
        &TabletAdapter::orderTransactionHistoryChanged);
    // The page's ink is rendered in the background; its metadata is set at once.
    renderServerInk(ResidentRecords::text(first, QStringLiteral("file_data")));
    setPatientMetaData(jsonObjectFromString(ResidentRecords::text(first, QStringLiteral("metadata"))));
    emit patientMetaDataChanged(m_patientMetaData);
    qInfo() << "end parsePatientOrderDetailsJsonDocument";
}

void TabletAdapter::loadMorePrescriptions(QString patient_code)
{
    // With one order or none there is nothing further to ask for; otherwise the second-to-last
    // order's dt_last_used marks where to go on: with 5 orders, index 3.
    if (m_patientOrders.size() <= 1)
        return;
    addProcess(High, PATIENT_NEXT_PREV_PAGE_INFO, patient_code,
        ResidentRecords::text(
            m_patientOrders.at(m_patientOrders.size() - 2).toObject(), QStringLiteral("dt_last_used")),
        QString());
}

void TabletAdapter::parsePatientNextPrevJsonDocument(QJsonDocument jsonDoc, QString patient_code)
{
    // Whether the pages belong to the opened resident is decided here and passed along with the
    // list moved in.
    m_patientOrders = ResidentOrders::withFurtherPages(
        cacheFolder(), patient_code, jsonDoc, patient_code == currentPatientCode, std::move(m_patientOrders));
    emit patientOrdersChanged(m_patientOrders);
}

void TabletAdapter::renderServerInk(const QString &ink)
{
    const QString layer = dataDirectory() + DataFiles::inkLayer;
    // The overlay is rendered on the pool; the result comes back with the facade as context, which
    // the destructor waits for.
    backgroundTasks().post(
        this, [layer, ink] { return renderOverlayInPlace(layer, ink); },
        [this](bool rendered) {
            if (!rendered) {
                // The overlay left in the folder holds another page's ink: the page is not shown over it.
                qWarning() << "The ink of the server's page can not be written (is the disk full or "
                              "read-only?): the page is not opened";
                m_orders->closeOpenPrescriptionPage();
                emit prescriptionOpenRefused(PageOpen::inkNotStoredMessage());
                return;
            }
            qInfo() << "emit render image ready signal";
            // Which signal tells the pages depends on whether the page was opened for the viewer
            // editor.
            if (m_directToViewerPrescriptionEditor)
                emit viewerRenderedImageReady(QString());
            else
                emit renderedImageReady(QString());
        });
}

QJsonArray TabletAdapter::getResidentOldData(QString patientCode)
{
    // The first patient record's pageInfoData; a missing cache or record gives an empty array.
    return ResidentRecords::responseArray(
        recordCaches().residentSummary(patientCode), QStringLiteral("patientData"))
        .at(0)
        .toObject()
        .value(QStringLiteral("pageInfoData"))
        .toArray();
}

// ---- Binders ----------------------------------------------------------------------------------

void TabletAdapter::getBinderPrescriptionsList_api()
{
    qInfo() << "getting binder prescription list";
    // Without a mobile URL nothing is loaded or queued.
    if (setting(MOBILE_URL).isEmpty()) {
        qDebug() << "Empty mobile URL";
        return;
    }
    // A cached first page rebuilds the binder from the cache; otherwise the dates are cleared and
    // page "1" is queued with the new range.
    if (cacheExists(DataFiles::prescriptionListPage(QStringLiteral("1")))) {
        prepareBinderPrescription();
        return;
    }
    clearBinderDates();
    addProcess(High, BINDER_PRESCRIPTION, binderFromDate(), binderToDate(), QStringLiteral("1"));
}

void TabletAdapter::getBinderAdmissionList_api()
{
    qInfo() << "getting binder admission list";
    if (setting(MOBILE_URL).isEmpty()) {
        qDebug() << "Empty mobile URL";
        return;
    }
    if (cacheExists(DataFiles::admissionListPage(QStringLiteral("1")))) {
        prepareBinderAdmission();
        return;
    }
    // Admissions are queued at HighDynamicSync, starting with page "1".
    addProcess(HighDynamicSync, BINDER_ADMISSION, QStringLiteral("1"), QString(), QString());
}

void TabletAdapter::getBinderViewerList_api()
{
    qInfo().noquote() << getTimeStamp() << "getting binder viewer list";
    if (setting(MOBILE_URL).isEmpty()) {
        qDebug().noquote() << getTimeStamp() << "Empty mobile URL, can not get binder viewer";
        return;
    }
    if (cacheExists(DataFiles::viewerList)) {
        prepareBinderViewer();
        return;
    }
    addProcess(High, BINDER_VIEWER, QString(), QString(), QStringLiteral("1"));
}

void TabletAdapter::prepareBinderPrescription()
{
    // The binder shows only the server's rows; the proxy is given the model again after the
    // rebuild.
    const int rows = m_binders->rebuildPrescriptions();
    parseBinderArchivedPrescriptionOrders();
    qInfo() << "binder prescriptions new size:" << rows;
    m_binderPrescriptionProxyModel->setSourceModel(m_binderPrescriptionModel);
}

void TabletAdapter::prepareBinderAdmission()
{
    const int rows = m_binders->rebuildAdmissions();
    // Archived admissions are not added; the model is set again and the page is told.
    parseBinderAdmissionArchivedOrders();
    qInfo() << "admission model new size:" << rows;
    m_binderAdmissionProxyModel->setSourceModel(m_binderAdmissionModel);
    emit binderAdmissionModelUpdated();
}

void TabletAdapter::prepareBinderViewer()
{
    m_binders->rebuildViewer();
    // Archived pages are prepended after the rebuild, so they stay on top.
    parseBinderViewerArchivedOrders();
    m_binderViewerProxyModel->setSourceModel(m_binderViewerModel);
    emit binderPrescriptionModelUpdated();
    qInfo().noquote() << getTimeStamp() << "binder viewer new size:" << m_binderViewerModel->rowCount();
}

QVector<PrescriptionModelItem> TabletAdapter::parseBinderPrescriptionDoc(QJsonDocument jsonDoc)
{
    return m_binders->parsePrescriptions(jsonDoc);
}

QVector<AdmissionModelItem> TabletAdapter::parseBinderAdmissionDoc(QJsonDocument jsonDoc)
{
    return m_binders->parseAdmissions(jsonDoc);
}

QVector<ViewerModelItem> TabletAdapter::parseBinderViewerDoc(QJsonDocument jsonDoc)
{
    return m_binders->parseViewer(jsonDoc);
}

void TabletAdapter::binderPrescriptionSearch(Priority priority)
{
    check_for_mandatory_data();
    // The mandatory data is checked before the search runs again over the binder's dates.
    m_binders->researchPrescriptions(priority, binderFromDate(), binderToDate());
}

bool TabletAdapter::binderPrescriptionSearchCore(int first_page, int pages_count, Priority priority)
{
    return m_binders->searchPrescriptions(
        first_page, pages_count, priority, binderFromDate(), binderToDate());
}

bool TabletAdapter::binderPrescriptionViewMoreOrders()
{
    // The stored count of prescriptions tells the binders how many rows are already listed.
    return m_binders->viewMorePrescriptions(setting(PRESCRIPTION_COUNT), binderFromDate(), binderToDate());
}

void TabletAdapter::binderAdmissionSearch()
{
    m_binders->researchAdmissions();
}

bool TabletAdapter::binderAdmissionSearchCore(int first_page, int pages_count)
{
    return m_binders->searchAdmissions(first_page, pages_count);
}

bool TabletAdapter::binderAdmissionViewMoreOrders()
{
    // The stored count of books plays the same part for admissions.
    return m_binders->viewMoreAdmissions(setting(BOOK_COUNT));
}

void TabletAdapter::onBinderNewAdmissionRefreshClicked()
{
    check_for_mandatory_data();
    binderAdmissionSearch();
}

bool TabletAdapter::addLegacyPagesToAdmissionBook(QJsonArray pagesArray, QString bookId, bool inSync)
{
    // During a sync, queued missing pages stop the book here with false and leave it unchanged;
    // otherwise the book is reset to one blank entry per page and rendering is asked for.
    if (inSync && m_binders->queueMissingBookPages(pagesArray))
        return false;
    resetAdmissionBook();
    addNewAdmissionPage(pagesArray.size());
    const AdmissionPapers papers = admissionPapers();
    emit onAddLegacyPagesToAdmissionBook(
        papers.version1, papers.version2, papers.type1, papers.type2, bookId, pagesArray);
    return true;
}
