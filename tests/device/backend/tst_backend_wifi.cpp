/*
 * Checks Wi-Fi handling on two levels. Most tests use Wifi, a WifiControl with its StatusChecks
 * built on a PartsFixture whose CannedRunner records every command and returns canned output. A
 * test sets answers, calls a WifiControl method, settles, and then inspects the recorded calls,
 * the setOperatingWiFi records and the log. The records are JSON objects with ssid, status,
 * statusStr, signalLevel and icon. In these tests, status 0 reads "Connected to:", 1 reads
 * "Connecting to:" and 2 reads "Disconnected:". The last two tests use DownDevice, a whole back
 * end on the fake device running real commands, to time the reconnection paths.
 */
#include "backendfixture.h"
#include "backendtestdata.h"
#include "backendtimers.h"
#include "logcapture.h"
#include "partsfixture.h"
#include "rmbackend.h"
#include "statuschecks.h"
#include "storeaccess.h"
#include "wificontrol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QtTest>

// Wi-Fi: switching, scanning, joining, leaving and forgetting networks, the link check and
// the automatic reconnection.
class TestBackEndWifi : public QObject
{
    Q_OBJECT

private slots:
    void connect_data();
    void connect();
    void connectReportingSuccessStopsTheReconnectTimer();
    void failedJoinStaysConnectingUntilALinkComesUp();
    void linkCheck_data();
    void linkCheck();
    void disconnect_data();
    void disconnect();
    void forget_data();
    void forget();
    void forgetWithoutSavedNetworksFolder();
    void switchOffAndOn();
    void scanPublishesTheListWithoutTheCurrentNetwork();
    void scanWithErrorOutputPublishesNothing();
    void secondScanRequestWhileOneRuns();
    void scanAfterADisconnectReconnects();
    void reconnect_data();
    void reconnect();
    void manualConnectLiftsTheBan();

    void reconnectTimerJoinsASavedNetworkWhileTheLinkIsDown();
    void hotReconnectWaitsFiveSeconds();
};

namespace {

// Both objects are parented to parts.parent(), so the fixture's parent owns them. Because of the
// declaration order, parts and status are built before wifi, which needs status.
struct Wifi
{
    PartsFixture parts;
    StatusChecks *status;
    WifiControl *wifi;

    Wifi()
        : status(new StatusChecks(parts.services(), {}, parts.parent()))
        , wifi(new WifiControl(parts.services(), status, parts.parent()))
    {
    }

    // Every script path and file that the tests write or check sits under the fixture's device
    // root.
    QString root() const { return parts.env().app().deviceRoot(); }
    QString script(const char *name) const
    {
        return root() + QStringLiteral("/home/olvenra/scripts/") + QLatin1String(name);
    }
    QString savedDir() const { return root() + QStringLiteral("/home/olvenra/data/wifi"); }

    // Runs one link check with the given iwconfig output, settled so its records and timer changes
    // are visible on return.
    void linkCheck(const QString &iwconfig)
    {
        parts.runner().answer(QStringLiteral("iwconfig"), iwconfig);
        wifi->checkWFiConnection();
        parts.settle();
    }
    void scan(const QStringList &lines, const QString &defaultOutput = QString(),
        const QString &scanError = QString())
    {
        QDir().mkpath(root() + QStringLiteral("/tmp"));
        QFile file(root() + QStringLiteral("/tmp/ssid.lst"));
        if (file.open(QIODevice::WriteOnly))
            file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        file.close();
        parts.runner().answer(QStringLiteral("getssid.sh"), QString(), scanError);
        parts.runner().answer(QStringLiteral("getdefaultssid.sh"), defaultOutput);
        wifi->checkAvailableSSIDs();
        parts.settle();
    }
    // Creates one file per name in the saved-networks folder. Which networks count as saved is
    // decided by the file names.
    void save(const QStringList &files) const
    {
        QDir().mkpath(savedDir());
        for (const QString &name : files) {
            QFile file(savedDir() + QLatin1Char('/') + name);
            if (file.open(QIODevice::WriteOnly))
                file.write("network={}\n");
        }
    }
    bool timerRunning() { return parts.timers().reconnectTimer->isActive(); }
};

// Builds iwconfig output for a link on the given network. With the default -55 dBm, the check
// reports signalLevel 80 and the wifi_high icon, as the first linkCheck row expects.
QString linkUp(const QString &ssid, int dbm = -55)
{
    return QStringLiteral("wlan0     IEEE 802.11  ESSID:\"%1\"\n"
                          "          Link Quality=50/70  Signal level=%2 dBm\n")
        .arg(ssid)
        .arg(dbm);
}

// The link check takes "off/any" as the operating network name, so the "down" row expects
// operatingSSID() to return it.
const QString LinkDown = QStringLiteral("wlan0     IEEE 802.11  ESSID:off/any\n");

// Returns an empty object when nothing was emitted, so later comparisons fail instead of indexing
// an empty spy.
QJsonObject lastRecord(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QJsonObject() : spy.last().at(0).toJsonObject();
}

} // namespace

// "saved" selects which script the join must use: connectwifi.sh for a stored network, or
// connectStoreWifi.sh, which also takes the password.
void TestBackEndWifi::connect_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("new network: joined and stored") << false;
    QTest::newRow("saved network") << true;
}

// The arguments 1 and 0 appear in the log as hidden:1 and setDefault:0. A saved network passes
// only the name and setDefault. A new one passes the name, password, hidden and setDefault. The
// password contains a space and a semicolon, and it must still arrive as one argument.
void TestBackEndWifi::connect()
{
    QFETCH(bool, saved);
    Wifi w;
    QSignalSpy records(w.wifi, &WifiControl::setOperatingWiFi);
    QSignalSpy checks(w.wifi, &WifiControl::checkNetworkActivitySignal);
    LogCapture log;
    const QString password = QStringLiteral("pa ss;w0rd-Secret");
    w.wifi->connectSSID(QStringLiteral("Home Net"), password, 1, 0, saved, true);
    w.parts.settle();

    const QList<CannedRunner::Call> calls = w.parts.runner().calls(
        saved ? QStringLiteral("connectwifi.sh") : QStringLiteral("connectStoreWifi.sh"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).program, w.root() + QStringLiteral("/bin/sh"));
    QCOMPARE(calls.at(0).timeoutMs, 6000);
    if (saved)
        QCOMPARE(calls.at(0).arguments,
            QStringList({ w.script("connectwifi.sh"), QStringLiteral("Home Net"), QStringLiteral("0") }));
    else
        QCOMPARE(calls.at(0).arguments,
            QStringList({ w.script("connectStoreWifi.sh"), QStringLiteral("Home Net"), password,
                QStringLiteral("1"), QStringLiteral("0") }));

    const QJsonObject expected { { QStringLiteral("ssid"), QStringLiteral("Home Net") },
        { QStringLiteral("status"), 1 }, { QStringLiteral("statusStr"), QStringLiteral("Connecting to:") },
        { QStringLiteral("icon"), QStringLiteral("qrc:/Resources/icons/no_wifi.png") } };
    // The join emits exactly one Connecting record and asks for one network activity check.
    QCOMPARE(records.count(), 1);
    QCOMPARE(lastRecord(records), expected);
    QCOMPARE(checks.count(), 1);
    QCOMPARE(log.count(QtInfoMsg,
                 QStringLiteral("starting connect script with ssid:Home Net, hidden:1, setDefault:0, "
                                "ssidSaved:%1, ssidEncrypted:true")
                     .arg(QLatin1String(saved ? "true" : "false"))),
        1);
    // The password reaches the script, never the log.
    for (const QString &message : log.messages()) {
        // Both halves of the password are searched for, so leaking either piece fails the test.
        QVERIFY2(!message.contains(QStringLiteral("Secret")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("pa ss")), qPrintable(message));
    }
}

// A link found down starts the repeating reconnect timer at 12 s. A join whose script prints
// "Failed to join" leaves the timer running. Only "Success" output stops it.
void TestBackEndWifi::connectReportingSuccessStopsTheReconnectTimer()
{
    Wifi w;
    w.linkCheck(LinkDown);
    QVERIFY(w.timerRunning());
    QCOMPARE(w.parts.timers().reconnectTimer->interval(), 12000);

    w.parts.runner().answer(QStringLiteral("connectwifi.sh"), QStringLiteral("Failed to join\n"));
    w.wifi->connectSSID(QStringLiteral("Ward"), QString(), 0, 0, true, true);
    w.parts.settle();
    QVERIFY(w.timerRunning());

    w.parts.runner().answer(QStringLiteral("connectwifi.sh"), QStringLiteral("Success\n"));
    w.wifi->connectSSID(QStringLiteral("Ward"), QString(), 0, 0, true, true);
    w.parts.settle();
    QVERIFY(!w.timerRunning());
}

// With no canned output the join does not succeed. A later link check that finds no link still
// reports Connecting to "Ward", not Disconnected. When a link comes up, the record names the
// network that iwconfig reports ("Ward 2"), not the one that was asked for.
void TestBackEndWifi::failedJoinStaysConnectingUntilALinkComesUp()
{
    Wifi w;
    QSignalSpy records(w.wifi, &WifiControl::setOperatingWiFi);
    w.wifi->connectSSID(QStringLiteral("Ward"), QString(), 0, 0, true, true);
    w.parts.settle();
    w.linkCheck(LinkDown);
    QCOMPARE(lastRecord(records).value(QStringLiteral("status")).toInt(), 1);
    QCOMPARE(
        lastRecord(records).value(QStringLiteral("statusStr")).toString(), QStringLiteral("Connecting to:"));
    QCOMPARE(lastRecord(records).value(QStringLiteral("ssid")).toString(), QStringLiteral("Ward"));

    w.linkCheck(linkUp(QStringLiteral("Ward 2")));
    QCOMPARE(lastRecord(records).value(QStringLiteral("status")).toInt(), 0);
    QCOMPARE(
        lastRecord(records).value(QStringLiteral("statusStr")).toString(), QStringLiteral("Connected to:"));
    QCOMPARE(lastRecord(records).value(QStringLiteral("ssid")).toString(), QStringLiteral("Ward 2"));
}

// "localIp" is stored as the LOACL_IP setting before the check. "timerRunning" is whether the
// reconnect timer must be active afterwards, and "operating" is the expected operatingSSID().
void TestBackEndWifi::linkCheck_data()
{
    QTest::addColumn<bool>("switchedOn");
    QTest::addColumn<QString>("iwconfig");
    QTest::addColumn<QString>("localIp");
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("timerRunning");
    QTest::addColumn<QString>("operating");
    const auto icon = [](const char *name) {
        return QStringLiteral("qrc:/Resources/icons/%1.png").arg(QLatin1String(name));
    };
    QTest::newRow("up by its signal")
        << true << linkUp(QStringLiteral("Ward"), -55) << QStringLiteral("00.00.00.00")
        << QJsonObject { { QStringLiteral("ssid"), QStringLiteral("Ward") }, { QStringLiteral("status"), 0 },
               { QStringLiteral("statusStr"), QStringLiteral("Connected to:") },
               { QStringLiteral("signalLevel"), 80 }, { QStringLiteral("icon"), icon("wifi_high") } }
        << false << QStringLiteral("Ward");
    // This iwconfig output has an ESSID but no signal line. The link counts as up because the
    // stored local address is not 00.00.00.00. The signal is then 0 and the icon is no_wifi.
    QTest::newRow("up by its address only")
        << true << QStringLiteral("wlan0 ESSID:\"Ward\"\n") << QStringLiteral("192.168.1.20")
        << QJsonObject { { QStringLiteral("ssid"), QStringLiteral("Ward") }, { QStringLiteral("status"), 0 },
               { QStringLiteral("statusStr"), QStringLiteral("Connected to:") },
               { QStringLiteral("signalLevel"), 0 }, { QStringLiteral("icon"), icon("no_wifi") } }
        << false << QStringLiteral("Ward");
    // A down record has no "ssid" key, and only this case starts the timer.
    QTest::newRow("down: the reconnect timer starts")
        << true << LinkDown << QStringLiteral("00.00.00.00")
        << QJsonObject { { QStringLiteral("status"), 2 },
               { QStringLiteral("statusStr"), QStringLiteral("Disconnected:") },
               { QStringLiteral("signalLevel"), 0 }, { QStringLiteral("icon"), icon("no_wifi") } }
        << true << QStringLiteral("off/any");
    // With Wi-Fi switched off, the check still emits one Disconnected record but starts no timer
    // and reports an empty operating name.
    QTest::newRow("down with Wi-Fi switched off: no timer")
        << false << QString() << QString()
        << QJsonObject { { QStringLiteral("status"), 2 },
               { QStringLiteral("statusStr"), QStringLiteral("Disconnected:") },
               { QStringLiteral("signalLevel"), 0 }, { QStringLiteral("icon"), icon("no_wifi") } }
        << false << QString();
}

// The spy and log are created after any switch-off, so only the link check's own record and
// messages are counted.
void TestBackEndWifi::linkCheck()
{
    QFETCH(bool, switchedOn);
    QFETCH(QString, iwconfig);
    QFETCH(QString, localIp);
    QFETCH(QJsonObject, record);
    QFETCH(bool, timerRunning);
    QFETCH(QString, operating);
    Wifi w;
    if (!switchedOn) {
        w.wifi->enableWifi(false);
        w.parts.settle();
    }
    setSetting(LOACL_IP, localIp);
    QSignalSpy records(w.wifi, &WifiControl::setOperatingWiFi);
    LogCapture log;
    w.linkCheck(iwconfig);
    QCOMPARE(records.count(), 1);
    QCOMPARE(lastRecord(records), record);
    QCOMPARE(w.timerRunning(), timerRunning);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("starting reconnect timer, reconnect after 12 sec")),
        timerRunning ? 1 : 0);
    // value(0) yields a default call when iwconfig was never run, so the comparisons below fail
    // cleanly.
    const CannedRunner::Call call = w.parts.runner().calls(QStringLiteral("iwconfig")).value(0);
    QCOMPARE(call.arguments, QStringList({ QStringLiteral("wlan0") }));
    QCOMPARE(call.timeoutMs, 3000);
    QCOMPARE(w.wifi->operatingSSID(), operating);
}

// "error" is the script's error output. Any error text means the state must not change.
void TestBackEndWifi::disconnect_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("changed");
    QTest::newRow("script succeeds") << QString() << true;
    QTest::newRow("script fails") << QStringLiteral("wpa_cli: failed\n") << false;
}

// A link check first makes "Ward" the current network. The spy starts only afterwards, so it
// counts just the records from the disconnect.
void TestBackEndWifi::disconnect()
{
    QFETCH(QString, error);
    QFETCH(bool, changed);
    Wifi w;
    w.linkCheck(linkUp(QStringLiteral("Ward")));
    QSignalSpy records(w.wifi, &WifiControl::setOperatingWiFi);
    w.parts.runner().answer(QStringLiteral("disconnectwifi.sh"), QString(), error);
    w.wifi->disconnectFromSSID(QStringLiteral("Ward"));
    w.parts.settle();
    const CannedRunner::Call call = w.parts.runner().calls(QStringLiteral("disconnectwifi.sh")).value(0);
    QCOMPARE(call.arguments, QStringList({ w.script("disconnectwifi.sh") }));
    QCOMPARE(call.timeoutMs, 3000);
    QCOMPARE(records.count(), changed ? 1 : 0);
    if (!changed)
        return;
    QCOMPARE(lastRecord(records).value(QStringLiteral("status")).toInt(), 2);
    QCOMPARE(
        lastRecord(records).value(QStringLiteral("statusStr")).toString(), QStringLiteral("Disconnected:"));
    QCOMPARE(lastRecord(records).value(QStringLiteral("icon")).toString(),
        QStringLiteral("qrc:/Resources/icons/no_wifi.png"));
    // The name of the last network stays.
    QCOMPARE(lastRecord(records).value(QStringLiteral("ssid")).toString(), QStringLiteral("Ward"));
}

// The saved files are the same in every row. "Home Net" removes both its spaced file and its
// space-free file. "Other" is named the default by the scan in forget(), so its removal also
// deletes EpaperDefaultWF.wpa. Only forgetting the current network, "Ward", runs the disconnect
// script. Names that lead out of the folder, or are only dots, remove nothing.
void TestBackEndWifi::forget_data()
{
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("disconnects");
    const QStringList all { QStringLiteral("EpaperDefaultWF.wpa"), QStringLiteral("Home Net.wpa"),
        QStringLiteral("HomeNet.wpa"), QStringLiteral("Other.wpa"), QStringLiteral("Ward.wpa") };
    QTest::newRow("saved under both names") << QStringLiteral("Home Net")
                                            << QStringList { QStringLiteral("EpaperDefaultWF.wpa"),
                                                   QStringLiteral("Other.wpa"), QStringLiteral("Ward.wpa") }
                                            << false;
    QTest::newRow("the default network") << QStringLiteral("Other")
                                         << QStringList { QStringLiteral("Home Net.wpa"),
                                                QStringLiteral("HomeNet.wpa"), QStringLiteral("Ward.wpa") }
                                         << false;
    QTest::newRow("the current network")
        << QStringLiteral("Ward")
        << QStringList { QStringLiteral("EpaperDefaultWF.wpa"), QStringLiteral("Home Net.wpa"),
               QStringLiteral("HomeNet.wpa"), QStringLiteral("Other.wpa") }
        << true;
    QTest::newRow("leading out of the folder") << QStringLiteral("../victim") << all << false;
    QTest::newRow("leading out, white space removed") << QStringLiteral(".. /victim") << all << false;
    QTest::newRow("dot") << QStringLiteral(".") << all << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << all << false;
}

// Three files outside the saved-networks folder are created, and every row checks that all of them
// survive. The runner is cleared after the setup's link check and scan, so the counts below come
// from the forget alone.
void TestBackEndWifi::forget()
{
    QFETCH(QString, ssid);
    QFETCH(QStringList, left);
    QFETCH(bool, disconnects);
    Wifi w;
    w.save({ QStringLiteral("EpaperDefaultWF.wpa"), QStringLiteral("HomeNet.wpa"),
        QStringLiteral("Home Net.wpa"), QStringLiteral("Other.wpa"), QStringLiteral("Ward.wpa") });
    // Files that a name leading out of the folder would reach.
    const QString victim = w.root() + QStringLiteral("/home/olvenra/data/victim.wpa");
    QVERIFY(QFile(victim).open(QIODevice::WriteOnly));
    QVERIFY(QFile(w.root() + QStringLiteral("/home/olvenra/data/wifi.wpa")).open(QIODevice::WriteOnly));
    QVERIFY(QFile(w.root() + QStringLiteral("/home/olvenra/data/..wpa")).open(QIODevice::WriteOnly));
    w.linkCheck(linkUp(QStringLiteral("Ward")));
    w.scan(scanGroup(-50, true, QStringLiteral("Other")), QStringLiteral("Other"));
    w.parts.runner().clear();

    LogCapture log;
    w.wifi->forgetSSID(ssid);
    w.parts.settle();

    QCOMPARE(QDir(w.savedDir()).entryList(QDir::Files, QDir::Name), left);
    QVERIFY(QFile::exists(victim));
    QVERIFY(QFile::exists(w.root() + QStringLiteral("/home/olvenra/data/wifi.wpa")));
    QVERIFY(QFile::exists(w.root() + QStringLiteral("/home/olvenra/data/..wpa")));
    QCOMPARE(w.parts.runner().count(QStringLiteral("disconnectwifi.sh")), disconnects ? 1 : 0);
    // Every forget scans again.
    QCOMPARE(w.parts.runner().count(QStringLiteral("getssid.sh")), 1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("RMBackEnd::forgetSSID: ") + ssid), 1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("saved ssid deleted with state:")), 1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("removing default ssid file EpaperDefaultWF")),
        ssid == QLatin1String("Other") ? 1 : 0);
}

// With no saved-networks folder, the forget only logs and still runs the rescan.
void TestBackEndWifi::forgetWithoutSavedNetworksFolder()
{
    Wifi w;
    LogCapture log;
    w.wifi->forgetSSID(QStringLiteral("Ward"));
    w.parts.settle();
    QCOMPARE(
        log.count(QtInfoMsg, QStringLiteral("directory /home/olvenra/data/wifi already does not exist")), 1);
    QCOMPARE(w.parts.runner().count(QStringLiteral("getssid.sh")), 1);
}

// The scan first gives the control a non-empty list, so the empty list published on switch-off is
// a real change.
void TestBackEndWifi::switchOffAndOn()
{
    Wifi w;
    w.scan(scanGroup(-50, true, QStringLiteral("Ward")));
    QSignalSpy enabled(w.wifi, &WifiControl::wifiEnabled);
    QSignalSpy lists(w.wifi, &WifiControl::setAvailableSSIDs);
    QSignalSpy checks(w.wifi, &WifiControl::checkNetworkActivitySignal);
    LogCapture log;

    w.wifi->enableWifi(false);
    w.parts.settle();
    QCOMPARE(w.parts.runner().calls(QStringLiteral("rfkill")).value(0).arguments,
        QStringList({ QStringLiteral("block"), QStringLiteral("wifi") }));
    QCOMPARE(w.parts.runner().calls(QStringLiteral("rfkill")).value(0).timeoutMs, 3000);
    QCOMPARE(w.parts.runner().count(QStringLiteral("ifconfig")), 1); // only the scan's
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(enabled.at(0).at(0).toBool(), false);
    QCOMPARE(lists.count(), 1);
    QCOMPARE(lists.at(0).at(0).toJsonArray(), QJsonArray());
    QCOMPARE(checks.count(), 1);
    // While switched off, a reconnection request is refused and only logged.
    w.wifi->reconnectToAvailableSSID();
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Wi-Fi is not enabled, cannot reconnect")), 1);

    w.parts.runner().clear();
    w.wifi->enableWifi(true);
    w.parts.settle();
    QCOMPARE(w.parts.runner().calls(QStringLiteral("rfkill")).value(0).arguments,
        QStringList({ QStringLiteral("unblock"), QStringLiteral("wifi") }));
    QCOMPARE(w.parts.runner().calls(QStringLiteral("ifconfig")).value(0).arguments,
        QStringList({ QStringLiteral("wlan0"), QStringLiteral("up") }));
    QCOMPARE(enabled.count(), 2);
    QCOMPARE(enabled.at(1).at(0).toBool(), true);
    QCOMPARE(checks.count(), 2);
    // Switched on, the next link check that finds a link scans again.
    w.linkCheck(linkUp(QStringLiteral("Ward")));
    QCOMPARE(w.parts.runner().count(QStringLiteral("getssid.sh")), 1);
    w.linkCheck(linkUp(QStringLiteral("Ward")));
    QCOMPARE(w.parts.runner().count(QStringLiteral("getssid.sh")), 1);
}

// "Current" is the operating network and "Office" is both saved and the scan's default. Only Guest
// and Office may be published, so the network in use is left out even though it has the strongest
// signal.
void TestBackEndWifi::scanPublishesTheListWithoutTheCurrentNetwork()
{
    Wifi w;
    w.save({ QStringLiteral("Office.wpa") });
    w.linkCheck(linkUp(QStringLiteral("Current")));
    QSignalSpy lists(w.wifi, &WifiControl::setAvailableSSIDs);
    w.scan(scanGroup(-70, true, QStringLiteral("Office")) + scanGroup(-40, true, QStringLiteral("Current"))
            + scanGroup(-45, false, QStringLiteral("Guest")),
        QStringLiteral("Office"));
    QCOMPARE(lists.count(), 1);
    const QJsonArray list = lists.at(0).at(0).toJsonArray();
    QCOMPARE(ssidsOf(list), QStringList({ QStringLiteral("Guest"), QStringLiteral("Office") }));
    QCOMPARE(list.at(1).toObject().value(QStringLiteral("saved")).toBool(), true);
    QCOMPARE(list.at(1).toObject().value(QStringLiteral("Default")).toBool(), true);

    // Records the commands in the order they ran, skipping the link check's iwconfig, with each
    // command's timeout: the scan takes 7000 ms, the others 3000 ms.
    const QList<CannedRunner::Call> calls = w.parts.runner().calls();
    QStringList order;
    for (const CannedRunner::Call &call : calls) {
        if (call.name != QLatin1String("iwconfig"))
            order << call.name + QLatin1Char(' ') + QString::number(call.timeoutMs);
    }
    QCOMPARE(order,
        QStringList({ QStringLiteral("ifconfig 3000"), QStringLiteral("getssid.sh 7000"),
            QStringLiteral("getdefaultssid.sh 3000") }));
}

// The first scan publishes "Ward", and the spy starts only after it. The second scan has error
// output, so the control keeps the earlier list.
void TestBackEndWifi::scanWithErrorOutputPublishesNothing()
{
    Wifi w;
    w.save({ QStringLiteral("Ward.wpa"), QStringLiteral("Other.wpa") });
    w.linkCheck(linkUp(QStringLiteral("Lobby")));
    w.scan(scanGroup(-50, true, QStringLiteral("Ward")));
    QSignalSpy lists(w.wifi, &WifiControl::setAvailableSSIDs);
    w.scan(
        scanGroup(-50, true, QStringLiteral("Other")), QString(), QStringLiteral("iwlist: interface busy\n"));
    QCOMPARE(lists.count(), 0);
    // The earlier list stands: the reconnection still chooses from it.
    w.wifi->reconnectToAvailableSSID();
    w.parts.settle();
    QCOMPARE(w.parts.runner().calls(QStringLiteral("connectwifi.sh")).value(0).arguments.value(1),
        QStringLiteral("Ward"));
    // A later scan without errors publishes again.
    w.scan(scanGroup(-50, true, QStringLiteral("Other")));
    QCOMPARE(lists.count(), 1);
    QCOMPARE(ssidsOf(lists.at(0).at(0).toJsonArray()), QStringList({ QStringLiteral("Other") }));
}

// Two requests are made before any settle. The second finds the first still running and is dropped
// with a log line instead of being queued.
void TestBackEndWifi::secondScanRequestWhileOneRuns()
{
    Wifi w;
    LogCapture log;
    w.wifi->checkAvailableSSIDs();
    w.wifi->checkAvailableSSIDs();
    w.parts.settle();
    QCOMPARE(w.parts.runner().count(QStringLiteral("getssid.sh")), 1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("SSID scan is already running")), 1);
    // Once handled, the next request scans.
    w.wifi->checkAvailableSSIDs();
    w.parts.settle();
    QCOMPARE(w.parts.runner().count(QStringLiteral("getssid.sh")), 2);
}

// The failed-free disconnect bans "Ward". A scan that completes afterwards starts a reconnection
// by itself, with no call to reconnectToAvailableSSID.
void TestBackEndWifi::scanAfterADisconnectReconnects()
{
    Wifi w;
    w.save({ QStringLiteral("Ward.wpa"), QStringLiteral("Office.wpa") });
    w.linkCheck(linkUp(QStringLiteral("Ward")));
    w.wifi->disconnectFromSSID(QStringLiteral("Ward"));
    w.parts.settle();
    LogCapture log;
    w.scan(scanGroup(-50, true, QStringLiteral("Ward")) + scanGroup(-60, true, QStringLiteral("Office")));
    QCOMPARE(log.count(QtInfoMsg,
                 QStringLiteral(
                     "Scan finished successfully and device will reconnect to available ssid automatically")),
        1);
    // "Ward" is the current (and banned) network: "Office" is joined.
    QCOMPARE(w.parts.runner().calls(QStringLiteral("connectwifi.sh")).value(0).arguments.value(1),
        QStringLiteral("Office"));
}

// Cafe and Guest are among the saved files set up in reconnect(), so open networks are skipped for
// being open, not for being unsaved. In "mixed", Guest is open, Unsaved has no saved file, and
// "Ward 3" matches Ward3.wpa. "openLogs" counts the "open ssid is disabled" lines. In the last row
// it is 0 because, with no current network, no candidate is examined.
void TestBackEndWifi::reconnect_data()
{
    QTest::addColumn<QStringList>("scanLines");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("banned");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("openLogs");
    const QStringList mixed = scanGroup(-40, false, QStringLiteral("Guest"))
        + scanGroup(-45, true, QStringLiteral("Unsaved")) + scanGroup(-50, true, QStringLiteral("Office"))
        + scanGroup(-60, true, QStringLiteral("Ward 3"));
    QTest::newRow("first saved encrypted network")
        << mixed << QStringLiteral("Lobby") << QString() << QStringLiteral("Office") << 1;
    QTest::newRow("the banned network is passed over")
        << mixed << QStringLiteral("Lobby") << QStringLiteral("Office") << QStringLiteral("Ward 3") << 1;
    QTest::newRow("open networks are never joined")
        << (scanGroup(-40, false, QStringLiteral("Cafe")) + scanGroup(-45, false, QStringLiteral("Guest")))
        << QStringLiteral("Lobby") << QString() << QString() << 2;
    // With "Office" as the current network, "Office 2" contains that name and is skipped, so "Ward
    // 3" is joined.
    QTest::newRow("networks containing the current name are passed over")
        << (scanGroup(-40, true, QStringLiteral("Office 2")) + scanGroup(-45, true, QStringLiteral("Ward 3")))
        << QStringLiteral("Office") << QString() << QStringLiteral("Ward 3") << 0;
    QTest::newRow("no current network: nothing is chosen")
        << mixed << QString() << QString() << QString() << 0;
}

// The ban is set through a disconnect whose script fails with "not associated". The ban log line
// still appears, so a failed disconnect still bans the network. The runner is cleared so that only
// the reconnection's joins are counted.
void TestBackEndWifi::reconnect()
{
    QFETCH(QStringList, scanLines);
    QFETCH(QString, current);
    QFETCH(QString, banned);
    QFETCH(QString, chosen);
    QFETCH(int, openLogs);
    Wifi w;
    w.save({ QStringLiteral("Office.wpa"), QStringLiteral("Office2.wpa"), QStringLiteral("Ward3.wpa"),
        QStringLiteral("Cafe.wpa"), QStringLiteral("Guest.wpa") });
    if (!current.isEmpty())
        w.linkCheck(linkUp(current));
    w.scan(scanLines);
    if (!banned.isEmpty()) {
        w.parts.runner().answer(
            QStringLiteral("disconnectwifi.sh"), QString(), QStringLiteral("not associated"));
        w.wifi->disconnectFromSSID(banned);
        w.parts.settle();
    }
    w.parts.runner().clear();
    LogCapture log;
    w.wifi->reconnectToAvailableSSID();
    w.parts.settle();

    const QList<CannedRunner::Call> joins = w.parts.runner().calls(QStringLiteral("connectwifi.sh"));
    if (chosen.isEmpty()) {
        QCOMPARE(joins.size(), 0);
    } else {
        QCOMPARE(joins.size(), 1);
        QCOMPARE(
            joins.at(0).arguments, QStringList({ w.script("connectwifi.sh"), chosen, QStringLiteral("0") }));
        QCOMPARE(log.count(
                     QtInfoMsg, QStringLiteral("trying to connect to first available/saved ssid: ") + chosen),
            1);
    }
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("connecting to open ssid is disabled temporary")), openLogs);
    QCOMPARE(
        log.count(QtInfoMsg, QStringLiteral(" ssid is panned by user, selecting another ssid if available")),
        banned.isEmpty() ? 0 : 1);
}

// "Office" is banned while "Lobby" is current, so the first reconnection joins nothing. The manual
// join of "Lobby" itself runs connectwifi.sh, which is why the check looks at the last join. That
// last join is "Office", showing that the manual connect cleared the ban.
void TestBackEndWifi::manualConnectLiftsTheBan()
{
    Wifi w;
    w.save({ QStringLiteral("Office.wpa") });
    w.linkCheck(linkUp(QStringLiteral("Lobby")));
    w.scan(scanGroup(-50, true, QStringLiteral("Office")));
    w.parts.runner().answer(QStringLiteral("disconnectwifi.sh"), QString(), QStringLiteral("not associated"));
    w.wifi->disconnectFromSSID(QStringLiteral("Office"));
    w.parts.settle();
    w.wifi->reconnectToAvailableSSID();
    w.parts.settle();
    QCOMPARE(w.parts.runner().count(QStringLiteral("connectwifi.sh")), 0);

    w.wifi->connectSSID(QStringLiteral("Lobby"), QString(), 0, 0, true, true);
    w.parts.settle();
    w.wifi->reconnectToAvailableSSID();
    w.parts.settle();
    QCOMPARE(w.parts.runner().calls(QStringLiteral("connectwifi.sh")).last().arguments.value(1),
        QStringLiteral("Office"));
}

namespace {

// A back end over the fake device, with the link down and the saved network "Office" in
// range. Once ready, the scan's own reconnection (the link was found down) has joined
// "Office" once and the calls recorded so far are cleared.
struct DownDevice
{
    // The fixture owns the fake device and the started back end, and backEnd points into it.
    BackEndFixture fixture;
    RMBackEnd *backEnd = nullptr;

    // The device answers iwconfig with the link down and offers "Office" at -50 dBm and "Lobby" at
    // -70 dBm. Only Office.wpa is saved, and it is created empty. realCommands makes the back end
    // run its commands on the fake device instead of a canned runner.
    DownDevice()
    {
        const FakeDevice &device = fixture.device();
        device.answer(QStringLiteral("iwconfig"), "wlan0     IEEE 802.11  ESSID:off/any\n");
        device.setScanFile(
            (scanGroup(-50, true, QStringLiteral("Office")) + scanGroup(-70, true, QStringLiteral("Lobby")))
                .join(QLatin1Char('\n'))
                .toUtf8());
        const QString saved = device.path(QStringLiteral("/home/olvenra/data/wifi"));
        QDir().mkpath(saved);
        QFile(saved + QStringLiteral("/Office.wpa")).open(QIODevice::WriteOnly);
        BackEndFixture::Options options;
        options.realCommands = true;
        backEnd = fixture.start(options);
    }

    // The device records each "sh" call as one string. Keeping those that mention connectwifi.sh
    // yields one entry per join, such as "/home/olvenra/scripts/connectwifi.sh|Office|0".
    QStringList joins() const
    {
        return fixture.device().calls(QStringLiteral("sh")).filter(QStringLiteral("connectwifi.sh"));
    }

    // The spy is created before waiting, so the record that follows start-up is caught, and
    // lastStatus is -1 until one arrives. The back end must first report Disconnected, then join
    // after a queued scan and report Connecting. Each wait has 10 s, and a timeout returns false
    // for the caller's QVERIFY. Draining and clearing the calls afterwards leaves joins() empty
    // for the test.
    bool ready()
    {
        QSignalSpy records(backEnd, &RMBackEnd::setOperatingWiFi);
        const auto lastStatus = [&records] {
            return records.isEmpty()
                ? -1
                : records.last().at(0).toJsonObject().value(QStringLiteral("status")).toInt();
        };
        if (!QTest::qWaitFor([&] { return lastStatus() == Disconnected; }, 10000))
            return false;
        QMetaObject::invokeMethod(backEnd, "checkAvailableSSIDs", Qt::QueuedConnection);
        if (!QTest::qWaitFor([&] { return !joins().isEmpty() && lastStatus() == Connecting; }, 10000))
            return false;
        fixture.drain();
        fixture.device().clearCalls();
        return true;
    }
};

} // namespace

void TestBackEndWifi::reconnectTimerJoinsASavedNetworkWhileTheLinkIsDown()
{
    DownDevice down;
    QVERIFY(down.ready());
    // The timer belongs to the real back end, so its interval and repetition are checked as
    // configured, not as set by a fixture.
    QTimer *timer = down.backEnd->timers().reconnectTimer;
    // The join asked for a link check; it finds the link still down and starts the timer.
    QTRY_VERIFY_WITH_TIMEOUT(timer->isActive(), 10000);
    QCOMPARE(timer->interval(), 12000);
    QVERIFY(!timer->isSingleShot());

    // "off/any" is the name of no network in range: the saved "Office" is joined again.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QTRY_VERIFY_WITH_TIMEOUT(!down.joins().isEmpty(), 10000);
    QCOMPARE(down.joins().first(), QStringLiteral("/home/olvenra/scripts/connectwifi.sh|Office|0"));
    // The reconnection stopped the timer; the next link check starts it again.
    QTRY_VERIFY_WITH_TIMEOUT(timer->isActive(), 10000);
    // The real-command path, too, must run nothing outside bin.
    QCOMPARE(down.fixture.programsOutsideBin(), QStringList());
}

void TestBackEndWifi::hotReconnectWaitsFiveSeconds()
{
    DownDevice down;
    QVERIFY(down.ready());
    // The clock starts before the queued call, so the elapsed time covers the whole delay before
    // the first join.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QMetaObject::invokeMethod(down.backEnd, "hotReconnectToAvailableSSID", Qt::QueuedConnection));
    // The wait allows 15 s, so a 5 s delay plus command time fits while a lost request still
    // fails.
    QTRY_VERIFY_WITH_TIMEOUT(!down.joins().isEmpty(), 15000);
    QVERIFY(clock.elapsed() >= 5000);
    QCOMPARE(down.joins().first(), QStringLiteral("/home/olvenra/scripts/connectwifi.sh|Office|0"));
}

QTEST_GUILESS_MAIN(TestBackEndWifi)
#include "tst_backend_wifi.moc"
