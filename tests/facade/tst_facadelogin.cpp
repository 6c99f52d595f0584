// Users, login and the screen lock through the real facade and the stand-in care server: the
// start-up decision, the login table, failed logins per user name, the unlock sequence with its
// lock-down across a restart, and the lock state of the device report.
#include "closedendpoint.h"
#include "facadefixture.h"
#include "failurerecord.h"
#include "fakecareserver.h"
#include "fakeloginclock.h"
#include "filebytes.h"
#include "leftlockfile.h"
#include "logcapture.h"
#include "loginthrottle.h"
#include "platformpaths.h"
#include "sessionfiles.h"
#include "slowsync.h"
#include "smalldisk.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace SessionFiles;

namespace {

const QString kOnline = QStringLiteral("Internet is Connected");
// How long a restart of the device takes; its clock shows this much when the program starts.
constexpr qint64 kDeviceRestartMs = 60000;

} // namespace

class TestFacadeLogin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startDecision_data();
    void startDecision();
    void login_data();
    void login();
    void failedLoginsPerUserName();
    void anotherUsersLoginLeavesALockOutInPlace();
    void unlockSequenceAcrossARestart();
    void unlockDuringAReportIsReportedNext();
    void unlockWaitsAfterRepeatedFailures();
    void waitsHoldOnADiskThatCannotBeWritten_data();
    void waitsHoldOnADiskThatCannotBeWritten();
    void lockDownHoldsWhenTheStatisticsCannotBeWritten_data();
    void lockDownHoldsWhenTheStatisticsCannotBeWritten();
    void unlockWaitHoldsWhenTheClockIsSetForward();
    void waitsHoldOverRestartsOnABrokenDisk_data();
    void waitsHoldOverRestartsOnABrokenDisk();
    void rightPinUnlocksAfterARestartOnABrokenDisk_data();
    void rightPinUnlocksAfterARestartOnABrokenDisk();
    void newDeviceKeepsTheCountsItsFirstStartRecorded();
    void lockDownCountedOnlyInTheStatisticsHolds_data();
    void lockDownCountedOnlyInTheStatisticsHolds();
    void lockDownTakenOverHoldsWhereNoRecordCanBeWritten_data();
    void lockDownTakenOverHoldsWhereNoRecordCanBeWritten();
    void removalsAndTheLockDown_data();
    void removalsAndTheLockDown();
    void deviceStartOnASlowDiskKnowsTheCounts_data();
    void deviceStartOnASlowDiskKnowsTheCounts();
    void removalLeavesNoRecordBehindOnASlowDisk_data();
    void removalLeavesNoRecordBehindOnASlowDisk();

private:
    TabletAdapter *start();
    // Puts a small file system over the folder and leaves it full or read-only.
    void breakDisk(SmallDisk &disk, const QString &folder, const QString &fault);
    void writeSessionFiles();
    // Starts the program for alice, then breaks the data folder.
    void startOnBrokenDisk(SmallDisk &disk, const QString &fault);
    // Starts the program again on the same folders, locked; after a restart of the device its
    // clock begins again and the runtime folder is empty.
    TabletAdapter *restart(bool device);
    void setPriorUser();
    QStringList userSettings() const;
    // The lock page's and the login page's records in the data folder and their copies in the
    // runtime folder.
    QStringList records() const;
    // Three wrong PINs on the lock page of alice's device.
    TabletAdapter *startLockedDown();
    // A logout, or a reconfiguration command ("reconfiguration", "factory reset", "erase all data").
    static void remove(TabletAdapter *f, const QString &removal);

    std::unique_ptr<FacadeFixture> m_fixture;
    std::unique_ptr<FakeCareServer> m_server;
    // The clocks of the login and unlock throttles.
    FakeLoginClock m_clock;
};

void TestFacadeLogin::init()
{
    m_clock = FakeLoginClock();
    m_fixture = std::make_unique<FacadeFixture>();
    m_fixture->loginClock = &m_clock;
    m_server = std::make_unique<FakeCareServer>();
    QVERIFY(m_server->start());
    // A configured device: endpoint, identity, store, facility and unit.
    QDir().mkpath(m_fixture->app.filePath(QStringLiteral("conf")));
    QVERIFY(writeFileBytes(m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin")),
        "MOBILE_URL::" + m_server->url().toString().toUtf8()
            + "\nUUID_CODE::4f1c2a7e-test\nWIFI_MAC_ADDRESS::02:00:00:00:00:01\nSTORE_CODE::S1\n"
              "FACILITY_CODE::F1\nUNIT_CODE::U1\nMACHINE_NO::M-17\n"));
}

void TestFacadeLogin::cleanup()
{
    m_fixture.reset();
    m_server.reset();
}

TabletAdapter *TestFacadeLogin::start()
{
    TabletAdapter *facade = m_fixture->start();
    writeSessionFiles();
    return facade;
}

void TestFacadeLogin::writeSessionFiles()
{
    const QString data = m_fixture->dataDir();
    QVERIFY(writeUsers(data,
        { user(QStringLiteral("alice"), QStringLiteral("U1"), QStringLiteral("APP_USER"),
              QStringLiteral("NUR"), QStringLiteral("1234"), passwordHash(QStringLiteral("Secret#1"))),
            user(QStringLiteral("dora"), QStringLiteral("U4"), QStringLiteral("APP_USER"),
                QStringLiteral("NURDOC"), QStringLiteral("4321"),
                passwordHash(QStringLiteral("Doctor#1"))) }));
    QVERIFY(writeMasterPins(
        data, { { QStringLiteral("MANAGER"), QStringLiteral("MGR"), QStringLiteral("9999") } }));
    QVERIFY(writeMenuAccess(data,
        { { QStringLiteral("APP_USER"), QJsonObject { { QStringLiteral("DASHBORD"), QStringLiteral("X") } } },
            { QStringLiteral("MANAGER"),
                QJsonObject { { QStringLiteral("SETTINGFACTRESET"), QStringLiteral("X") } } } }));
    QVERIFY(writeSupportContacts(data,
        { { QStringLiteral("Help desk"), QStringLiteral("555-0100") },
            { QStringLiteral("Night nurse"), QStringLiteral("555-0199") } }));
}

void TestFacadeLogin::setPriorUser()
{
    FacadeFixture::setSetting(USER_CODE, QStringLiteral("OLD"));
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("olduser"));
    FacadeFixture::setSetting(ROLE_CODE, QStringLiteral("OLDROLE"));
    FacadeFixture::setSetting(ROLE_TYPE, QStringLiteral("OLDTYPE"));
    FacadeFixture::setSetting(ROLE_GROUP_CODE, QStringLiteral("OLDGROUP"));
    epaper_settings->store();
}

// USER_CODE, USER_NAME, ROLE_CODE, ROLE_TYPE and ROLE_GROUP_CODE as the settings file holds them.
QStringList TestFacadeLogin::userSettings() const
{
    epaper_settings->sync();
    QStringList values;
    for (SettingsKeys key : { USER_CODE, USER_NAME, ROLE_CODE, ROLE_TYPE, ROLE_GROUP_CODE })
        values << FacadeFixture::setting(key);
    return values;
}

void TestFacadeLogin::startDecision_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("action");
    for (const bool online : { true, false }) {
        const char *state = online ? "online" : "offline";
        QTest::addRow("no endpoint, %s", state) << "" << true << true << online << false << ""
                                                << "";
        QTest::addRow("not configured, %s", state)
            << "server" << false << false << online << true << "storesChanged"
            << "getDrpStores";
        QTest::addRow("configured, nobody logged in, %s", state)
            << "server" << true << false << online << true << "tabletUserChanged"
            << "getAllUser";
        QTest::addRow("configured, logged in, %s", state)
            << "server" << true << true << online << true << "residentlistReady"
            << "getDrpPaperType";
    }
}

// The page a start shows is chosen before any server answer: offline the queue holds the first
// call back, and the user must not look at an empty screen meanwhile.
void TestFacadeLogin::startDecision()
{
    QFETCH(QString, url);
    QFETCH(bool, configured);
    QFETCH(bool, loggedIn);
    QFETCH(bool, online);
    QFETCH(bool, valid);
    QFETCH(QString, signal);
    QFETCH(QString, action);
    TabletAdapter *f = start();
    FacadeFixture::setSetting(MOBILE_URL, url.isEmpty() ? QString() : m_server->url().toString());
    if (!configured)
        FacadeFixture::setSetting(UNIT_CODE, QString());
    FacadeFixture::setSetting(USER_CODE, loggedIn ? QStringLiteral("U1") : QString());
    f->setProperty("lastInternetDown", online ? kOnline : QStringLiteral("2026-01-01 10:00:00"));
    QSignalSpy userChanged(f, &TabletAdapter::tabletUserChanged);
    QSignalSpy ready(f, &TabletAdapter::residentlistReady);
    QSignalSpy stores(f, &TabletAdapter::storesChanged);
    m_server->clearRequests();
    const int before = f->queuedItems().size() + f->callsInFlight();
    QCOMPARE(f->validateMobileUrl(), valid);
    QCOMPARE(userChanged.count(), signal == QLatin1String("tabletUserChanged") ? 1 : 0);
    QCOMPARE(ready.count(), signal == QLatin1String("residentlistReady") ? 1 : 0);
    QCOMPARE(stores.count(), signal == QLatin1String("storesChanged") ? 1 : 0);
    if (action.isEmpty()) {
        QCOMPARE(f->queuedItems().size() + f->callsInFlight(), before);
        return;
    }
    if (!online) {
        QVERIFY(f->queuedItems().size() + f->callsInFlight() > before);
        return;
    }
    QTRY_VERIFY(!m_server->requestsFor(action).isEmpty());
}

void TestFacadeLogin::login_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("marker"); // LOGOUT or SWITCH_USER set to "1" before the login
    QTest::addColumn<QString>("server"); // how the server answers loginUser
    QTest::addColumn<bool>("returns");
    QTest::addColumn<QString>("outcome"); // what the pages hear
    QTest::addColumn<QStringList>("stored"); // the user's settings afterwards
    const QStringList old { QStringLiteral("OLD"), QStringLiteral("olduser"), QStringLiteral("OLDROLE"),
        QStringLiteral("OLDTYPE"), QStringLiteral("OLDGROUP") };
    const QStringList alice { QStringLiteral("U1"), QStringLiteral("alice"), QStringLiteral("NUR"),
        QStringLiteral("TYPE-U1"), QStringLiteral("APP_USER") };
    const QStringList support { QString(), QStringLiteral("support_user"), QStringLiteral("MGR"), QString(),
        QStringLiteral("MANAGER") };
    QTest::newRow("PIN, server accepts") << "alice"
                                         << "1234" << true << ""
                                         << "accept" << true << "loadingResidentsData" << alice;
    QTest::newRow("password, server accepts") << "alice"
                                              << "Secret#1" << true << ""
                                              << "accept" << true << "loadingResidentsData" << alice;
    QTest::newRow("support user with a master PIN") << "support_user"
                                                    << "9999" << true << ""
                                                    << "accept" << true << "loadingResidentsData" << support;
    QTest::newRow("wrong password") << "alice"
                                    << "Secret#2" << true << ""
                                    << "accept" << false << "timeout" << old;
    QTest::newRow("server refuses") << "alice"
                                    << "1234" << true << ""
                                    << "refuse" << true << "refused:Wrong password for this facility" << old;
    QTest::newRow("HTTP error")
        << "alice"
        << "1234" << true << ""
        << "http500" << true
        << "refused:The server could not check the login (HTTP 500), please try again later." << old;
    QTest::newRow("server unreachable") << "alice"
                                        << "1234" << true << ""
                                        << "unreachable" << true << "loadingResidentsData" << alice;
    QTest::newRow("offline") << "alice"
                             << "1234" << false << ""
                             << "accept" << true << "notifyLoginWithoutData" << alice;
    QTest::newRow("offline after a logout asks the server")
        << "alice"
        << "1234" << false << "LOGOUT"
        << "accept" << true << "loadingResidentsData" << alice;
    QTest::newRow("switching user") << "alice"
                                    << "1234" << true << "SWITCH_USER"
                                    << "accept" << true << "residentlistReady" << alice;
}

void TestFacadeLogin::login()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, online);
    QFETCH(QString, marker);
    QFETCH(QString, server);
    QFETCH(bool, returns);
    QFETCH(QString, outcome);
    QFETCH(QStringList, stored);
    TabletAdapter *f = start();
    setPriorUser();
    if (!marker.isEmpty())
        (*epaper_settings)[marker] = QStringLiteral("1");
    if (server == QLatin1String("refuse"))
        m_server->setResponse(QStringLiteral("loginUser"),
            FakeCareServer::Response::refused(QStringLiteral("Wrong password for this facility")));
    else if (server == QLatin1String("http500"))
        m_server->setResponse(QStringLiteral("loginUser"), FakeCareServer::Response::httpError(500));
    else if (server == QLatin1String("unreachable"))
        FacadeFixture::setSetting(MOBILE_URL, closedEndpoint());
    f->setProperty("lastInternetDown", online ? kOnline : QStringLiteral("2026-01-02 10:00:00"));
    m_server->clearRequests();

    QSignalSpy timeout(f, &TabletAdapter::timeout);
    QSignalSpy withoutData(f, &TabletAdapter::notifyLoginWithoutData);
    QSignalSpy validation(f, &TabletAdapter::passwordValidationSuccess);
    QSignalSpy loading(f, &TabletAdapter::loadingResidentsData);
    QSignalSpy ready(f, &TabletAdapter::residentlistReady);
    QSignalSpy replies(f, &TabletAdapter::apiResponseReceived);
    QCOMPARE(f->checkValidUser_api(name, password), returns);
    const bool asksServer = returns && (online || !marker.isEmpty());
    if (asksServer && !online) {
        // The queue holds calls back while offline; the connection comes back.
        f->setProperty("lastInternetDown", kOnline);
        f->onForceApiQueueStart();
    }
    if (asksServer) {
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(replies.begin(), replies.end(),
                                     [](const QList<QVariant> &r) {
                                         return r.at(2).toString() == QLatin1String("CHECK_VALID_USER");
                                     }),
            20000);
        if (server != QLatin1String("unreachable")) {
            const QList<FakeCareServer::Request> logins = m_server->requestsFor(QStringLiteral("loginUser"));
            QCOMPARE(logins.size(), 1);
            QCOMPARE(logins.first().bodyItem(QStringLiteral("username")), name);
            QCOMPARE(logins.first().bodyItem(QStringLiteral("password")), password);
        }
    } else {
        QVERIFY(m_server->requestsFor(QStringLiteral("loginUser")).isEmpty());
    }

    if (outcome == QLatin1String("timeout")) {
        QCOMPARE(timeout.count(), 1);
    } else if (outcome.startsWith(QLatin1String("refused:"))) {
        QCOMPARE(validation.count(), 1);
        QCOMPARE(validation.at(0).at(0).toBool(), false);
        QCOMPARE(validation.at(0).at(1).toString(), outcome.mid(8));
        QCOMPARE(loading.count() + ready.count(), 0);
    } else if (outcome == QLatin1String("notifyLoginWithoutData")) {
        QCOMPARE(withoutData.count(), 1);
    } else {
        QCOMPARE(loading.count(), outcome == QLatin1String("loadingResidentsData") ? 1 : 0);
        QCOMPARE(ready.count(), outcome == QLatin1String("residentlistReady") ? 1 : 0);
        if (server == QLatin1String("accept"))
            QCOMPARE(validation.count(), 1);
        // The one-shot markers are gone after the login.
        QVERIFY(FacadeFixture::setting(LOGOUT).isEmpty());
        QVERIFY(FacadeFixture::setting(SWITCH_USER).isEmpty());
    }
    QCOMPARE(userSettings(), stored);
    QCOMPARE(f->property("userIsDoctor").toBool(), false);
}

void TestFacadeLogin::failedLoginsPerUserName()
{
    TabletAdapter *f = start();
    f->setProperty("lastInternetDown", QStringLiteral("2026-01-02 10:00:00"));
    QSignalSpy timeout(f, &TabletAdapter::timeout);
    QSignalSpy validation(f, &TabletAdapter::passwordValidationSuccess);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("Guess#%1").arg(i)));
    QCOMPARE(timeout.count(), 5);
    // The right PIN now is refused as well, with a clear message and without a check.
    QVERIFY(!f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("1234")));
    QCOMPARE(timeout.count(), 5);
    QCOMPARE(validation.count(), 1);
    QCOMPARE(validation.at(0).at(0).toBool(), false);
    QVERIFY(validation.at(0).at(1).toString().startsWith(
        QStringLiteral("Too many failed logins for this user. Please try again in ")));
    QVERIFY(FacadeFixture::setting(USER_NAME).isEmpty());
    // Another user is not affected.
    QVERIFY(f->checkValidUser_api(QStringLiteral("dora"), QStringLiteral("4321")));
    QCOMPARE(FacadeFixture::setting(USER_NAME), QStringLiteral("dora"));
    QVERIFY(f->property("userIsDoctor").toBool());

    // A restart does not lift it.
    m_fixture->stop();
    TabletAdapter *again = start();
    QSignalSpy validationAgain(again, &TabletAdapter::passwordValidationSuccess);
    QVERIFY(!again->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("1234")));
    QCOMPARE(validationAgain.count(), 1);
    QVERIFY(validationAgain.at(0).at(1).toString().startsWith(QStringLiteral("Too many failed logins")));
}

// Someone with an account of their own must not lift the lock-out of a name they are guessing.
void TestFacadeLogin::anotherUsersLoginLeavesALockOutInPlace()
{
    TabletAdapter *f = start();
    f->setProperty("lastInternetDown", QStringLiteral("2026-01-02 10:00:00"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(!f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("Guess#%1").arg(i)));
    QVERIFY(!f->checkValidUser_api(QStringLiteral("dora"), QStringLiteral("Typo#1")));
    QVERIFY(f->checkValidUser_api(QStringLiteral("dora"), QStringLiteral("4321")));
    QCOMPARE(FacadeFixture::setting(USER_NAME), QStringLiteral("dora"));

    QSignalSpy validation(f, &TabletAdapter::passwordValidationSuccess);
    QVERIFY(!f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("1234")));
    QCOMPARE(validation.count(), 1);
    QVERIFY(validation.at(0).at(1).toString().startsWith(QStringLiteral("Too many failed logins")));
    QCOMPARE(FacadeFixture::setting(USER_NAME), QStringLiteral("dora"));
}

void TestFacadeLogin::unlockSequenceAcrossARestart()
{
    TabletAdapter *f = start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    f->allowScreenLock();
    f->lockScreen();
    QVERIFY(f->property("screenLocked").toBool());
    QSignalSpy attemptsChanged(f, SIGNAL(unlockAttemptsChanged()));
    QSignalSpy messageChanged(f, SIGNAL(supportMessageChanged()));
    const QStringList texts {
        QStringLiteral(
            "There are 2 attemts left to lock down device,\nplease remember correct PIN or ask your manager "
            "to unlock."),
        QStringLiteral(
            "There is 1 attemt left to lock down device,\nplease do not try until you remember or get "
            "correct PIN."),
        QStringLiteral(
            "Your device is locked, please contact your manager or call support center.\nHelp desk : "
            "555-0100\nNight nurse : 555-0199\nMachine No : M-17"),
    };
    for (int attempt = 1; attempt <= 3; ++attempt) {
        f->unlockScreen(QStringLiteral("0000"));
        QCOMPARE(f->property("unlockAttempts").toInt(), attempt);
        QCOMPARE(attemptsChanged.count(), attempt);
        QCOMPARE(messageChanged.count(), attempt);
        QCOMPARE(f->property("supportMessage").toString(), texts.at(attempt - 1));
        QCOMPARE(FacadeFixture::statistic(LOGIN_ATTEMPTS), QString::number(attempt));
        QVERIFY(f->property("screenLocked").toBool());
    }
    QCOMPARE(f->getLockStatus(), QString::number(int(LOCKED_WRONG_ATTEMPTS)));
    QCOMPARE(FacadeFixture::statistic(LOCK_STATUS), QStringLiteral("LOCKED_WRONG_ATTEMPTS"));

    // A restart keeps the count: the lock-down stays.
    m_fixture->stop();
    f = start();
    QCOMPARE(f->property("unlockAttempts").toInt(), 3);
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    f->allowScreenLock();
    f->lockScreen();
    f->prepareSupportMessage();
    QCOMPARE(f->property("supportMessage").toString(), texts.at(2));
    // After the wait the three failures earned, the user's own right PIN no longer opens it; the
    // count goes on, the text stays.
    m_clock.pass(30000);
    f->unlockScreen(QStringLiteral("1234"));
    QCOMPARE(f->property("unlockAttempts").toInt(), 4);
    QVERIFY(f->property("screenLocked").toBool());
    QCOMPARE(f->property("supportMessage").toString(), texts.at(2));
    QVERIFY(FacadeFixture::setting(RESET_PASSCODE_ROLE).isEmpty());

    // Once the wait the fourth failure earned is over, a manager's master PIN opens it, and the
    // device report names who did.
    m_clock.pass(60000);
    f->setProperty("lastInternetDown", kOnline);
    m_server->clearRequests();
    f->unlockScreen(QStringLiteral("9999"));
    QCOMPARE(f->property("unlockAttempts").toInt(), 0);
    QVERIFY(!f->property("screenLocked").toBool());
    QVERIFY(f->property("supportMessage").toString().isNull());
    QCOMPARE(FacadeFixture::setting(ROLE_GROUP_CODE), QStringLiteral("MANAGER"));
    QCOMPARE(FacadeFixture::statistic(LOGIN_ATTEMPTS), QStringLiteral("0"));
    QCOMPARE(f->property("accessRoles").toJsonObject().value(QStringLiteral("SETTINGFACTRESET")).toString(),
        QStringLiteral("X"));
    QCOMPARE(f->getLockStatus(), QString::number(int(UNLOCKED)));
    // The report waiting since the start goes out with the next turn of the queue.
    const auto waiting = f->queuedItems();
    QVERIFY(std::any_of(waiting.begin(), waiting.end(),
        [](const RMQueue<processItem>::Item &item) { return item.value.process == UPDATE_DEVICE_HEALTH; }));
    f->onForceApiQueueStart();
    QTRY_VERIFY(!m_server->requestsFor(QStringLiteral("unitHealthStatus")).isEmpty());
    const FakeCareServer::Request report = m_server->requestsFor(QStringLiteral("unitHealthStatus")).last();
    QCOMPARE(report.bodyItem(QStringLiteral("reset_passcode_by")), QStringLiteral("MGR"));
    QCOMPARE(report.bodyItem(QStringLiteral("login_attempt")), QStringLiteral("0"));
}

// A manager opens a locked-down device while a device report built before is on its way: that
// report's answer leaves the unlock to the next report, which names the manager.
void TestFacadeLogin::unlockDuringAReportIsReportedNext()
{
    TabletAdapter *f = start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    f->setProperty("lastInternetDown", kOnline);
    f->allowScreenLock();
    f->lockScreen();
    for (int attempt = 0; attempt < 3; ++attempt)
        f->unlockScreen(QStringLiteral("0000"));
    // One call that never ends holds one of the two places, so the next report waits for the
    // answer of the one on its way.
    m_server->setResponse(QStringLiteral("getAllUser"), FakeCareServer::Response::hanging());
    m_server->queueResponse(
        QStringLiteral("unitHealthStatus"), FakeCareServer::Response::accepted().delayed(500));
    m_server->clearRequests();
    f->getUsers_api(High, true);
    f->updateDeviceHealth_api();
    f->onForceApiQueueStart();
    QTRY_COMPARE(m_server->requestsFor(QStringLiteral("unitHealthStatus")).size(), 1);
    QVERIFY(m_server->requestsFor(QStringLiteral("unitHealthStatus"))
                .first()
                .bodyItem(QStringLiteral("reset_passcode_by"))
                .isEmpty());

    m_clock.pass(30000);
    f->unlockScreen(QStringLiteral("9999"));
    QVERIFY(!f->property("screenLocked").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("unitHealthStatus")).size(), 2, 10000);
    QCOMPARE(m_server->requestsFor(QStringLiteral("unitHealthStatus"))
                 .last()
                 .bodyItem(QStringLiteral("reset_passcode_by")),
        QStringLiteral("MGR"));
}

// From the third failed PIN on, the lock page waits before it checks any PIN again, the super
// user's included: 30 s, doubling with every further failure, at most an hour, across a restart.
void TestFacadeLogin::unlockWaitsAfterRepeatedFailures()
{
    provisionSuperUserPin(m_fixture->app.appDir(), QStringLiteral("2468"));
    TabletAdapter *f = start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    f->allowScreenLock();
    f->lockScreen();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        f->unlockScreen(QStringLiteral("0000"));
        QCOMPARE(f->property("unlockWaitSeconds").toInt(), 0);
    }
    QSignalSpy waitChanged(f, SIGNAL(unlockWaitSecondsChanged()));
    f->unlockScreen(QStringLiteral("0000"));
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 30);
    QCOMPARE(waitChanged.count(), 1);

    // Every PIN is refused unchecked while the wait runs, and the refusal does not count.
    for (const QString &pin : { QStringLiteral("2468"), QStringLiteral("9999"), QStringLiteral("1234") }) {
        f->unlockScreen(pin);
        QVERIFY2(f->property("screenLocked").toBool(), qPrintable(pin));
        QCOMPARE(f->property("unlockAttempts").toInt(), 3);
    }
    // The page's count-down follows the clock.
    m_clock.pass(10000);
    QTRY_COMPARE(f->property("unlockWaitSeconds").toInt(), 20);
    m_clock.pass(19999);
    f->unlockScreen(QStringLiteral("2468"));
    QVERIFY(f->property("screenLocked").toBool());
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 1);

    // The next failure doubles the wait, and a restart keeps it.
    m_clock.pass(1);
    f->unlockScreen(QStringLiteral("0000"));
    QCOMPARE(f->property("unlockAttempts").toInt(), 4);
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 60);
    m_fixture->stop();
    f = start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    f->allowScreenLock();
    f->lockScreen();
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 60);
    f->unlockScreen(QStringLiteral("2468"));
    QVERIFY(f->property("screenLocked").toBool());

    // Doubling stops at an hour.
    const int expected[] = { 120, 240, 480, 960, 1920, 3600, 3600 };
    for (int wait : expected) {
        m_clock.pass(qint64(f->property("unlockWaitSeconds").toInt()) * 1000);
        f->unlockScreen(QStringLiteral("0000"));
        QCOMPARE(f->property("unlockWaitSeconds").toInt(), wait);
    }

    // Once the wait is over the super user's PIN opens the device, and the wait is gone.
    m_clock.pass(3600 * 1000);
    f->unlockScreen(QStringLiteral("2468"));
    QVERIFY(!f->property("screenLocked").toBool());
    QCOMPARE(f->property("unlockAttempts").toInt(), 0);
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 0);
    QCOMPARE(FacadeFixture::setting(ROLE_GROUP_CODE), QStringLiteral("SUPER_USER"));
    f->lockScreen();
    f->unlockScreen(QStringLiteral("0000"));
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 0);
}

void TestFacadeLogin::breakDisk(SmallDisk &disk, const QString &folder, const QString &fault)
{
    QVERIFY2(disk.mountOver(folder, 512), qPrintable(disk.error()));
    if (fault == QLatin1String("full")) {
        QVERIFY2(disk.fill(), qPrintable(disk.error()));
        return;
    }
    // The facade's threads write the folder now and then; a file open for writing keeps the
    // file system from turning read-only until it is closed.
    QTRY_VERIFY2(disk.makeReadOnly(), qPrintable(disk.error()));
}

void TestFacadeLogin::waitsHoldOnADiskThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("full") << "full";
    QTest::newRow("read-only") << "read-only";
}

// The data folder fills up or turns read-only while the program runs: the waits hold all the same.
// The records of the failed logins and PINs are written in place on the full disk; on the
// read-only one the log says the count could not be saved there.
void TestFacadeLogin::waitsHoldOnADiskThatCannotBeWritten()
{
    QFETCH(QString, fault);
    const QString reason = SmallDisk::unavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    provisionSuperUserPin(m_fixture->app.appDir(), QStringLiteral("2468"));
    TabletAdapter *f = start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    SmallDisk disk;
    breakDisk(disk, m_fixture->dataDir(), fault);
    if (QTest::currentTestFailed())
        return;
    LogCapture log;

    // The lock page checks three wrong PINs, then none, the super user's included.
    f->allowScreenLock();
    f->lockScreen();
    for (int i = 0; i < 20; ++i)
        f->unlockScreen(QStringLiteral("0000"));
    QCOMPARE(f->property("unlockAttempts").toInt(), 3);
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 30);
    f->unlockScreen(QStringLiteral("2468"));
    QVERIFY(f->property("screenLocked").toBool());
    const int notSaved = log.count(QtWarningMsg, QStringLiteral("count could not be saved"));
    if (fault == QLatin1String("full"))
        QCOMPARE(notSaved, 0);
    else
        QVERIFY(notSaved > 0);

    // The login page checks five wrong passwords of a user, then refuses that user unchecked.
    QSignalSpy wrong(f, &TabletAdapter::timeout);
    QSignalSpy refused(f, &TabletAdapter::passwordValidationSuccess);
    for (int i = 0; i < 10; ++i)
        QVERIFY(!f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("Guess#%1").arg(i)));
    QCOMPARE(wrong.count(), 5);
    QCOMPARE(refused.count(), 5);
    QVERIFY(!f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("Secret#1")));
    QCOMPARE(refused.count(), 6);
    QCOMPARE(refused.last().at(0).toBool(), false);

    // The waits end when their time is over.
    m_clock.pass(60000);
    f->unlockScreen(QStringLiteral("2468"));
    QVERIFY(!f->property("screenLocked").toBool());
}

void TestFacadeLogin::lockDownHoldsWhenTheStatisticsCannotBeWritten_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("full folder") << "full";
    QTest::newRow("writable folder") << QString();
}

// The statistics folder holds the lock file of a write under way in this process (as a copy of the
// folder or a crash leaves it), and cannot be written (full or read-only) or can: the lock-down
// holds all the same, for the rest of the run and over a restart, as the failed PINs are counted
// where a broken statistics folder cannot lose them.
void TestFacadeLogin::lockDownHoldsWhenTheStatisticsCannotBeWritten()
{
    QFETCH(QString, fault);
    const QString reason = SmallDisk::unavailableReason();
    if (!fault.isEmpty() && !reason.isEmpty())
        QSKIP(qPrintable(reason));
    TabletAdapter *f = start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    epaper_settings->store();
    QVERIFY(epaper_settings->waitForIdle(10000) && epaper_stats->waitForIdle(10000));
    const QString conf = m_fixture->app.filePath(QStringLiteral("conf"));
    QVERIFY(leaveLockFile(conf + QStringLiteral("/Vardeon_stats.ini.lock")));
    SmallDisk disk;
    if (!fault.isEmpty()) {
        breakDisk(disk, conf, fault);
        if (QTest::currentTestFailed())
            return;
    }
    f->allowScreenLock();
    f->lockScreen();
    for (int i = 0; i < 3; ++i)
        f->unlockScreen(QStringLiteral("0000"));
    QCOMPARE(f->property("unlockAttempts").toInt(), 3);
    m_clock.pass(30000);
    f->unlockScreen(QStringLiteral("1234"));
    QVERIFY(f->property("screenLocked").toBool());
    QCOMPARE(f->property("unlockAttempts").toInt(), 4);
    QCOMPARE(FacadeFixture::statistic(LOGIN_ATTEMPTS), QStringLiteral("4"));
    QCOMPARE(f->getLockStatus(), QString::number(int(LOCKED_WRONG_ATTEMPTS)));
    if (fault.isEmpty())
        QTRY_VERIFY(
            readFileBytes(conf + QStringLiteral("/Vardeon_stats.ini")).contains("LOGIN_ATTEMPTS=4\n"));

    m_fixture->stop();
    f = start();
    QCOMPARE(f->property("unlockAttempts").toInt(), 4);
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    f->allowScreenLock();
    f->lockScreen();
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 60);
    m_clock.pass(60000);
    // The nurse's own PIN does not open a locked-down tablet.
    f->unlockScreen(QStringLiteral("1234"));
    QVERIFY(f->property("screenLocked").toBool());
}

// Whoever sets the tablet's time forward by the wait does not end it: the time since the device
// started counts it too, also over a restart of the program.
void TestFacadeLogin::unlockWaitHoldsWhenTheClockIsSetForward()
{
    provisionSuperUserPin(m_fixture->app.appDir(), QStringLiteral("2468"));
    TabletAdapter *f = start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    f->allowScreenLock();
    f->lockScreen();
    for (int i = 0; i < 3; ++i)
        f->unlockScreen(QStringLiteral("0000"));
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 30);
    m_clock.wall += 3600 * 1000;
    f->unlockScreen(QStringLiteral("2468"));
    QVERIFY(f->property("screenLocked").toBool());
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 30);
    m_fixture->stop();
    f = start();
    f->allowScreenLock();
    f->lockScreen();
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 30);
    m_clock.pass(30000);
    f->unlockScreen(QStringLiteral("2468"));
    QVERIFY(!f->property("screenLocked").toBool());
}

void TestFacadeLogin::startOnBrokenDisk(SmallDisk &disk, const QString &fault)
{
    start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    epaper_settings->store();
    breakDisk(disk, m_fixture->dataDir(), fault);
}

TabletAdapter *TestFacadeLogin::restart(bool device)
{
    m_fixture->stop();
    if (device) {
        m_clock.pass(kDeviceRestartMs);
        m_clock.restartDevice(kDeviceRestartMs);
        QDir(PlatformPaths::runtimeDir()).removeRecursively();
    }
    TabletAdapter *f = m_fixture->start();
    f->allowScreenLock();
    f->lockScreen();
    return f;
}

void TestFacadeLogin::waitsHoldOverRestartsOnABrokenDisk_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("afterDeviceRestart");
    // On the full disk what was left of the 120 s, an hour on the read-only one (nothing tells
    // what was counted before the start).
    QTest::newRow("full") << "full" << 60;
    QTest::newRow("read-only") << "read-only" << 3600;
}

// The data folder fills up or turns read-only; wrong PINs and passwords, then the program starts
// again, and then the device: no start lifts the waits, the super user's PIN included.
void TestFacadeLogin::waitsHoldOverRestartsOnABrokenDisk()
{
    QFETCH(QString, fault);
    QFETCH(int, afterDeviceRestart);
    const QString reason = SmallDisk::unavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    provisionSuperUserPin(m_fixture->app.appDir(), QStringLiteral("2468"));
    SmallDisk disk;
    startOnBrokenDisk(disk, fault);
    if (QTest::currentTestFailed())
        return;
    TabletAdapter *f = restart(false);
    // Each wrong PIN once the wait before it is over: the fifth earns 120 s.
    for (int i = 0; i < 5; ++i) {
        m_clock.pass(qint64(f->property("unlockWaitSeconds").toInt()) * 1000);
        f->unlockScreen(QStringLiteral("0000"));
    }
    for (int i = 0; i < 5; ++i)
        QVERIFY(!f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("Guess#%1").arg(i)));
    m_clock.pass(1000);

    f = restart(false);
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 119);
    f->unlockScreen(QStringLiteral("2468"));
    QVERIFY(f->property("screenLocked").toBool());
    QSignalSpy refused(f, &TabletAdapter::passwordValidationSuccess);
    QVERIFY(!f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("Secret#1")));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().at(1).toString(),
        QStringLiteral("Too many failed logins for this user. Please try again in 59 seconds."));

    f = restart(true);
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), afterDeviceRestart);
    if (afterDeviceRestart > 0) {
        f->unlockScreen(QStringLiteral("2468"));
        QVERIFY(f->property("screenLocked").toBool());
        m_clock.pass(qint64(afterDeviceRestart) * 1000);
        f = restart(false);
    }
    f->unlockScreen(QStringLiteral("2468"));
    QVERIFY(!f->property("screenLocked").toBool());
}

void TestFacadeLogin::rightPinUnlocksAfterARestartOnABrokenDisk_data()
{
    waitsHoldOnADiskThatCannotBeWritten_data();
}

// A nurse who mistyped once and finds the program started again opens the device with the right
// PIN at once: no wait is due.
void TestFacadeLogin::rightPinUnlocksAfterARestartOnABrokenDisk()
{
    QFETCH(QString, fault);
    const QString reason = SmallDisk::unavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    SmallDisk disk;
    startOnBrokenDisk(disk, fault);
    if (QTest::currentTestFailed())
        return;
    TabletAdapter *f = restart(false);
    f->unlockScreen(QStringLiteral("0000"));
    QVERIFY(f->property("screenLocked").toBool());
    f = restart(false);
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 0);
    f->unlockScreen(QStringLiteral("1234"));
    QVERIFY(!f->property("screenLocked").toBool());
    QCOMPARE(FacadeFixture::setting(ROLE_GROUP_CODE), QStringLiteral("APP_USER"));
}

// A new device gets its identity (the device key) at its first start. The failure records made at
// that start are encrypted under the key they are read with at every later one: no start reads
// them as records it cannot trust.
void TestFacadeLogin::newDeviceKeepsTheCountsItsFirstStartRecorded()
{
    QVERIFY(writeFileBytes(m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin")),
        "MOBILE_URL::" + m_server->url().toString().toUtf8() + '\n'));
    LogCapture log;
    m_fixture->start();
    QVERIFY(!FacadeFixture::setting(UUID_CODE).isEmpty());
    for (const char *name : { "unlockFailures.rec", "loginFailures.rec" }) {
        const QString path = m_fixture->dataDir() + QLatin1String(name);
        QVERIFY2(FailureRecord(path).read().valid, name);
    }
    m_fixture->stop();
    m_fixture->start();
    QVERIFY(!log.contains(QStringLiteral("Decryption authentication failed")));
}

QStringList TestFacadeLogin::records() const
{
    QStringList paths;
    for (const QString &folder : { m_fixture->dataDir(), PlatformPaths::runtimeDir() }) {
        for (const char *name : { "unlockFailures.rec", "loginFailures.rec" })
            paths << QDir(folder).filePath(QLatin1String(name));
    }
    return paths;
}

TabletAdapter *TestFacadeLogin::startLockedDown()
{
    TabletAdapter *f = start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    epaper_settings->store();
    f->allowScreenLock();
    f->lockScreen();
    for (int i = 0; i < 3; ++i)
        f->unlockScreen(QStringLiteral("0000"));
    return f;
}

void TestFacadeLogin::remove(TabletAdapter *f, const QString &removal)
{
    if (removal == QLatin1String("logout")) {
        f->appLogout();
        return;
    }
    const QMap<QString, ReconfigureTarget> targets { { QStringLiteral("reconfiguration"), Reconfigure },
        { QStringLiteral("factory reset"), FactoryReset },
        { QStringLiteral("erase all data"), EraseAllData } };
    emit f->notifyDeviceReconfigure(targets.value(removal));
}

void TestFacadeLogin::lockDownCountedOnlyInTheStatisticsHolds_data()
{
    QTest::addColumn<bool>("emptyRecords");
    QTest::newRow("no records") << false;
    QTest::newRow("records made but never written") << true;
}

// A device updated from a version that counted failed PINs only in the statistics: its lock-down
// holds at every later start, of the program and of the device, and the statistic keeps the count.
void TestFacadeLogin::lockDownCountedOnlyInTheStatisticsHolds()
{
    QFETCH(bool, emptyRecords);
    start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    epaper_settings->store();
    epaper_stats->setValue(STATISTICS_KEYS_TO_STR.value(LOGIN_ATTEMPTS), QStringLiteral("4"));
    QVERIFY(epaper_settings->waitForIdle(10000) && epaper_stats->waitForIdle(10000));
    m_fixture->stop();
    for (const QString &path : records()) {
        QFile::remove(path);
        if (emptyRecords)
            QVERIFY(writeFileBytes(path, QByteArray(2 * FailureRecord::kSlotBytes, '\0')));
    }
    TabletAdapter *f = nullptr;
    for (const bool device : { false, false, true }) {
        f = restart(device);
        QCOMPARE(f->property("unlockAttempts").toInt(), 4);
        QCOMPARE(FacadeFixture::statistic(LOGIN_ATTEMPTS), QStringLiteral("4"));
    }
    // The nurse's own PIN does not open the locked-down tablet.
    f->unlockScreen(QStringLiteral("1234"));
    QVERIFY(f->property("screenLocked").toBool());
    QCOMPARE(f->property("unlockAttempts").toInt(), 5);
}

void TestFacadeLogin::lockDownTakenOverHoldsWhereNoRecordCanBeWritten_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("attempts");
    // Slower than a start waits for the data folder's record.
    const QString slowRecord = QStringLiteral("record's syncs 4 s late");
    for (const QString &fault : { QStringLiteral("read-only"), QStringLiteral("full"), slowRecord }) {
        QTest::newRow(qPrintable(QStringLiteral("statistic only, %1").arg(fault)))
            << QStringLiteral("statistic only") << fault << 4;
    }
    for (const QString &fault : { QStringLiteral("read-only"), QStringLiteral("full") }) {
        QTest::newRow(qPrintable(QStringLiteral("reconfiguration, %1").arg(fault)))
            << QStringLiteral("reconfiguration") << fault << 3;
    }
}

// A count of failed PINs that only the statistic holds (a device updated from a version without
// the failure records, or one just reconfigured) is taken over at a start whose data folder cannot
// take the record (full, read-only, or slower than the start waits). No later start loses it,
// also once the hour of a start that did not know the count is over: the nurse's own PIN does not
// open the locked-down tablet.
void TestFacadeLogin::lockDownTakenOverHoldsWhereNoRecordCanBeWritten()
{
    QFETCH(QString, before);
    QFETCH(QString, fault);
    QFETCH(int, attempts);
    const bool slowRecord = fault.startsWith(QLatin1String("record's"));
    const QString reason = SmallDisk::unavailableReason();
    if (!slowRecord && !reason.isEmpty())
        QSKIP(qPrintable(reason));
    if (before == QLatin1String("reconfiguration")) {
        remove(startLockedDown(), before);
    } else {
        start();
        FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
        epaper_settings->store();
        epaper_stats->setValue(STATISTICS_KEYS_TO_STR.value(LOGIN_ATTEMPTS), QString::number(attempts));
    }
    QVERIFY(epaper_settings->waitForIdle(10000) && epaper_stats->waitForIdle(10000));
    m_fixture->stop();
    for (const QString &path : records())
        QFile::remove(path);
    SmallDisk disk;
    if (slowRecord) {
        std::vector<std::string> paths;
        for (const QString &path : records().mid(0, 2))
            paths.push_back(QFile::encodeName(path).toStdString());
        SlowSync::setDelay(paths, LoginThrottle::kStartRecordWaitMs + 1000);
    } else {
        breakDisk(disk, m_fixture->dataDir(), fault);
        if (QTest::currentTestFailed())
            return;
    }
    LogCapture log;
    TabletAdapter *f = nullptr;
    // A start of the device, one of the program, and one of the device again.
    for (const bool device : { true, false, true }) {
        f = restart(device);
        QCOMPARE(f->property("unlockAttempts").toInt(), attempts);
        QCOMPARE(FacadeFixture::statistic(LOGIN_ATTEMPTS), QString::number(attempts));
    }
    QVERIFY(log.contains(QStringLiteral("count before this start is unknown")));
    QCOMPARE(f->getLockStatus(), QString::number(int(LOCKED_WRONG_ATTEMPTS)));
    // Once the hour is over the PIN is checked, and counted. A reconfiguration removed the users
    // with the data files; where they are there, the nurse's own PIN is the right one.
    m_clock.pass(LoginThrottle::kUnknownWaitMs);
    f->unlockScreen(QStringLiteral("1234"));
    QVERIFY(f->property("screenLocked").toBool());
    QCOMPARE(f->property("unlockAttempts").toInt(), attempts + 1);
    if (before == QLatin1String("statistic only"))
        QVERIFY(log.contains(QStringLiteral("entered correct password although device is locked")));
    f = restart(false);
    QCOMPARE(f->property("unlockAttempts").toInt(), attempts + 1);
    if (slowRecord) {
        m_fixture->stop();
        QTRY_COMPARE_WITH_TIMEOUT(SlowSync::syncsUnderWay(), 0L, 30000);
        SlowSync::setDelay({}, 0);
    }
}

void TestFacadeLogin::removalsAndTheLockDown_data()
{
    QTest::addColumn<QString>("removal");
    QTest::addColumn<int>("attemptsAfter");
    QTest::addColumn<bool>("newIdentity");
    QTest::newRow("logout") << "logout" << 3 << false;
    QTest::newRow("reconfiguration") << "reconfiguration" << 3 << true;
    QTest::newRow("factory reset") << "factory reset" << 0 << true;
    QTest::newRow("erase all data") << "erase all data" << 0 << true;
}

// A logout or a reconfiguration keeps the lock-down over the restart that follows (the user stays
// the same). A factory reset or a data wipe starts the device as a new one: no failed PIN is
// counted any more. Where the device gets a new identity, nothing sealed under the old one is read.
void TestFacadeLogin::removalsAndTheLockDown()
{
    QFETCH(QString, removal);
    QFETCH(int, attemptsAfter);
    QFETCH(bool, newIdentity);
    TabletAdapter *f = startLockedDown();
    QCOMPARE(f->property("unlockAttempts").toInt(), 3);
    const QString identity = FacadeFixture::setting(UUID_CODE);
    LogCapture log;
    remove(f, removal);
    for (int i = 0; i < 2; ++i) {
        m_fixture->stop();
        f = m_fixture->start();
        QCOMPARE(f->property("unlockAttempts").toInt(), attemptsAfter);
        QCOMPARE(FacadeFixture::statistic(LOGIN_ATTEMPTS), QString::number(attemptsAfter));
    }
    QCOMPARE(FacadeFixture::setting(UUID_CODE) != identity, newIdentity);
    QVERIFY2(!log.contains(QStringLiteral("Decryption authentication failed")),
        qPrintable(log.messages().filter(QStringLiteral("Decryption")).join(QLatin1Char('\n'))));
}

void TestFacadeLogin::deviceStartOnASlowDiskKnowsTheCounts_data()
{
    QTest::addColumn<int>("syncMs");
    // Slower than a failed PIN waits for its record, quicker than a start waits.
    QTest::newRow("syncs 1 s late") << 1000;
    QTest::newRow("syncs 2 s late") << 2000;
}

// The data folder's disk is slow but takes every write: a start of the device (the runtime folder
// empty) waits long enough for both failure records, written side by side, so it knows the counts
// and no name waits the hour of a start that does not know them.
void TestFacadeLogin::deviceStartOnASlowDiskKnowsTheCounts()
{
    QFETCH(int, syncMs);
    provisionSuperUserPin(m_fixture->app.appDir(), QStringLiteral("2468"));
    TabletAdapter *f = start();
    f->setProperty("lastInternetDown", QStringLiteral("2026-01-02 10:00:00"));
    QVERIFY(!f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("Guess#1")));
    m_fixture->stop();
    std::vector<std::string> paths;
    for (const QString &path : records().mid(0, 2))
        paths.push_back(QFile::encodeName(path).toStdString());
    SlowSync::setDelay(paths, syncMs);
    f = restart(true);
    const long atOnce = SlowSync::mostAtOnce();
    SlowSync::setDelay({}, 0);
    QVERIFY2(atOnce >= 2, "the two records were not written side by side");
    QCOMPARE(f->property("unlockWaitSeconds").toInt(), 0);
    f->unlockScreen(QStringLiteral("2468"));
    QVERIFY(!f->property("screenLocked").toBool());
    f->setProperty("lastInternetDown", QStringLiteral("2026-01-02 10:00:00"));
    QVERIFY(f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("1234")));
}

void TestFacadeLogin::removalLeavesNoRecordBehindOnASlowDisk_data()
{
    removalsAndTheLockDown_data();
}

// Failed PINs and logins whose records are still being written when the data folder is removed
// (its syncs 2 s late): none of those writes brings a record back after the removal.
void TestFacadeLogin::removalLeavesNoRecordBehindOnASlowDisk()
{
    QFETCH(QString, removal);
    TabletAdapter *f = start();
    FacadeFixture::setSetting(USER_NAME, QStringLiteral("alice"));
    f->setProperty("lastInternetDown", QStringLiteral("2026-01-02 10:00:00"));
    f->allowScreenLock();
    f->lockScreen();
    std::vector<std::string> paths;
    for (const QString &path : records().mid(0, 2))
        paths.push_back(QFile::encodeName(path).toStdString());
    SlowSync::setDelay(paths, 2000);
    // Each record: one write under way, the next waiting behind it.
    for (int i = 0; i < 2; ++i) {
        f->unlockScreen(QStringLiteral("0000"));
        QVERIFY(!f->checkValidUser_api(QStringLiteral("alice"), QStringLiteral("Guess#%1").arg(i)));
    }
    remove(f, removal);
    for (const QString &path : records().mid(0, 2))
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    m_fixture->stop();
    QTRY_COMPARE_WITH_TIMEOUT(SlowSync::syncsUnderWay(), 0L, 30000);
    SlowSync::setDelay({}, 0);
    for (const QString &path : records().mid(0, 2))
        QVERIFY2(!QFile::exists(path), qPrintable(path + QStringLiteral(" came back")));
}

QTEST_MAIN(TestFacadeLogin)
#include "tst_facadelogin.moc"
