/*
 * Qt Test suite for the device status checks, which drives StatusChecks directly through a
 * PartsFixture and the whole RMBackEnd through a BackEndFixture. External programs are answered by
 * a canned runner, which records each call's name, program, arguments and time-out. Each test
 * queues an answer for a program name, calls a check, then settles or drains the fixture so queued
 * work finishes. It reads the outcome from signal spies, the setting()/statistic() helpers,
 * captured log lines and the settings file on disk. The back-end tests invoke slots queued onto
 * the back end's thread and then inspect its timers.
 */
#include "backendfixture.h"
#include "backendtestdata.h"
#include "backendtimers.h"
#include "logcapture.h"
#include "partsfixture.h"
#include "rmbackend.h"
#include "rmusersettings.h"
#include "statuschecks.h"
#include "storeaccess.h"
#include "vocabulary.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTimer>
#include <QtTest>

// The device status checks: internet and addresses, battery, storage, versions, clock, the
// status-bar text and the time zone; and the back end's interval switch of the network check.
class TestBackEndStatus : public QObject
{
    Q_OBJECT

private slots:
    void internetStateNeedsTwoLostPingsInARow_data();
    void internetStateNeedsTwoLostPingsInARow();
    void pingAsksTheConfiguredHost();
    void outsideHostsThatAreNoHostNamesNeverReachACommand_data();
    void outsideHostsThatAreNoHostNamesNeverReachACommand();
    void publicAddress_data();
    void publicAddress();
    void batteryReadingIsPublishedAndAnEmptyOneIgnored();
    void storageRecordAndStatistics();
    void clockRecord();
    void statusTextRotatesAcrossBackEnds();
    void localAddressesAreStoredToTheFile();
    void versionsAndFirewall();
    void timeZone_data();
    void timeZone();
    void timeZoneAlreadySetDoesNothing();
    void timeZoneLinkErrorIsNotRecorded();

    // These last tests start a full RMBackEnd rather than a bare StatusChecks, so timers and the
    // back end's own slot wiring take part.
    void networkCheckInterval_data();
    void networkCheckInterval();
    void afterDeviceRestartingNoCheckRunsButRebootDoes();

private:
    // A StatusChecks on the test's thread with the given ping answers already run.
    void runPings(PartsFixture &parts, StatusChecks &checks, const QStringList &outputs);
};

namespace {

// Canned ping outputs for a single packet: one answered, one lost.
const QString GoodPing = QStringLiteral("1 packets transmitted, 1 received, 0% packet loss, time 0ms\n");
const QString LostPing = QStringLiteral("1 packets transmitted, 0 received, 100% packet loss, time 0ms\n");

// The fixture's parent object is passed as the QObject parent, so the tests never delete the
// returned pointer. A default-constructed interface source is used unless a test supplies one,
// which only localAddressesAreStoredToTheFile does.
StatusChecks *makeChecks(PartsFixture &parts, LocalAddresses::Source interfaces = {})
{
    return new StatusChecks(parts.services(), std::move(interfaces), parts.parent());
}

// The settings file once the store has written what it was given (bounded wait).
QString settingsFile(const PartsFixture &parts)
{
    // When epaper_settings exists, waits up to 10000 ms for it to go idle, so that the file read
    // below holds what was written.
    if (epaper_settings)
        epaper_settings->waitForIdle(10000);
    QFile file(parts.env().app().filePath(QStringLiteral("conf/Vardeon.cbin")));
    // An unreadable file gives an empty string, so the callers' contains() checks fail instead of
    // crashing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

void TestBackEndStatus::runPings(PartsFixture &parts, StatusChecks &checks, const QStringList &outputs)
{
    // Settling after each check keeps every check paired with its own canned answer and lets its
    // signal land before the next answer is queued.
    for (const QString &output : outputs) {
        parts.runner().answer(QStringLiteral("ping"), output);
        checks.checkInternetActivity();
        parts.settle();
    }
}

void TestBackEndStatus::internetStateNeedsTwoLostPingsInARow_data()
{
    QTest::addColumn<QStringList>("pings");
    // One expected CloudState per ping, because each check emits changeInternetState exactly once.
    QTest::addColumn<QList<int>>("states");
    QTest::newRow("first ping good") << QStringList { GoodPing } << QList<int> { ONLINE };
    QTest::newRow("first ping lost") << QStringList { LostPing } << QList<int> { OFFLINE };
    // Trace: Good gives ONLINE; the first Lost is tolerated and still gives ONLINE; the second
    // Lost in a row gives OFFLINE; Good gives ONLINE again.
    QTest::newRow("one lost ping is tolerated, two are not") << QStringList { GoodPing, LostPing, LostPing,
        GoodPing } << QList<int> { ONLINE, ONLINE, OFFLINE, ONLINE };
    // An empty output counts as lost. Even the first ping gives OFFLINE here, because there is no
    // earlier good state to tolerate a loss against.
    QTest::newRow("no answer at all")
        << QStringList { QString(), QString() } << QList<int> { OFFLINE, OFFLINE };
}

void TestBackEndStatus::internetStateNeedsTwoLostPingsInARow()
{
    QFETCH(QStringList, pings);
    QFETCH(QList<int>, states);
    PartsFixture parts;
    StatusChecks *checks = makeChecks(parts);
    QSignalSpy spy(checks, &StatusChecks::changeInternetState);
    runPings(parts, *checks, pings);
    // The emission count must equal the ping count, so a check that emits nothing or emits twice
    // fails here.
    QCOMPARE(spy.count(), states.size());
    for (int i = 0; i < spy.count(); ++i) {
        QCOMPARE(int(spy.at(i).at(0).value<CloudState>()), states.at(i));
        // The second argument is true in every row.
        QCOMPARE(spy.at(i).at(1).toBool(), true);
    }
}

// The same StatusChecks is used before and after PING_HOST changes, so the test proves that the
// host setting is read again at each check.
void TestBackEndStatus::pingAsksTheConfiguredHost()
{
    PartsFixture parts;
    StatusChecks *checks = makeChecks(parts);
    runPings(parts, *checks, { GoodPing });
    setSetting(PING_HOST, QStringLiteral("care-check.example.org"));
    runPings(parts, *checks, { GoodPing });
    const QList<CannedRunner::Call> calls = parts.runner().calls(QStringLiteral("ping"));
    QCOMPARE(calls.size(), 2);
    // Ping runs from bin under the device root, with "-c 1 <host>" and a 3000 ms time-out.
    QCOMPARE(calls.at(0).program, parts.env().app().deviceRoot() + QStringLiteral("/bin/ping"));
    QCOMPARE(calls.at(0).arguments,
        QStringList({ QStringLiteral("-c"), QStringLiteral("1"), StatusChecks::DefaultPingHost }));
    QCOMPARE(calls.at(0).timeoutMs, 3000);
    QCOMPARE(calls.at(1).arguments.last(), QStringLiteral("care-check.example.org"));
}

void TestBackEndStatus::outsideHostsThatAreNoHostNamesNeverReachACommand_data()
{
    QTest::addColumn<QString>("value");
    // Each value starts with a dash or holds spaces, so it could be taken as extra command-line
    // options.
    QTest::newRow("option") << QStringLiteral("-f");
    QTest::newRow("option with value") << QStringLiteral("-O/tmp/owned");
    QTest::newRow("several words") << QStringLiteral("google.com -i 0.2");
}

void TestBackEndStatus::outsideHostsThatAreNoHostNamesNeverReachACommand()
{
    QFETCH(QString, value);
    PartsFixture parts;
    StatusChecks *checks = makeChecks(parts);
    // The same unusable value goes to both the ping host and the public-address service.
    setSetting(PING_HOST, value);
    setSetting(PUBLIC_IP_SERVICE, value);
    setSetting(PUBLIC_IP, QStringLiteral("198.51.100.4"));
    // Answers are queued so that any call which did run would succeed; the zero call counts below
    // then show that the value stopped both checks first.
    parts.runner().answer(QStringLiteral("ping"), GoodPing);
    parts.runner().answer(QStringLiteral("wget"), QStringLiteral("203.0.113.7"));
    QSignalSpy state(checks, &StatusChecks::changeInternetState);
    LogCapture log;

    checks->checkInternetActivity();
    checks->checkPublicIp();
    parts.settle();

    QCOMPARE(parts.runner().count(QStringLiteral("ping")), 0);
    QCOMPARE(parts.runner().count(QStringLiteral("wget")), 0);
    // Refused like a check that got no answer: offline, no public address.
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.at(0).at(0).value<CloudState>(), OFFLINE);
    QCOMPARE(setting(PUBLIC_IP), QStringLiteral("000.000.000.000"));
    // One warning each, and each names the setting that was refused.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("PING_HOST")), 1);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("PUBLIC_IP_SERVICE")), 1);

    // A web address is a fine service.
    setSetting(PUBLIC_IP_SERVICE, QStringLiteral("http://ip.example.org/plain"));
    checks->checkPublicIp();
    parts.settle();
    // "-qO -" makes wget print the page to standard output, which the check stores as the address.
    QCOMPARE(parts.runner().calls(QStringLiteral("wget")).value(0).arguments,
        QStringList(
            { QStringLiteral("-qO"), QStringLiteral("-"), QStringLiteral("http://ip.example.org/plain") }));
    QCOMPARE(setting(PUBLIC_IP), QStringLiteral("203.0.113.7"));
}

void TestBackEndStatus::publicAddress_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("stored");
    // The stored value depends on both the answer and the online state. Trace: a trailing line
    // feed is stripped, and the address is stored even while offline.
    QTest::newRow("address with a line feed")
        << QStringLiteral("203.0.113.7\n") << false << QStringLiteral("203.0.113.7");
    // IPv6 text is accepted as an address.
    QTest::newRow("IPv6 address") << QStringLiteral("2001:db8::7") << true << QStringLiteral("2001:db8::7");
    // A non-address answer while online keeps the earlier address, 198.51.100.4.
    QTest::newRow("error page while online")
        << QStringLiteral("<html>502</html>") << true << QStringLiteral("198.51.100.4");
    // The same answer while offline resets the address to the all-zero string, as does no answer
    // while offline.
    QTest::newRow("error page while offline")
        << QStringLiteral("<html>502</html>") << false << QStringLiteral("000.000.000.000");
    QTest::newRow("no answer while offline") << QString() << false << QStringLiteral("000.000.000.000");
}

void TestBackEndStatus::publicAddress()
{
    QFETCH(QString, answer);
    QFETCH(bool, online);
    QFETCH(QString, stored);
    PartsFixture parts;
    StatusChecks *checks = makeChecks(parts);
    // One ping sets the online state first, because how a bad answer is handled depends on it.
    runPings(parts, *checks, { online ? GoodPing : LostPing });
    // A known earlier address, so the test can tell keeping it apart from resetting it.
    setSetting(PUBLIC_IP, QStringLiteral("198.51.100.4"));
    parts.runner().answer(QStringLiteral("wget"), answer);
    checks->checkPublicIp();
    parts.settle();
    QCOMPARE(setting(PUBLIC_IP), stored);
    const CannedRunner::Call call = parts.runner().calls(QStringLiteral("wget")).value(0);
    QCOMPARE(call.arguments,
        QStringList({ QStringLiteral("-qO"), QStringLiteral("-"), StatusChecks::DefaultPublicIpService }));
    QCOMPARE(call.timeoutMs, 3000);
}

void TestBackEndStatus::batteryReadingIsPublishedAndAnEmptyOneIgnored()
{
    PartsFixture parts;
    StatusChecks *checks = makeChecks(parts);
    QSignalSpy spy(checks, &StatusChecks::changeBatteryHealth);
    // The values before any reading: 100 and "Discharging".
    QCOMPARE(checks->batteryHealthPercent(), 100);
    QCOMPARE(checks->batteryStatus(), QStringLiteral("Discharging"));

    // The output is "<percent> <status>". Trace: "42 Charging\n" gives 42 and "Charging",
    // published both by signal and in the statistics.
    parts.runner().answer(QStringLiteral("getBatteryHealth.sh"), QStringLiteral("42 Charging\n"));
    checks->batteryHealth();
    parts.settle();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), QVariantList({ 42, QStringLiteral("Charging") }));
    QCOMPARE(statistic(BATTERY_HEALTH).toInt(), 42);
    QCOMPARE(statistic(BATTERY_STATUS), QStringLiteral("Charging"));
    const CannedRunner::Call call = parts.runner().calls(QStringLiteral("getBatteryHealth.sh")).value(0);
    // The script runs through bin/sh under the device root, with its full path as the only
    // argument and a 3000 ms time-out.
    QCOMPARE(call.program, parts.env().app().deviceRoot() + QStringLiteral("/bin/sh"));
    QCOMPARE(call.arguments,
        QStringList({ parts.env().app().deviceRoot()
            + QStringLiteral("/home/olvenra/scripts/getBatteryHealth.sh") }));
    QCOMPARE(call.timeoutMs, 3000);

    // A script that printed nothing (killed at its time-out) leaves everything as it was.
    parts.runner().answer(QStringLiteral("getBatteryHealth.sh"), QString());
    checks->batteryHealth();
    parts.settle();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(checks->batteryHealthPercent(), 42);
    // An empty output emits no second signal and keeps both the getter and the statistic at 42.
    QCOMPARE(statistic(BATTERY_HEALTH).toInt(), 42);
}

void TestBackEndStatus::storageRecordAndStatistics()
{
    PartsFixture parts;
    StatusChecks *checks = makeChecks(parts);
    QSignalSpy spy(checks, &StatusChecks::storageInfoChanged);
    checks->updateDeviceStorage();
    parts.settle();
    QCOMPARE(spy.count(), 1);
    const QJsonObject storage = spy.at(0).at(0).toJsonObject();
    // QJsonObject::keys() is sorted, so this compares the exact set of four keys.
    QCOMPARE(storage.keys(),
        QStringList({ QStringLiteral("free"), QStringLiteral("icon"), QStringLiteral("total"),
            QStringLiteral("used") }));
    QVERIFY(
        storage.value(QStringLiteral("icon")).toString().startsWith(QStringLiteral("qrc:/Resources/icons/")));
    // Each displayed value is mirrored into the matching statistic.
    QCOMPARE(statistic(TOTAL_STORAGE), storage.value(QStringLiteral("total")).toString());
    QCOMPARE(statistic(FREE_STORAGE), storage.value(QStringLiteral("free")).toString());
    QCOMPARE(statistic(USED_STORAGE), storage.value(QStringLiteral("used")).toString());
    // Either unit passes, so the test holds for whatever size the check measures.
    QVERIFY(storage.value(QStringLiteral("total")).toString().endsWith(QStringLiteral(" GB"))
        || storage.value(QStringLiteral("total")).toString().endsWith(QStringLiteral(" MB")));
}

void TestBackEndStatus::clockRecord()
{
    PartsFixture parts;
    StatusChecks *checks = makeChecks(parts);
    QSignalSpy spy(checks, &StatusChecks::setCurrentDateTime);
    // The date is taken before and compared again after the call, so a run that crosses midnight
    // still passes.
    const QDate before = QDate::currentDate();
    checks->checkCurrentDateTime();
    parts.settle();
    QCOMPARE(spy.count(), 1);
    const QJsonObject clock = spy.at(0).at(0).toJsonObject();
    QCOMPARE(clock.size(), 3);
    const QString date = clock.value(QStringLiteral("date")).toString();
    QVERIFY(date == before.toString(QStringLiteral("dd/MM/yyyy"))
        || date == QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    const QString time = clock.value(QStringLiteral("time")).toString();
    QVERIFY(QTime::fromString(time, QStringLiteral("hh:mm:ss")).isValid());
    // choppedTime is the first five characters of time, for example "14:03:27" gives "14:03".
    QCOMPARE(clock.value(QStringLiteral("choppedTime")).toString(), time.left(5));
}

void TestBackEndStatus::statusTextRotatesAcrossBackEnds()
{
    PartsFixture parts;
    setSetting(PUBLIC_IP, QStringLiteral("203.0.113.7"));
    setSetting(LOACL_IP, QStringLiteral("192.168.1.20"));
    // The rotation order: public address, local address, then the name passed in.
    const QStringList cycle { QStringLiteral("203.0.113.7"), QStringLiteral("192.168.1.20"),
        QStringLiteral("Ward Net") };

    StatusChecks *first = makeChecks(parts);
    QSignalSpy firstTexts(first, &StatusChecks::toggleText);
    // Four texts from the first instance, then one from a second; five in all, which wraps past
    // the three-entry cycle.
    for (int i = 0; i < 4; ++i)
        first->ipToggleTimeout(QStringLiteral("Ward Net"));
    // A back end made after an in-process restart goes on with the rotation.
    StatusChecks *second = makeChecks(parts);
    QSignalSpy secondTexts(second, &StatusChecks::toggleText);
    second->ipToggleTimeout(QStringLiteral("Ward Net"));

    QStringList texts;
    for (const QList<QVariant> &emission : firstTexts)
        texts << emission.at(0).toString();
    texts << secondTexts.value(0).value(0).toString();
    // The rotation may start at any entry, so the start is found from the first text. Trace: with
    // start 0 the texts are public, local, Ward Net, public, local, and the fifth, from the second
    // instance, must be local.
    const int start = cycle.indexOf(texts.first());
    QVERIFY(start >= 0);
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(texts.at(i), cycle.at((start + i) % 3));
}

void TestBackEndStatus::localAddressesAreStoredToTheFile()
{
    PartsFixture parts;
    LocalAddresses::Interface wifi;
    wifi.kind = LocalAddresses::Interface::Wifi;
    wifi.up = wifi.running = true;
    wifi.addresses = { QHostAddress(QStringLiteral("192.168.1.20")) };
    QList<LocalAddresses::Interface> interfaces { wifi };
    // The lambda captures the list by reference, so clearing it below changes what the next check
    // sees.
    StatusChecks *checks = makeChecks(parts, [&interfaces] { return interfaces; });

    checks->checkLocalIp();
    // No settle is needed: the setting is already updated when checkLocalIp returns.
    QCOMPARE(setting(LOACL_IP), QStringLiteral("192.168.1.20"));
    QCOMPARE(setting(USB_IP), QStringLiteral("00.00.00.00"));
    // The settings file stores entries as "KEY::value".
    QVERIFY(settingsFile(parts).contains(QStringLiteral("LOACL_IP::192.168.1.20")));

    interfaces.clear();
    checks->checkLocalIp();
    // With no interfaces at all, the local address also falls back to the placeholder, and both
    // are written to the file.
    QCOMPARE(setting(LOACL_IP), QStringLiteral("00.00.00.00"));
    QVERIFY(settingsFile(parts).contains(QStringLiteral("LOACL_IP::00.00.00.00")));
    QVERIFY(settingsFile(parts).contains(QStringLiteral("USB_IP::00.00.00.00")));
}

void TestBackEndStatus::versionsAndFirewall()
{
    PartsFixture parts;
    StatusChecks *checks = makeChecks(parts);
    // The version value is padded with spaces in lshw's output; the check stores it trimmed.
    parts.runner().answer(
        QStringLiteral("lshw"), QStringLiteral("  *-network\n       version:  7.45.98  \n"));
    // Values set beforehand so the test can see the check overwrite them.
    setSetting(FIREWALL_STATUS, QStringLiteral("true"));
    setSetting(FIREWALL_LAST_UPDATE, QStringLiteral("stale"));
    checks->checkWifiDriverVersion();
    checks->updateFirewallStatus();
    checks->updateOSVersion();
    checks->checkOSLastUpdate();
    parts.settle();
    QCOMPARE(parts.runner().calls(QStringLiteral("lshw")).value(0).arguments,
        QStringList({ QStringLiteral("-class"), QStringLiteral("network") }));
    QCOMPARE(statistic(WIFI_DRIVER_VERSION), QStringLiteral("7.45.98"));
    // The same driver version is also stored as FIREWALL_VERSION.
    QCOMPARE(setting(FIREWALL_VERSION), QStringLiteral("7.45.98"));
    // A firewall status of "true" beforehand becomes "false", and the last-update time "stale"
    // becomes empty.
    QCOMPARE(setting(FIREWALL_STATUS), QStringLiteral("false"));
    QCOMPARE(statistic(OS_VERSION), QSysInfo::prettyProductName());
    QCOMPARE(statistic(OS_LAST_UPDATE), QString());
    QCOMPARE(setting(FIREWALL_LAST_UPDATE), QString());
}

void TestBackEndStatus::timeZone_data()
{
    QTest::addColumn<QString>("name");
    // The zone column holds the path the link should point to under zoneinfo.
    QTest::addColumn<QString>("zone"); // empty: refused
    QTest::newRow("as on disk") << QStringLiteral("Europe/Berlin") << QStringLiteral("Europe/Berlin");
    // The upper-case name is matched to the on-disk casing "Europe/Berlin" before linking.
    QTest::newRow("upper-cased by the server")
        << QStringLiteral("EUROPE/BERLIN") << QStringLiteral("Europe/Berlin");
    // Names that leave zoneinfo, are absolute, or name a directory rather than a zone file are
    // refused, as are unknown names.
    QTest::newRow("leading out") << QStringLiteral("../../etc/passwd") << QString();
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QString();
    QTest::newRow("no zone file") << QStringLiteral("EUROPE") << QString();
    QTest::newRow("unknown") << QStringLiteral("Atlantis/Capital") << QString();
}

void TestBackEndStatus::timeZone()
{
    QFETCH(QString, name);
    QFETCH(QString, zone);
    PartsFixture parts;
    const QString root = parts.env().app().deviceRoot();
    // Both a real zone file and a real passwd file exist under the device root, so a refusal is
    // not just a missing file.
    QVERIFY(writeFile(root + QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")));
    QVERIFY(writeFile(root + QStringLiteral("/etc/passwd"), "root:x:0:0"));
    StatusChecks *checks = makeChecks(parts);
    LogCapture log;
    checks->setTimeZoneName(name);
    parts.settle();

    // The info line is logged for every row, including the refused ones.
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("changing time zone name to: ") + name), 1);
    const QList<CannedRunner::Call> links = parts.runner().calls(QStringLiteral("ln"));
    if (zone.isEmpty()) {
        // A refused name runs no ln, logs one debug line and leaves TIME_ZONE_NAME empty.
        QCOMPARE(links.size(), 0);
        QCOMPARE(
            log.count(QtDebugMsg, QStringLiteral("can not change time zone to time_zone_name= ") + name), 1);
        QCOMPARE(setting(TIME_ZONE_NAME), QString());
        return;
    }
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.at(0).program, root + QStringLiteral("/bin/ln"));
    // "ln -sf" points etc/localtime at the zone file under the device root, using the resolved
    // on-disk casing.
    QCOMPARE(links.at(0).arguments,
        QStringList({ QStringLiteral("-sf"), root + QStringLiteral("/usr/share/zoneinfo/") + zone,
            root + QStringLiteral("/etc/localtime") }));
    QCOMPARE(links.at(0).timeoutMs, 3000);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Time zone changed successfully to: ") + name), 1);
    // The name is kept as offered, so the next offer of it is recognised.
    QCOMPARE(setting(TIME_ZONE_NAME), name);
    QVERIFY(settingsFile(parts).contains(QStringLiteral("TIME_ZONE_NAME::") + name));
}

void TestBackEndStatus::timeZoneAlreadySetDoesNothing()
{
    PartsFixture parts;
    QVERIFY(writeFile(parts.env().app().deviceRoot() + QStringLiteral("/usr/share/zoneinfo/UTC")));
    // A recorded name equal to the offered one means nothing more happens.
    setSetting(TIME_ZONE_NAME, QStringLiteral("UTC"));
    StatusChecks *checks = makeChecks(parts);
    LogCapture log;
    checks->setTimeZoneName(QStringLiteral("UTC"));
    parts.settle();
    QCOMPARE(parts.runner().count(QStringLiteral("ln")), 0);
    // Not even a debug or info line containing "time zone" is logged.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("time zone"))
            + log.count(QtInfoMsg, QStringLiteral("time zone")),
        0);
}

void TestBackEndStatus::timeZoneLinkErrorIsNotRecorded()
{
    PartsFixture parts;
    QVERIFY(writeFile(parts.env().app().deviceRoot() + QStringLiteral("/usr/share/zoneinfo/UTC")));
    StatusChecks *checks = makeChecks(parts);
    // ln is answered with an error text, which the critical log line carries.
    parts.runner().answer(
        QStringLiteral("ln"), QString(), QStringLiteral("ln: cannot remove '/etc/localtime'\n"));
    LogCapture log;
    checks->setTimeZoneName(QStringLiteral("UTC"));
    parts.settle();
    QCOMPARE(
        log.count(QtCriticalMsg, QStringLiteral("RMBackEnd::set time zone error: ln: cannot remove")), 1);
    QCOMPARE(setting(TIME_ZONE_NAME), QString());
    // Not recorded, so the next offer of the same name is tried again.
    parts.runner().answer(QStringLiteral("ln"), QString());
    checks->setTimeZoneName(QStringLiteral("UTC"));
    parts.settle();
    QCOMPARE(parts.runner().count(QStringLiteral("ln")), 2);
    QCOMPARE(setting(TIME_ZONE_NAME), QStringLiteral("UTC"));
}

using Reports = QList<QPair<bool, int>>;

void TestBackEndStatus::networkCheckInterval_data()
{
    QTest::addColumn<bool>("pingGood");
    QTest::addColumn<Reports>("reports");
    QTest::addColumn<int>("interval");
    // restarted: whether the last report starts the timer again after the test stopped it.
    QTest::addColumn<bool>("restarted"); // by the last report
    QTest::newRow("order manager busy while at 3000: left running")
        << true << Reports { { true, Transaction } } << 3000 << false;
    QTest::newRow("busy reports end with the last ping good: 60000")
        << true << Reports { { true, Adapter }, { false, Adapter } } << 60000 << true;
    QTest::newRow("busy reports end with the last ping failed: stays 3000")
        << false << Reports { { true, Adapter }, { false, Adapter } } << 3000 << false;
    QTest::newRow("a report of the back end changes no flag")
        << true << Reports { { true, Adapter }, { false, Backend } } << 3000 << false;
    QTest::newRow("one of two components still busy")
        << true << Reports { { true, Adapter }, { true, Transaction }, { false, Adapter } } << 3000 << false;
    QTest::newRow("busy again after a quiet minute")
        << true << Reports { { false, Adapter }, { true, Transaction } } << 3000 << true;
}

void TestBackEndStatus::networkCheckInterval()
{
    QFETCH(bool, pingGood);
    QFETCH(Reports, reports);
    QFETCH(int, interval);
    QFETCH(bool, restarted);
    BackEndFixture fixture;
    // The answer is queued before start so that the very first check already sees it.
    fixture.runner().answer(QStringLiteral("ping"), pingGood ? GoodPing : LostPing);
    RMBackEnd *backEnd = fixture.start();
    QSignalSpy state(backEnd, &RMBackEnd::changeInternetState);
    QVERIFY(QMetaObject::invokeMethod(backEnd, "checkInternetActivity", Qt::QueuedConnection));
    // Waiting for the state signal ensures the online state is known before any report arrives.
    QVERIFY(state.wait(10000));
    QTimer *timer = backEnd->timers().networkTimer;

    const auto report = [&](const QPair<bool, int> &busyReport) {
        QVERIFY(QMetaObject::invokeMethod(backEnd, "switchActivityCheckInterval", Qt::QueuedConnection,
            Q_ARG(bool, busyReport.first), Q_ARG(ActivitySwitcher, ActivitySwitcher(busyReport.second))));
        fixture.drain();
        // The timer is started by a call queued to this (its own) thread.
        QCoreApplication::sendPostedEvents(timer);
    };
    // All reports except the last set up the busy flags.
    for (int i = 0; i < reports.size() - 1; ++i)
        report(reports.at(i));
    // Stopped here, so that a restart by the last report shows.
    timer->stop();
    report(reports.last());
    QCOMPARE(timer->isActive(), restarted);
    if (restarted)
        QCOMPARE(timer->interval(), interval);
    // No program ran from outside bin.
    QCOMPARE(fixture.programsOutsideBin(), QStringList());
}

void TestBackEndStatus::afterDeviceRestartingNoCheckRunsButRebootDoes()
{
    BackEndFixture fixture;
    RMBackEnd *backEnd = fixture.start();
    // The first checks have run.
    QTRY_VERIFY(fixture.runner().count(QStringLiteral("getBatteryHealth.sh")) > 0);
    QTRY_VERIFY(fixture.runner().count(QStringLiteral("iwconfig")) > 0);

    QVERIFY(QMetaObject::invokeMethod(backEnd, "deviceRestarting", Qt::QueuedConnection,
        Q_ARG(QString, QStringLiteral("is restarting..."))));
    fixture.drain();
    // Clearing the recorded calls leaves only what runs after deviceRestarting.
    fixture.runner().clear();
    const BackEndTimers &timers = backEnd->timers();
    // Each periodic timer's timeout is fired directly, and the check, Wi-Fi, time-zone and power
    // slots are queued.
    for (QTimer *timer : { timers.healthTimer, timers.networkTimer, timers.clockTimer, timers.ipToggleTimer })
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    for (const char *slot : { "checkAvailableSSIDs", "updateDeviceStorage", "checkWifiDriverVersion" })
        QVERIFY(QMetaObject::invokeMethod(backEnd, slot, Qt::QueuedConnection));
    QVERIFY(QMetaObject::invokeMethod(backEnd, "enableWifi", Qt::QueuedConnection, Q_ARG(bool, false)));
    QVERIFY(QMetaObject::invokeMethod(
        backEnd, "setTimeZoneName", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("UTC"))));
    QVERIFY(QMetaObject::invokeMethod(backEnd, "rebootDevice", Qt::QueuedConnection));
    QVERIFY(QMetaObject::invokeMethod(backEnd, "turnOffDevice", Qt::QueuedConnection));
    fixture.drain();

    QStringList names;
    for (const CannedRunner::Call &call : fixture.runner().calls())
        names << call.name;
    // Only reboot and shutdown run, in the order they were queued; every check is skipped.
    QCOMPARE(names, QStringList({ QStringLiteral("reboot"), QStringLiteral("shutdown") }));
    QCOMPARE(fixture.runner().calls().at(0).arguments, QStringList());
    QCOMPARE(fixture.runner().calls().at(0).timeoutMs, 3000);
    QCOMPARE(fixture.runner().calls().at(1).arguments, QStringList({ QStringLiteral("now") }));
    QCOMPARE(fixture.programsOutsideBin(), QStringList());
}

// Supplies main() with a QCoreApplication rather than a GUI application.
QTEST_GUILESS_MAIN(TestBackEndStatus)
#include "tst_backend_status.moc"
