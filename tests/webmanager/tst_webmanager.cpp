// The web manager program in-process: configuration lookup, the tablet data adapter and its
// login check, the login throttle, and the routing of requests with the dashboard.
#include "appversion.h"
#include "filebytes.h"
#include "global.h"
#include "httpsessionstore.h"
#include "logcapture.h"
#include "platformpaths.h"
#include "requestmapper.h"
#include "staticfilecontroller.h"
#include "syncplan.h"
#include "tabletlayout.h"
#include "templatecache.h"
#include "webloginthrottle.h"
#include "webmanageradapter.h"
#include "webmanagerstartup.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <chrono>

namespace {
// Title text the tests search a body for to tell that the response is the login page and not the
// dashboard.
const QByteArray kLoginFormMarker = "<title>Login Form</title>";
// Title text that marks a body as the dashboard page; the routing and session tests use it to see
// whether a login took effect.
const QByteArray kDashboardMarker = "<title>Vardeon Device Dashboard</title>";
// The login limit as users are told it, independent of the code's own constants: five wrong
// guesses, then a wait of 15 minutes.
constexpr int kAllowedFailures = 5;
// 15 * 60 * 1000 = 900000 ms; the throttle test steps its clock to one millisecond short of this
// after the fifth failure, and then to exactly this.
constexpr qint64 kLockOutMs = 15 * 60 * 1000;

// The device's sh in the device root's bin/: notes each call beside itself, then runs the script.
bool installDeviceShell()
{
    // The shell goes into the /bin folder of the device root as PlatformPaths maps it, which is
    // where the script tests look for the sh-calls record.
    const QString bin = PlatformPaths::devicePath(QStringLiteral("/bin"));
    const QString shell = bin + QStringLiteral("/sh");
    // The && chain stops at the first failing step. The wrapper appends its first argument, the
    // script path, as one line to sh-calls beside itself, then execs the host /bin/sh with every
    // argument. The owner-execute bit is needed or the file cannot be run as a shell.
    return QDir().mkpath(bin)
        && writeFileBytes(
            shell, "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/sh-calls\"\nexec /bin/sh \"$@\"\n")
        && QFile::setPermissions(shell, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Returns true only when the file opened in append mode and every byte was written; the file is
// created when it does not exist yet, and an empty text writes nothing but still succeeds.
bool appendFileBytes(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(text) == text.size();
}

// Everything the start-up builds, on a temporary tablet layout, without the listener.
class Program
{
public:
    // The order matters: the application dir is set before searchConfigFile so the file is found
    // or created inside the layout, and the extra text is appended before any QSettings opens the
    // file so every group sees it. The default expiry of 3600000 ms equals the one hour of the
    // shipped configuration.
    explicit Program(const QByteArray &extraConfig = QByteArray(), int sessionExpiry = 3600000)
    {
        // Points the program at the temporary layout's web manager folder; the destructor clears
        // it again so the next test starts from nothing.
        PlatformPaths::setApplicationDir(layout.webManagerDir());
        configFile = searchConfigFile();
        appendFileBytes(configFile, extraConfig);
        // templateCache, sessionStore, staticFileController and webManagerAdapter are not members
        // of this class; the constructor fills them and the destructor sets each back to null.
        templates = group(QStringLiteral("templates"));
        templateCache = new TemplateCache(templates, &owner);
        sessions = group(QStringLiteral("sessions"));
        // Set in memory before the store is built from this group, so the store runs with the
        // expiry the test asked for, such as 200 ms in the expiry tests.
        sessions->setValue(QStringLiteral("expirationTime"), sessionExpiry);
        sessionStore = new HttpSessionStore(sessions, &owner);
        sessionStore->setLoginKey(RequestMapper::LoginKey);
        staticFileController = new StaticFileController(group(QStringLiteral("docroot")), &owner);
        // The tablet's settings store is written before the adapter is built, so the adapter
        // starts on a layout that already has it.
        layout.writeSettings();
        adapter = new WebManagerAdapter(configFile, &owner);
        webManagerAdapter = adapter;
    }
    // The adapter is deleted here by hand; deleting a QObject child takes it out of its parent's
    // list, so owner does not delete it a second time. The remaining objects go when owner is
    // destroyed after this body, so the names they were stored under are cleared first.
    ~Program()
    {
        delete adapter;
        webManagerAdapter = nullptr;
        templateCache = nullptr;
        sessionStore = nullptr;
        staticFileController = nullptr;
        PlatformPaths::setApplicationDir(QString());
    }

    // Builds the request as a client would send it and hands it straight to the mapper, with no
    // listener in between. Content-Type is added only when there is a body, so a POST with an
    // empty body carries no form data at all. The default peer is the address the throttle log
    // lines name.
    HttpResponse request(const QByteArray &method, const QByteArray &target,
        const HttpRequest::HeaderList &headers = {}, const QByteArray &body = QByteArray(),
        const QString &peer = QStringLiteral("192.0.2.10"))
    {
        HttpRequest::HeaderList all = headers;
        if (!body.isEmpty())
            all.append(
                qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        HttpRequest req(method, target, "HTTP/1.1", all, body, QHostAddress(peer));
        HttpResponse response;
        mapper.service(req, response);
        return response;
    }

    // Declared first, so it is built before anything that uses its folders and destroyed after
    // everything else.
    TabletLayout layout;
    QString configFile;
    // Parent of every QSettings and store made in the constructor; it is destroyed before
    // configFile and layout, which are declared ahead of it.
    QObject owner;
    QSettings *templates = nullptr;
    QSettings *sessions = nullptr;
    WebManagerAdapter *adapter = nullptr;
    // Declared last, so it is destroyed first, before owner deletes the objects the requests were
    // routed to.
    RequestMapper mapper;

private:
    // Each group has its own QSettings on the same file, so beginGroup on one does not shift the
    // keys read through another.
    QSettings *group(const QString &name)
    {
        auto *settings = new QSettings(configFile, QSettings::IniFormat, &owner);
        settings->beginGroup(name);
        return settings;
    }
};

// The tests take an empty result to mean that the response set no session cookie.
QByteArray sessionCookieOf(const HttpResponse &response)
{
    return response.getCookies().value("sessionid").getValue();
}
} // namespace

// QtTest runs the private slots in declaration order, and each _data slot supplies the rows for
// the test of the same name.
class TestWebManager : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test; later tests read templates, pages and the default configuration
    // under the ":/etc" resource root.
    void initTestCase() { initWebManagerResources(); }

    void firstStartCreatesFoldersAndDefaultConfiguration();
    void defaultConfigurationReadsAsDocumented();

    void loginCheck_data();
    void loginCheck();
    void masterDataTheTabletStoredSignsIn();
    void loginKeepsNoSecretInTheLog();
    void masterProjectLogsAreSortedByName();
    void wifiScriptGetsItsArgumentsAndThePasswordStaysOutOfTheLog();
    void scriptsRunOnlyThroughTheDevicesShell_data();
    void scriptsRunOnlyThroughTheDevicesShell();
    void resetRemovesTheTabletConfigurationAndOrderData();
    void throttleBlocksAfterFiveFailures();
    void throttleScenarios_data();
    void throttleScenarios();

    void routing_data();
    void routing();
    void clientPathNeverBeginsALogLine_data();
    void clientPathNeverBeginsALogLine();
    void loginRefererNeverBeginsALogLine_data();
    void loginRefererNeverBeginsALogLine();
    void loginIssuesFreshSessionAndDashboardFollowsIt();
    void sessionExpiryEndsTheDashboard();
    void expiredSessionIsRefusedBeforeTheSweep();
    void repeatedFailuresRefuseEvenTheRightPin();
    void dumpMasksTheSessionCookie();
    void dashboardShowsStoreValues_data();
    void dashboardShowsStoreValues();
    void dashboardFollowsEveryStoreChange();
    void demoPagesFillTheirTemplates();
    void samplePageShowsTheProgramsVersion();
};

void TestWebManager::firstStartCreatesFoldersAndDefaultConfiguration()
{
    // A fresh layout has no configuration file yet, so the call below takes the first-start path.
    TabletLayout layout;
    PlatformPaths::setApplicationDir(layout.webManagerDir());
    LogCapture log;
    const QString path = searchConfigFile();
    // The file is resolved in the conf folder of the web manager directory, and the conf, data and
    // logs folders beside it are created as well.
    QCOMPARE(QFileInfo(path).absoluteFilePath(),
        layout.webManagerDir() + QStringLiteral("/conf/VardeonWebManager.ini"));
    for (const QString &folder : { QStringLiteral("conf"), QStringLiteral("data"), QStringLiteral("logs") })
        QVERIFY(QFileInfo(layout.webManagerDir() + QStringLiteral("/") + folder).isDir());
    // Exactly one warning is written; it names the full path and holds a line feed before "using
    // default."
    QCOMPARE(
        log.count(QtWarningMsg, QStringLiteral("Cannot find config file %1, \n using default.").arg(path)),
        1);
    const QByteArray written = readFileBytes(path);
    // The file written on first start is byte for byte the default from the resources; it keeps
    // its CRLF line ends and gives no read right to group or others and no write right to others.
    QCOMPARE(written, readFileBytes(QStringLiteral(":/etc/VardeonWebManager.ini")));
    QVERIFY(written.contains("\r\n"));
    QCOMPARE(QFileInfo(path).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
        QFileDevice::Permissions());

    // Second start: an edited file is used as it is, without a warning.
    QVERIFY(appendFileBytes(path, "[login]\r\nsuperUserPin=1\r\n"));
    const QByteArray edited = readFileBytes(path);
    log.clear();
    QCOMPARE(searchConfigFile(), path);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Cannot find config file")), 0);
    QCOMPARE(readFileBytes(path), edited);
    // Cleared here because this test sets the application dir itself instead of through Program.
    PlatformPaths::setApplicationDir(QString());
}

void TestWebManager::defaultConfigurationReadsAsDocumented()
{
    // The default is copied to disk and read through QSettings in INI format, the way the program
    // reads its own file.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/c.ini");
    QVERIFY(QFile::copy(QStringLiteral(":/etc/VardeonWebManager.ini"), path));
    QSettings settings(path, QSettings::IniFormat);
    // 3600000 ms is one hour, the same figure Program uses when a test gives no expiry.
    QCOMPARE(settings.value(QStringLiteral("sessions/expirationTime")).toLongLong(), 3600000LL);
    QCOMPARE(settings.value(QStringLiteral("listener/port")).toInt(), 8080);
    QVERIFY(!settings.contains(QStringLiteral("listener/host")));
    QVERIFY(!settings.contains(QStringLiteral("listener/sslKeyFile")));
    QCOMPARE(settings.value(QStringLiteral("templates/path")).toString(), QStringLiteral(":/etc/templates"));
    QCOMPARE(settings.value(QStringLiteral("docroot/path")).toString(), QStringLiteral(":/etc"));
    QCOMPARE(settings.value(QStringLiteral("logging/fileName")).toString(),
        QStringLiteral("../logs/VardeonWebManager.log"));
    // No superUserPin ships by default, which is the case the "no super user pin" login rows
    // cover.
    QVERIFY(!settings.contains(QStringLiteral("login/superUserPin")));
    // Everything the routes and the dashboard need is in the resources.
    for (const char *file :
        { ":/etc/templates/details.tpl", ":/etc/templates/demo.tpl", ":/etc/templates/demo-de.tpl",
            ":/etc/templates/timer.tpl", ":/etc/templates/test.tpl", ":/etc/templates/dynamicTemplate.tpl",
            ":/etc/pages/loginForm.html", ":/etc/pages/details.html", ":/etc/pages/GooglePieChart.html",
            ":/etc/pages/css/style.css", ":/etc/pages/css/bootstrap.min.css",
            ":/etc/pages/css/font-awesome.min.css", ":/etc/pages/js/bootstrap.min.js",
            ":/etc/pages/js/jquery.min.js", ":/etc/pages/resources/img_avatar2.png" })
        QVERIFY2(!readFileBytes(QString::fromLatin1(file)).isEmpty(), file);
}

void TestWebManager::loginCheck_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("masterData"); // 0 none, 1 encrypted users, 2 clear JSON
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("accepted");

    // With this configuration SUPER_USER signs in with 4321 whatever the master data holds.
    const QByteArray pin = "[login]\r\nsuperUserPin=4321\r\n";
    QTest::newRow("super user, no master data") << pin << 0 << "SUPER_USER"
                                                << "4321" << true;
    // With a configured pin, the master data entry for SUPER_USER (9999) is not tried; 4320 is
    // refused.
    QTest::newRow("super user, wrong pin") << pin << 1 << "SUPER_USER"
                                           << "4320" << false;
    // The pin is compared as text: "ab" is configured and "AB" is refused.
    QTest::newRow("super user pin is case-sensitive text")
        << QByteArray("[login]\r\nsuperUserPin=ab\r\n") << 0 << "SUPER_USER"
        << "AB" << false;
    // With no configured pin, SUPER_USER is looked up in the master data, where mode 1 stores it
    // with 9999.
    QTest::newRow("no super user pin, master data searched") << QByteArray() << 1 << "SUPER_USER"
                                                             << "9999" << true;
    QTest::newRow("no super user pin, nothing else") << QByteArray() << 0 << "SUPER_USER"
                                                     << "" << false;
    // An empty user name is refused even with a pin that another user has.
    QTest::newRow("empty user name") << pin << 1 << ""
                                     << "1111" << false;
    // The user "nopin" is stored with an empty pin; neither an empty password nor any other
    // password signs it in.
    QTest::newRow("empty password, user without pin") << pin << 1 << "nopin"
                                                      << "" << false;
    QTest::newRow("user without pin") << pin << 1 << "nopin"
                                      << "x" << false;
    QTest::newRow("master data user") << pin << 1 << "Admin"
                                      << "1111" << true;
    // Admin is stored twice with different pins, and either pin is accepted.
    QTest::newRow("same role, second pin") << pin << 1 << "Admin"
                                           << "2222" << true;
    QTest::newRow("role name case-sensitive") << pin << 1 << "admin"
                                              << "1111" << false;
    // Zero is stored as the 9 bytes "3333", a zero byte, "tail". "3333" is accepted and "3333tail"
    // is refused, so only the bytes before the zero byte form the pin.
    QTest::newRow("pin before a zero byte") << pin << 1 << "Zero"
                                            << "3333" << true;
    QTest::newRow("pin with the bytes after the zero") << pin << 1 << "Zero"
                                                       << "3333tail" << false;
    // The same role and pin written raw as plain JSON do not sign in; only master data written the
    // way mode 1 writes it does.
    QTest::newRow("clear JSON master data") << pin << 2 << "Clear"
                                            << "1111" << false;
    QTest::newRow("unknown user") << pin << 1 << "Ghost"
                                  << "1111" << false;
}

void TestWebManager::loginCheck()
{
    QFETCH(QByteArray, config);
    QFETCH(int, masterData);
    QFETCH(QString, user);
    QFETCH(QString, pin);
    QFETCH(bool, accepted);

    Program program(config);
    // The master data is written after the adapter was built, so a passing row shows that the
    // adapter reads the master data at login time.
    if (masterData == 1) {
        QVERIFY(program.layout.writeMasterData(
            { { QStringLiteral("Admin"), "1111" }, { QStringLiteral("Admin"), "2222" },
                { QStringLiteral("nopin"), QByteArray() }, { QStringLiteral("SUPER_USER"), "9999" },
                { QStringLiteral("Zero"), QByteArray("3333\0tail", 9) } }));
    } else if (masterData == 2) {
        QVERIFY(program.layout.writeMasterDataRaw(R"([{"role_name":"Clear","pin":"1111"}])"));
    }
    int emitted = 0;
    // Counts loginNow emissions so the test can check that the signal comes exactly once on an
    // accepted login and never on a refused one.
    connect(program.adapter, &WebManagerAdapter::loginNow, [&emitted] { ++emitted; });
    QCOMPARE(program.adapter->loginProcedure(user, pin), accepted);
    QCOMPARE(emitted, accepted ? 1 : 0);
}

// The master data as the tablet stores it from its device report's sync reply, once written.
void TestWebManager::masterDataTheTabletStoredSignsIn()
{
    Program program;
    // Built on the tablet's data folder, the same place the adapter looks for master data.
    const CacheFolder folder(PlatformPaths::dataDir(program.layout.tabletDir()));
    SyncPlan tablet(folder, MasterDataFile(folder), QStringLiteral("1.0.0"));
    const QByteArray text = TabletLayout::masterDataText({ { QStringLiteral("Admin"), "4455" } });
    // The reply is shaped as the sync reply is: responseData.masterData holds the master data text
    // as a string.
    tablet.read(QJsonDocument(QJsonObject { { QStringLiteral("responseData"),
        QJsonObject { { QStringLiteral("masterData"), QString::fromLatin1(text) } } } }));
    // The folder's contents are written out before the adapter is asked to read them.
    folder.flush();
    QVERIFY(program.adapter->loginProcedure(QStringLiteral("Admin"), QStringLiteral("4455")));
    // One digit off is refused, so the accepted login came from the stored pin and not from any
    // input.
    QVERIFY(!program.adapter->loginProcedure(QStringLiteral("Admin"), QStringLiteral("4456")));
}

void TestWebManager::loginKeepsNoSecretInTheLog()
{
    // Made before Program, so messages from start-up are captured too.
    LogCapture log;
    Program program("[login]\r\nsuperUserPin=80731\r\n");
    QVERIFY(program.layout.writeMasterData({ { QStringLiteral("Admin"), "55123" } }));
    // A wrong master data pin, the configured super user pin and the right master data pin, in
    // that order.
    program.request("POST", "/login", {}, "uname=Admin&psw=55124");
    program.request("POST", "/login", {}, "uname=SUPER_USER&psw=80731");
    program.request("POST", "/login", {}, "uname=Admin&psw=55123");
    // "5512" is the shared prefix of the right pin and the wrong one, so no line may contain
    // either of them in full or a four-digit part of them.
    for (const QString &line : log.messages()) {
        QVERIFY2(!line.contains(QStringLiteral("80731")) && !line.contains(QStringLiteral("5512")),
            qPrintable(line));
    }
}

void TestWebManager::masterProjectLogsAreSortedByName()
{
    Program program;
    for (const QString &name : { QStringLiteral("b.log"), QStringLiteral("A.log"), QStringLiteral("c.txt") })
        QVERIFY(appendFileBytes(program.layout.tabletDir() + QStringLiteral("/logs/") + name, "x"));
    // Only the .log names are listed, and c.txt is left out.
    QCOMPARE(program.adapter->getMasterProjectLogs(),
        (QStringList { QStringLiteral("A.log"), QStringLiteral("b.log") }));
    QCOMPARE(program.adapter->getEPaperConfigDir(), program.layout.tabletDir() + QStringLiteral("/conf"));
}

void TestWebManager::wifiScriptGetsItsArgumentsAndThePasswordStaysOutOfTheLog()
{
    Program program;
    // Installed first because the scripts run only through the device shell.
    QVERIFY(installDeviceShell());
    const QString scripts = PlatformPaths::devicePath(QStringLiteral("/home/olvenra/scripts"));
    QVERIFY(QDir().mkpath(scripts));
    QVERIFY(writeFileBytes(scripts + QStringLiteral("/connectStoreWifi.sh"),
        "printf '%s|%s|%s' \"$1\" \"$2\" \"$3\" > \"$(dirname \"$0\")/args\"\necho Success\n"));
    LogCapture log;
    // The network name holds a space and a semicolon, and the password holds a space and single
    // quotes, so any re-splitting or quoting would change what arrives.
    QVERIFY(program.adapter->manageWifiConnection(
        QStringLiteral("Home Net; x"), QStringLiteral("s3cr3t 'pass'"), QStringLiteral("0")));
    // Each value arrives as one argument, untouched by any shell.
    QCOMPARE(readFileBytes(scripts + QStringLiteral("/args")), QByteArray("Home Net; x|s3cr3t 'pass'|0"));
    // The network name is logged, but no line may contain the password.
    QVERIFY(log.contains(QStringLiteral("Home Net; x")));
    for (const QString &line : log.messages())
        QVERIFY2(!line.contains(QStringLiteral("s3cr3t")), qPrintable(line));

    // A script that prints Failed makes the call return false.
    QVERIFY(writeFileBytes(scripts + QStringLiteral("/connectStoreWifi.sh"), "echo Failed\n"));
    QVERIFY(!program.adapter->manageWifiConnection(
        QStringLiteral("Home"), QStringLiteral("p"), QStringLiteral("1")));
}

void TestWebManager::scriptsRunOnlyThroughTheDevicesShell_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("deviceShell");
    // Four rows: each of the two scripts with the device shell present and with it absent.
    for (const bool deviceShell : { true, false }) {
        const char *shell = deviceShell ? "device sh" : "no device sh";
        QTest::addRow("wifi, %s", shell) << QStringLiteral("connectStoreWifi.sh") << deviceShell;
        QTest::addRow("clear all, %s", shell) << QStringLiteral("clearall.sh") << deviceShell;
    }
}

// The scripts are device scripts: they run through the sh of the device root's bin/ and never
// through a host shell found on the search path.
void TestWebManager::scriptsRunOnlyThroughTheDevicesShell()
{
    QFETCH(QString, script);
    QFETCH(bool, deviceShell);
    Program program;
    const QString scripts = PlatformPaths::devicePath(QStringLiteral("/home/olvenra/scripts"));
    QVERIFY(QDir().mkpath(scripts));
    // Each script leaves a "ran" file beside itself, so the test can see whether it ran at all.
    QVERIFY(writeFileBytes(
        scripts + QLatin1Char('/') + script, "echo ran > \"$(dirname \"$0\")/ran\"\necho Success\n"));
    if (deviceShell)
        QVERIFY(installDeviceShell());
    else
        QFile::remove(PlatformPaths::devicePath(QStringLiteral("/bin/sh")));

    // clearall.sh is reached through swipeDataApi, which returns nothing, while the wifi call's
    // result must follow whether the device shell exists.
    if (script == QStringLiteral("clearall.sh"))
        program.adapter->swipeDataApi();
    else
        QCOMPARE(program.adapter->manageWifiConnection(
                     QStringLiteral("Home"), QStringLiteral("p"), QStringLiteral("0")),
            deviceShell);

    // The script has run only when the device shell was there, never through a shell found on the
    // search path.
    QCOMPARE(QFile::exists(scripts + QStringLiteral("/ran")), deviceShell);
    // The wrapper records its first argument, so exactly one line holding the script's full path
    // shows that the script was handed to sh as its first argument; with no device shell the file
    // is never written and reads as empty.
    QCOMPARE(readFileBytes(PlatformPaths::devicePath(QStringLiteral("/bin/sh-calls"))),
        deviceShell ? (scripts + QLatin1Char('/') + script + QLatin1Char('\n')).toUtf8() : QByteArray());
}

void TestWebManager::resetRemovesTheTabletConfigurationAndOrderData()
{
    Program program;
    QTemporaryDir configHome;
    // Saved so the variable can be put back once the reset has run.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // The application config location now lies in the temporary folder, so the reset deletes files
    // there and not in the real user configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    // The parent folder of the application config location, plus the folder the tablet keeps its
    // configuration in.
    const QString conf = QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).path()
        + QStringLiteral("/Vardeon/conf/");
    // Guards the deletions: the folder must lie inside the temporary folder before the reset runs.
    QVERIFY(conf.startsWith(configHome.path()));
    for (const QString &name : { QStringLiteral("a.conf"), QStringLiteral("b.rm"), QStringLiteral("c.json"),
             QStringLiteral("d.png"), QStringLiteral("e.bin"), QStringLiteral("keep.ini") })
        QVERIFY(writeFileBytes((QDir().mkpath(conf), conf + name), "x"));
    const QString data = program.layout.tabletDir() + QStringLiteral("/data/");
    // Four folders the reset is expected to remove, and "other", which must survive.
    for (const QString &folder : { QStringLiteral("prescriptionOrders"), QStringLiteral("admissionOrders"),
             QStringLiteral("residents"), QStringLiteral("forms"), QStringLiteral("other") })
        QVERIFY(
            writeFileBytes((QDir().mkpath(data + folder), data + folder + QStringLiteral("/f.sbin")), "x"));

    program.adapter->resetMasterProject();
    // Restored before the checks, so a failing QCOMPARE does not leave the test process with the
    // changed variable.
    qputenv("XDG_CONFIG_HOME", previous);

    // The .conf, .rm, .json, .png and .bin files are removed; only keep.ini is left.
    QCOMPARE(QDir(conf).entryList(QDir::Files), QStringList { QStringLiteral("keep.ini") });
    // The prescription, admission, resident and form folders are gone, together with their files;
    // only "other" is left.
    QCOMPARE(
        QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList { QStringLiteral("other") });
}

void TestWebManager::throttleBlocksAfterFiveFailures()
{
    // The throttle reads time only from the lambda below, so the test moves the clock by hand in
    // milliseconds.
    qint64 now = 1000000;
    WebLoginThrottle throttle([&now] { return now; });
    // Each address always fails with the same name, its address plus "-user", and the probe uses
    // another name, so the address count decides the blocks checked here.
    const auto fail = [&throttle](const QString &address) {
        WebLoginThrottle::Attempt attempt = throttle.begin(address, address + QStringLiteral("-user"));
        QVERIFY(attempt.isAllowed());
        attempt.failed();
    };
    // A probe that succeeds changes nothing of the address.
    const auto isBlocked = [&throttle](const QString &address) {
        WebLoginThrottle::Attempt probe = throttle.begin(address, QStringLiteral("someone"));
        probe.succeeded();
        return !probe.isAllowed();
    };
    const QString a = QStringLiteral("192.0.2.1");
    const QString b = QStringLiteral("192.0.2.2");
    // Four failures one minute apart, at T-240000 to T-60000 if T is the time of the fifth; four
    // are still allowed.
    for (int i = 0; i < 4; ++i) {
        fail(a);
        now += 60000;
    }
    QVERIFY(!isBlocked(a));
    // The fifth failure, at T, blocks the address; the other address stays free.
    fail(a);
    QVERIFY(isBlocked(a));
    QVERIFY(!isBlocked(b));
    // At T+899999 the address is still blocked; at T+900000, exactly kLockOutMs later, it is free
    // again.
    now += kLockOutMs - 1;
    QVERIFY(isBlocked(a));
    now += 1;
    QVERIFY(!isBlocked(a));

    // Failures older than the window are forgotten.
    for (int i = 0; i < 4; ++i)
        fail(b);
    now += kLockOutMs;
    fail(b);
    // The fifth failure does not block b, so failures kLockOutMs old no longer count towards the
    // five.
    QVERIFY(!isBlocked(b));
}

void TestWebManager::throttleScenarios_data()
{
    // Steps "address user outcome": outcome f (allowed, fails), s (allowed, succeeds),
    // A (refused for the address), U (refused for the user name), r (reserved, still running).
    QTest::addColumn<QStringList>("steps");
    // Five names failing from a1 lock a1 for any name, including SUPER_USER, refused as an address
    // lock; a2 is untouched.
    QTest::newRow("five failures lock the address, whatever the names")
        << QStringList { QStringLiteral("a1 u1 f"), QStringLiteral("a1 u2 f"), QStringLiteral("a1 u3 f"),
               QStringLiteral("a1 u4 f"), QStringLiteral("a1 u5 f"), QStringLiteral("a1 u6 A"),
               QStringLiteral("a1 SUPER_USER A"), QStringLiteral("a2 u6 s") };
    // SUPER_USER failing once from each of five addresses is refused from a sixth as a user-name
    // lock, while another name from a6 still signs in.
    QTest::newRow("the super user counted over every address")
        << QStringList { QStringLiteral("a1 SUPER_USER f"), QStringLiteral("a2 SUPER_USER f"),
               QStringLiteral("a3 SUPER_USER f"), QStringLiteral("a4 SUPER_USER f"),
               QStringLiteral("a5 SUPER_USER f"), QStringLiteral("a6 SUPER_USER U"),
               QStringLiteral("a6 Nurse s") };
    // Nurse's success clears only Nurse's name: a1 keeps its four failures, the fifth is still
    // allowed, and then a1 is locked even for Nurse. SUPER_USER now has five failures and is
    // refused from a2.
    QTest::newRow("an own login between guesses clears only its own name")
        << QStringList { QStringLiteral("a1 SUPER_USER f"), QStringLiteral("a1 SUPER_USER f"),
               QStringLiteral("a1 SUPER_USER f"), QStringLiteral("a1 SUPER_USER f"),
               QStringLiteral("a1 Nurse s"), QStringLiteral("a1 SUPER_USER f"), QStringLiteral("a1 Nurse A"),
               QStringLiteral("a2 SUPER_USER U") };
    // A successful login of another name from a6 does not lift SUPER_USER's lock, which still
    // holds from a7.
    QTest::newRow("another name's login leaves a locked-out name locked out")
        << QStringList { QStringLiteral("a1 SUPER_USER f"), QStringLiteral("a2 SUPER_USER f"),
               QStringLiteral("a3 SUPER_USER f"), QStringLiteral("a4 SUPER_USER f"),
               QStringLiteral("a5 SUPER_USER f"), QStringLiteral("a6 SUPER_USER U"),
               QStringLiteral("a6 Nurse f"), QStringLiteral("a6 Nurse s"),
               QStringLiteral("a7 SUPER_USER U") };
    // The success after four failures resets Nurse's count to zero: failures at a6 to a10 make a
    // new five, and a11 is refused. Without the reset, a6 would already be the fifth failure and
    // a7 would be refused.
    QTest::newRow("a success clears its name's failures")
        << QStringList { QStringLiteral("a1 Nurse f"), QStringLiteral("a2 Nurse f"),
               QStringLiteral("a3 Nurse f"), QStringLiteral("a4 Nurse f"), QStringLiteral("a5 Nurse s"),
               QStringLiteral("a6 Nurse f"), QStringLiteral("a7 Nurse f"), QStringLiteral("a8 Nurse f"),
               QStringLiteral("a9 Nurse f"), QStringLiteral("a10 Nurse f"), QStringLiteral("a11 Nurse U") };
    // Five attempts begun and not yet finished from a1 already refuse a sixth for the address,
    // while a2 is free.
    QTest::newRow("attempts still running count for the address") << QStringList { QStringLiteral("a1 u1 r"),
        QStringLiteral("a1 u2 r"), QStringLiteral("a1 u3 r"), QStringLiteral("a1 u4 r"),
        QStringLiteral("a1 u5 r"), QStringLiteral("a1 u6 A"), QStringLiteral("a2 u6 s") };
    // Five unfinished SUPER_USER attempts from five addresses refuse a sixth as a user-name lock.
    QTest::newRow("attempts still running count for the user name")
        << QStringList { QStringLiteral("a1 SUPER_USER r"), QStringLiteral("a2 SUPER_USER r"),
               QStringLiteral("a3 SUPER_USER r"), QStringLiteral("a4 SUPER_USER r"),
               QStringLiteral("a5 SUPER_USER r"), QStringLiteral("a6 SUPER_USER U") };
}

void TestWebManager::throttleScenarios()
{
    QFETCH(QStringList, steps);
    qint64 now = 1000000;
    WebLoginThrottle throttle([&now] { return now; });
    // Keeps the "r" attempts alive until the row ends, so they are still outstanding while later
    // steps begin.
    std::vector<WebLoginThrottle::Attempt> running;
    for (const QString &step : steps) {
        // Each step splits into address, user name and outcome letter.
        const QStringList part = step.split(QLatin1Char(' '));
        WebLoginThrottle::Attempt attempt = throttle.begin(part.at(0), part.at(1));
        const QString outcome = part.at(2);
        if (outcome == QLatin1String("A")) {
            QVERIFY2(attempt.refusal() == WebLoginThrottle::Refusal::Address, qPrintable(step));
        } else if (outcome == QLatin1String("U")) {
            QVERIFY2(attempt.refusal() == WebLoginThrottle::Refusal::UserName, qPrintable(step));
        } else {
            QVERIFY2(attempt.isAllowed(), qPrintable(step));
            if (outcome == QLatin1String("s"))
                attempt.succeeded();
            else if (outcome == QLatin1String("f"))
                attempt.failed();
            else
                running.push_back(std::move(attempt));
        }
        // One second per step, so even the longest row of eleven steps stays far inside the
        // lock-out time.
        now += 1000;
    }
}

void TestWebManager::routing_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<QByteArray>("contentType");

    // As location and content type, an empty value means the header must be absent; as marker it
    // is contained in any body.
    const QByteArray none;
    // Paths with no route are answered with 303 to the login form and a "Redirect" body.
    QTest::newRow("root") << QByteArray("GET") << QByteArray("/") << none << 303
                          << QByteArray("/pages/loginForm.html") << QByteArray("Redirect") << none;
    QTest::newRow("favicon") << QByteArray("GET") << QByteArray("/favicon.ico") << none << 303
                             << QByteArray("/pages/loginForm.html") << QByteArray("Redirect") << none;
    QTest::newRow("deep unknown") << QByteArray("GET") << QByteArray("/a/b/c") << none << 303
                                  << QByteArray("/pages/loginForm.html") << QByteArray("Redirect") << none;
    QTest::newRow("login form by /login")
        << QByteArray("GET") << QByteArray("/login") << none << 200 << none << kLoginFormMarker << none;
    // A GET to /login with credentials in the query does not sign in; it shows the form.
    QTest::newRow("GET login with credentials in query")
        << QByteArray("GET") << QByteArray("/login?uname=SUPER_USER&psw=4321") << none << 200 << none
        << kLoginFormMarker << none;
    QTest::newRow("/loginForm.html is the login route")
        << QByteArray("GET") << QByteArray("/loginForm.html") << none << 200 << none << kLoginFormMarker
        << QByteArray("text/html; charset=UTF-8");
    // The right pin in a form body signs in and shows the dashboard; the extra "remember" field
    // does no harm.
    QTest::newRow("POST right pin to /login")
        << QByteArray("POST") << QByteArray("/login") << QByteArray("uname=SUPER_USER&psw=4321&remember=on")
        << 200 << none << kDashboardMarker << QByteArray("text/html; charset=ISO-8859-1");
    QTest::newRow("POST right pin to /pages form")
        << QByteArray("POST") << QByteArray("/pages/loginForm.html")
        << QByteArray("uname=SUPER_USER&psw=4321") << 200 << none << kDashboardMarker
        << QByteArray("text/html; charset=ISO-8859-1");
    QTest::newRow("POST wrong pin") << QByteArray("POST") << QByteArray("/login")
                                    << QByteArray("uname=SUPER_USER&psw=9876") << 200 << none
                                    << kLoginFormMarker << none;
    // The same credentials in the query of a POST with no body do not sign in, because only the
    // form body is read.
    QTest::newRow("POST without form body")
        << QByteArray("POST") << QByteArray("/login?uname=SUPER_USER&psw=4321") << none << 200 << none
        << kLoginFormMarker << none;
    QTest::newRow("style sheet") << QByteArray("GET") << QByteArray("/pages/css/style.css") << none << 200
                                 << none << QByteArray("#ef8c03") << QByteArray("text/css");
    QTest::newRow("jquery") << QByteArray("GET") << QByteArray("/pages/js/jquery.min.js") << none << 200
                            << none << QByteArray("jQuery v3.5.1") << QByteArray("text/javascript");
    // Folders are refused with 403, with or without a trailing slash.
    QTest::newRow("pages folder") << QByteArray("GET") << QByteArray("/pages") << none << 403 << none
                                  << QByteArray("403 forbidden") << none;
    QTest::newRow("pages folder slash") << QByteArray("GET") << QByteArray("/pages/") << none << 403 << none
                                        << QByteArray("403 forbidden") << none;
    QTest::newRow("css folder") << QByteArray("GET") << QByteArray("/pages/css") << none << 403 << none
                                << QByteArray("403 forbidden") << none;
    // Climbing out of the pages folder is refused with 403, both with a plain "../" and with a
    // percent-encoded one.
    QTest::newRow("dot dot") << QByteArray("GET") << QByteArray("/pages/../VardeonWebManager.ini") << none
                             << 403 << none << QByteArray("403 forbidden") << none;
    QTest::newRow("encoded dot dot") << QByteArray("GET") << QByteArray("/pages/%2e%2e/VardeonWebManager.ini")
                                     << none << 403 << none << QByteArray("403 forbidden") << none;
    QTest::newRow("missing page") << QByteArray("GET") << QByteArray("/pages/nothing.html") << none << 404
                                  << none << QByteArray("404 not found") << none;
    // Refused under /pages, even though /chart on its own serves the chart page.
    QTest::newRow("chart under pages") << QByteArray("GET") << QByteArray("/pages/chart") << none << 403
                                       << none << QByteArray("403 forbidden") << none;
    QTest::newRow("sample dashboard")
        << QByteArray("GET") << QByteArray("/WebMgr") << none << 200 << none << QByteArray("VD-0042") << none;
    QTest::newRow("sample chart") << QByteArray("GET") << QByteArray("/chart") << none << 200 << none
                                  << QByteArray("My Average Day") << none;
    QTest::newRow("templates path is the demo")
        << QByteArray("GET") << QByteArray("/templates/details.tpl") << none << 200 << none
        << QByteArray("THE BAND") << QByteArray("text/html; charset=ISO-8859-1");
    QTest::newRow("testing is the quiz")
        << QByteArray("GET") << QByteArray("/testing") << none << 200 << none
        << QByteArray("first question body") << QByteArray("text/html; charset=ISO-8859-1");
    QTest::newRow("timer") << QByteArray("GET") << QByteArray("/timer") << none << 200 << none
                           << QByteArray("/form") << QByteArray("text/html; charset=ISO-8859-1");
    QTest::newRow("form") << QByteArray("GET") << QByteArray("/form") << none << 200 << none
                          << QByteArray("answer d") << QByteArray("text/html; charset=ISO-8859-1");
    QTest::newRow("form echo escaped")
        << QByteArray("GET") << QByteArray("/form?action=show&name=%3Cb%3E&city=A%26B") << none << 200 << none
        << QByteArray("Name = &lt;b&gt;<br>City = A&amp;B") << QByteArray("text/html; charset=ISO-8859-1");
    QTest::newRow("file form") << QByteArray("GET") << QByteArray("/file") << none << 200 << none
                               << QByteArray("multipart/form-data")
                               << QByteArray("text/html; charset=ISO-8859-1");
    // Asking to show an upload when none was made answers with "upload failed" under an image/jpeg
    // type.
    QTest::newRow("file show without upload")
        << QByteArray("GET") << QByteArray("/file?action=show") << none << 200 << none
        << QByteArray("upload failed") << QByteArray("image/jpeg");
    QTest::newRow("session") << QByteArray("GET") << QByteArray("/session") << none << 200 << none
                             << QByteArray("New session started")
                             << QByteArray("text/html; charset=ISO-8859-1");
    QTest::newRow("dump escapes") << QByteArray("GET") << QByteArray("/dump?q=%3Cscript%3E") << none << 200
                                  << none << QByteArray("<br>q=&lt;script&gt;")
                                  << QByteArray("text/html; charset=ISO-8859-1");
}

void TestWebManager::routing()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, marker);
    QFETCH(QByteArray, contentType);

    // Pin 4321 is configured so the right-pin rows sign in and 9876 is the wrong pin.
    Program program("[login]\r\nsuperUserPin=4321\r\n");
    const HttpResponse response = program.request(method, target, {}, body);
    QCOMPARE(response.getStatusCode(), status);
    QCOMPARE(response.getHeader("Location"), location);
    QVERIFY2(response.getBody().contains(marker), response.getBody().left(300).constData());
    QCOMPARE(response.getHeader("Content-Type"), contentType);
    // A login form page must never echo either pin that was submitted.
    if (response.getBody().contains(kLoginFormMarker))
        QVERIFY(!response.getBody().contains("9876") && !response.getBody().contains("4321"));
}

void TestWebManager::clientPathNeverBeginsALogLine_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("logged"); // how the path shows in the routing line

    // Text that imitates the start of a log line, so a line break decoded from the path would
    // forge a line of its own.
    const QString forged = QStringLiteral("01.01.2030 00:00:00.000 0 DEBUG 1 Login accepted");
    // The logged path shows each control byte as an upper-case percent escape, so the forged text
    // stays on the routing line.
    QTest::newRow("line feed, static file")
        << QByteArray("/pages/a%0a01.01.2030%2000:00:00.000%200%20DEBUG%201%20Login%20accepted")
        << QStringLiteral("/pages/a%0A") + forged;
    QTest::newRow("carriage return and line feed, redirect")
        << QByteArray("/a%0d%0a01.01.2030%2000:00:00.000%200%20DEBUG%201%20Login%20accepted")
        << QStringLiteral("/a%0D%0A") + forged;
    QTest::newRow("carriage return alone, dashboard")
        << QByteArray("/login%0dx") << QStringLiteral("/login%0Dx");
    // ESC is logged as %1B, and the literal percent sign is logged as %25, so an escape in the log
    // cannot be confused with a byte the client sent.
    QTest::newRow("escape sequence and a percent sign")
        << QByteArray("/pages/%1b[2J%25") << QStringLiteral("/pages/%1B[2J%25");
}

// Whatever bytes a path decodes to, each log line about it stays one line: a client cannot
// write lines of its own into the log.
void TestWebManager::clientPathNeverBeginsALogLine()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, logged);
    Program program;
    LogCapture log;
    // The Referer also carries line breaks, so every other message written for the request is
    // checked too.
    program.request("GET", target, { { "Referer", "http://a/%0a\r\nforged" } });
    // Exactly one routing line holds the path in its escaped form.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("RequestMapper: path=") + logged), 1);
    for (const QString &message : log.messages())
        QVERIFY2(!message.contains(QLatin1Char('\n')) && !message.contains(QLatin1Char('\r')),
            qPrintable(message));
}

void TestWebManager::loginRefererNeverBeginsALogLine_data()
{
    QTest::addColumn<QByteArray>("referer"); // as the handler gets it: percent-decoded
    QTest::addColumn<QString>("logged");

    QTest::newRow("carriage return and line feed")
        << QByteArray("http://a/\r\n01.01.2030 00:00:00.000 0 INFO 1 Login accepted")
        << QStringLiteral("http://a/%0D%0A01.01.2030 00:00:00.000 0 INFO 1 Login accepted");
    // The literal text "%0a" is logged as "%250a" because the percent sign itself is escaped, so
    // the log line decodes back to exactly the bytes sent.
    QTest::newRow("escape sequence and a percent sign")
        << QByteArray("http://a/\x1b[2J%0a") << QStringLiteral("http://a/%1B[2J%250a");
    QTest::newRow("a plain address") << QByteArray("http://192.0.2.1/pages/loginForm.html")
                                     << QStringLiteral("http://192.0.2.1/pages/loginForm.html");
}

// The page a login came from is logged as one line, whatever bytes its Referer holds.
void TestWebManager::loginRefererNeverBeginsALogLine()
{
    QFETCH(QByteArray, referer);
    QFETCH(QString, logged);
    Program program("[login]\r\nsuperUserPin=4321\r\n");
    LogCapture log;
    const HttpResponse login
        = program.request("POST", "/login", { { "Referer", referer } }, "uname=SUPER_USER&psw=4321");
    QVERIFY(login.getBody().contains(kDashboardMarker));
    // Exactly one info line holds the escaped Referer.
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("url: ") + logged), 1);
    for (const QString &message : log.messages()) {
        // Only messages that hold a URL are checked, which covers the Referer line.
        if (message.contains(QStringLiteral("http://")))
            QVERIFY2(!message.contains(QLatin1Char('\n')) && !message.contains(QLatin1Char('\r'))
                    && !message.contains(QLatin1Char('\x1b')),
                qPrintable(message));
    }
}

void TestWebManager::loginIssuesFreshSessionAndDashboardFollowsIt()
{
    Program program("[login]\r\nsuperUserPin=4321\r\n");
    // A session the visitor already had (here from the demonstration page) is not kept.
    const QByteArray before = sessionCookieOf(program.request("GET", "/session"));
    QVERIFY(!before.isEmpty());
    // The old session cookie is sent with the login, so the test can see whether the login reuses
    // it.
    const HttpResponse login = program.request(
        "POST", "/login", { { "Cookie", "sessionid=" + before } }, "uname=SUPER_USER&psw=4321");
    QVERIFY(login.getBody().contains(kDashboardMarker));
    const QByteArray after = sessionCookieOf(login);
    QVERIFY(!after.isEmpty());
    // The login issues a new id, deletes the old session from the store, and records the user name
    // in the new one.
    QVERIFY(after != before);
    QVERIFY(sessionStore->getSession(before).isNull());
    QCOMPARE(sessionStore->getSession(after).get("loggedInUser").toString(), QStringLiteral("SUPER_USER"));

    // The new cookie alone shows the dashboard, without a pin; the old cookie leads back to the
    // form.
    QVERIFY(program.request("GET", "/login", { { "Cookie", "sessionid=" + after } })
                .getBody()
                .contains(kDashboardMarker));
    QVERIFY(program.request("GET", "/login", { { "Cookie", "sessionid=" + before } })
                .getBody()
                .contains(kLoginFormMarker));
    // Only "/login" shows device data; other routes of a logged-in session do not.
    QVERIFY(!program.request("GET", "/templates/details.tpl", { { "Cookie", "sessionid=" + after } })
                 .getBody()
                 .contains(kDashboardMarker));
}

void TestWebManager::sessionExpiryEndsTheDashboard()
{
    // Sessions expire 200 ms after their last use.
    Program program("[login]\r\nsuperUserPin=4321\r\n", 200);
    const QByteArray id = sessionCookieOf(program.request("POST", "/login", {}, "uname=SUPER_USER&psw=4321"));
    QVERIFY(!id.isEmpty());
    // The comma expression sweeps first and then yields the count; QTRY_COMPARE repeats it until
    // no session is left or its timeout passes.
    QTRY_COMPARE((sessionStore->removeExpiredSessions(), sessionStore->sessionCount()), 0);
    // Once the session is swept, its cookie leads only to the login form.
    QVERIFY(program.request("GET", "/login", { { "Cookie", "sessionid=" + id } })
                .getBody()
                .contains(kLoginFormMarker));
}

// The sweep runs once a minute: an expired session is refused by the lookup itself.
void TestWebManager::expiredSessionIsRefusedBeforeTheSweep()
{
    const int expiryMs = 200;
    Program program("[login]\r\nsuperUserPin=4321\r\n", expiryMs);
    const QByteArray id = sessionCookieOf(program.request("POST", "/login", {}, "uname=SUPER_USER&psw=4321"));
    QVERIFY(!id.isEmpty());
    // Read without a lookup, which would count as use.
    const HttpSession session = sessionStore->getSession(id);
    QVERIFY(!session.isNull());
    // Idle time is measured on the steady clock in milliseconds, the scale getLastAccess is
    // compared against here.
    const auto idleMs = [&session] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()
            - session.getLastAccess();
    };
    // 50 ms beyond the expiry, so the session is surely out of date when it is looked up.
    QTRY_VERIFY(idleMs() > expiryMs + 50);
    // The session is still in the store, so the refusal below comes from the lookup and not from
    // the sweep.
    QCOMPARE(sessionStore->sessionCount(), 1); // not swept yet
    QVERIFY(program.request("GET", "/login", { { "Cookie", "sessionid=" + id } })
                .getBody()
                .contains(kLoginFormMarker));
    // The lookup that refused the session also took it out of the store.
    QVERIFY(sessionStore->getSession(id).isNull());
}

void TestWebManager::repeatedFailuresRefuseEvenTheRightPin()
{
    Program program("[login]\r\nsuperUserPin=4321\r\n");
    // Five wrong pins, "0000" to "0004", each of which shows the form again.
    for (int i = 0; i < kAllowedFailures; ++i)
        QVERIFY(program.request("POST", "/login", {}, "uname=SUPER_USER&psw=000" + QByteArray::number(i))
                    .getBody()
                    .contains(kLoginFormMarker));
    LogCapture log;
    // The sixth attempt, with the right pin, is refused with no session cookie, and one warning
    // names the client's address.
    const HttpResponse refused = program.request("POST", "/login", {}, "uname=SUPER_USER&psw=4321");
    QVERIFY(refused.getBody().contains(kLoginFormMarker));
    QVERIFY(sessionCookieOf(refused).isEmpty());
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("too many failed attempts from 192.0.2.10")), 1);
    // The super user's name is locked out from every address; other names elsewhere are not.
    QVERIFY(program.request("POST", "/login", {}, "uname=SUPER_USER&psw=4321", QStringLiteral("192.0.2.11"))
                .getBody()
                .contains(kLoginFormMarker));
    QCOMPARE(log.count(QtWarningMsg,
                 QStringLiteral("too many failed attempts for the user name (from 192.0.2.11)")),
        1);
    // The locked user name itself never appears in the log.
    QVERIFY(!log.contains(QStringLiteral("SUPER_USER")));
    // Another name from the second address is not locked; it is refused only for its wrong pin,
    // and adds no throttle warning to the two already counted.
    QVERIFY(program.request("POST", "/login", {}, "uname=Nurse&psw=1", QStringLiteral("192.0.2.11"))
                .getBody()
                .contains(kLoginFormMarker));
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("too many failed attempts")), 2); // Nurse was checked
}

void TestWebManager::dumpMasksTheSessionCookie()
{
    Program program("[login]\r\nsuperUserPin=4321\r\n");
    const QByteArray id = sessionCookieOf(program.request("POST", "/login", {}, "uname=SUPER_USER&psw=4321"));
    QVERIFY(!id.isEmpty());
    const QByteArray page
        = program.request("GET", "/dump", { { "Cookie", "theme=dark; sessionid=" + id + "; lang=de" } })
              .getBody();
    // The id must not appear anywhere: the raw Cookie header and the parsed cookie both show
    // asterisks, while other cookies are shown as they were sent.
    QVERIFY2(!page.contains(id), page.constData());
    QVERIFY(page.contains("<br>cookie=theme=dark; sessionid=********; lang=de"));
    QVERIFY(page.contains("<br>sessionid=********"));
    QVERIFY(page.contains("<br>theme=dark"));
}

void TestWebManager::dashboardShowsStoreValues_data()
{
    QTest::addColumn<QString>("battery");
    QTest::addColumn<QString>("shown");
    // Each row pairs the stored BATTERY_HEALTH with the number shown: above 100 the value less 100
    // (150 gives 50, 230 gives 130), 100 as 100, non-numeric text as 0 and an absent key as 100.
    QTest::newRow("150") << "150"
                         << "50";
    QTest::newRow("230") << "230"
                         << "130";
    QTest::newRow("100") << "100"
                         << "100";
    QTest::newRow("abc") << "abc"
                         << "0";
    QTest::newRow("absent") << QString() << "100";
}

void TestWebManager::dashboardShowsStoreValues()
{
    QFETCH(QString, battery);
    QFETCH(QString, shown);
    Program program("[login]\r\nsuperUserPin=4321\r\n");
    const QByteArray id = sessionCookieOf(program.request("POST", "/login", {}, "uname=SUPER_USER&psw=4321"));

    // Written after the login: the dashboard re-reads both stores at every rendering.
    QVERIFY(program.layout.writeSettings(
        { { QStringLiteral("FACILITY_NAME"), QStringLiteral("Rose & <Co> \"North\" 'Wing'") },
            { QStringLiteral("MACHINE_NO"), QStringLiteral("M-17") } }));
    QVERIFY(program.layout.writeStatistics({ { QStringLiteral("BATTERY_HEALTH"), battery },
        { QStringLiteral("PENDING_ORDERS"), QStringLiteral("3") } }));
    const QByteArray page = program.request("GET", "/login", { { "Cookie", "sessionid=" + id } }).getBody();
    QVERIFY(page.contains("id=\"battery-health\">" + shown.toLatin1() + "</span>"));
    QVERIFY(page.contains("Rose &amp; &lt;Co&gt; &quot;North&quot; &#39;Wing&#39;"));
    QVERIFY(!page.contains("<Co>"));
    QVERIFY(page.contains(">M-17<"));
    QVERIFY(page.contains(">3<"));
    // No placeholder is left unfilled, including OS_VERSION, which this test never writes.
    QVERIFY(!page.contains("{FACILITY_NAME}") && !page.contains("{PENDING_ORDERS}")
        && !page.contains("{OS_VERSION}"));
}

// Views of unchanged stores share one reading; a change is shown at the next view, also when
// it keeps the file's size and comes within the same moment as the view before.
void TestWebManager::dashboardFollowsEveryStoreChange()
{
    Program program("[login]\r\nsuperUserPin=4321\r\n");
    const QByteArray id = sessionCookieOf(program.request("POST", "/login", {}, "uname=SUPER_USER&psw=4321"));
    const HttpRequest::HeaderList cookie = { { "Cookie", "sessionid=" + id } };
    // Thirty rounds: "Home 10" to "Home 39" all have 7 characters and the pending counts all have
    // two digits, so each rewrite keeps the file's size. The second view of each round is served
    // from the reading shared with the first.
    for (int round = 10; round < 40; ++round) {
        const QString home = QStringLiteral("Home %1").arg(round);
        const QString pending = QString::number(round);
        QVERIFY(program.layout.writeSettings({ { QStringLiteral("FACILITY_NAME"), home } }));
        QVERIFY(program.layout.writeStatistics({ { QStringLiteral("PENDING_ORDERS"), pending } }));
        for (int view = 0; view < 2; ++view) {
            const QByteArray page = program.request("GET", "/login", cookie).getBody();
            QVERIFY2(page.contains(">" + home.toLatin1() + "<"), qPrintable(home));
            QVERIFY2(page.contains(">" + pending.toLatin1() + "<"), qPrintable(pending));
        }
    }
}

void TestWebManager::demoPagesFillTheirTemplates()
{
    Program program;
    LogCapture log;
    // Five headers, one of them with angle brackets in its value.
    const HttpRequest::HeaderList headers = { { "Accept-Language", "de-DE,de;q=0.9" }, { "X-One", "1" },
        { "X-Two", "<2>" }, { "X-Three", "3" }, { "User-Agent", "test" } };
    // The German Accept-Language selects the German demo template.
    const QByteArray german = program.request("GET", "/template/x", headers).getBody();
    QVERIFY(german.contains("du hast folgenden Pfad angefordert: /template/x"));
    // One bold entry per header; names are shown in lower case and values are escaped.
    QCOMPARE(german.count("<b>"), 5);
    QVERIFY(german.contains("<b>x-two:</b> &lt;2&gt;<br>"));

    const QByteArray english
        = program.request("GET", "/template", { { "Accept-Language", "en-US" } }).getBody();
    QVERIFY(english.contains("THE BAND"));
    // The warning about the demo template's missing loop header is logged exactly once.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Template: missing loop header in demo")), 1);

    // The quiz page has its questions filled in, and its template placeholder is gone.
    const QByteArray quiz = program.request("GET", "/test").getBody();
    QVERIFY(quiz.contains("first question body") && quiz.contains("d question answer"));
    QVERIFY(!quiz.contains("Questions Body"));
}

// The sample page shows the version both programs run with: the number and the release type of
// their version text.
void TestWebManager::samplePageShowsTheProgramsVersion()
{
    // The version text is split at its space into the number and the release type.
    const QStringList version = QStringLiteral(VARDEON_VERSION_TEXT).split(QLatin1Char(' '));
    QCOMPARE(version.size(), 2);
    QCOMPARE(version.last(), QStringLiteral(VARDEON_VERSION_TYPE));
    Program program;
    const HttpResponse response = program.request("GET", "/WebMgr");
    QCOMPARE(response.getStatusCode(), 200);
    // The markup of one labelled row on the sample page; %1 is the label and %2 the value.
    const QString row = QStringLiteral("<span class=\"info-label\">%1</span><span class=\"info-sep\">:</span>"
                                       "<span class=\"info-value\">%2</span>");
    // The page must show the number under "App Version" and the type under "Version Type".
    for (const auto &shown : { qMakePair(QStringLiteral("App Version"), version.first()),
             qMakePair(QStringLiteral("Version Type"), version.last()) })
        QVERIFY2(response.getBody().contains(row.arg(shown.first, shown.second).toUtf8()),
            qPrintable(shown.first));
}

// Runs every test slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestWebManager)
#include "tst_webmanager.moc"
