/*
 * Table-driven Qt tests that feed fixed command output and plain values into StatusParsers,
 * WifiParsers, LocalAddresses, OutsideHosts and ZoneInfo, then compare each result with an
 * expected value. Each check pairs a _data slot, which adds columns and named rows, with a slot of
 * the same name that fetches one row and compares; QtTest runs that slot once per row. The
 * scan-list tests build their input lines with scanGroup and read network names back with ssidsOf.
 * zoneNames builds a fresh zoneinfo tree in a temporary directory for every row, including a link
 * that points out of the tree.
 */
#include "backendtestdata.h"
#include "localaddresses.h"
#include "outsidehosts.h"
#include "statusparsers.h"
#include "wifiparsers.h"
#include "zoneinfo.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// The readers of the device commands' outputs, the records built from them, and the checks
// of outside names (hosts, zones) before they reach a command or a path.
class TestBackEndParsers : public QObject
{
    Q_OBJECT

private slots:
    void ping_data();
    void ping();
    void battery_data();
    void battery();
    void storageIcon_data();
    void storageIcon();
    void storageText_data();
    void storageText();
    void storageRecord();
    void driverVersion_data();
    void driverVersion();
    void firewall_data();
    void firewall();
    void clock();

    void signalLevels_data();
    void signalLevels();
    void wifiIcons_data();
    void wifiIcons();
    void signalLine_data();
    void signalLine();
    void scanList();
    void scanListSkipsUnnamedAndKeepsEqualLevelsInFileOrder();
    void scanFileCutShort();
    void linkQuery_data();
    void linkQuery();

    void localAddresses_data();
    void localAddresses();

    void hosts_data();
    void hosts();
    void zoneNames_data();
    void zoneNames();
};

// Columns are the raw ping text, whether a reply is expected to count as through, and the expected
// loss percent. Any output without a readable summary gives loss 100. In these rows gotThrough is
// true only together with a loss of 0.
void TestBackEndParsers::ping_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("through");
    QTest::addColumn<int>("loss");
    // Every ping output starts with this header. Alone, as in the "killed" row, it carries no
    // summary and counts as total loss.
    const QString head = QStringLiteral("PING google.com (142.250.185.78) 56(84) bytes of data.\n");
    QTest::newRow("reply") << head
            + QStringLiteral("64 bytes from fra16s48-in-f14.1e100.net (142.250.185.78): icmp_seq=1 ttl=117 "
                             "time=11.2 ms\n\n"
                             "--- google.com ping statistics ---\n"
                             "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n"
                             "rtt min/avg/max/mdev = 11.191/11.191/11.191/0.000 ms\n")
                           << true << 0;
    QTest::newRow("all lost") << head
            + QStringLiteral("\n--- google.com ping statistics ---\n"
                             "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n")
                              << false << 100;
    QTest::newRow("killed before the summary") << head << false << 100;
    QTest::newRow("no output") << QString() << false << 100;
    QTest::newRow("network unreachable")
        << QStringLiteral("ping: connect: Network is unreachable\n") << false << 100;
    // An unreachable message forces total loss even though the summary line says 0%, so the
    // summary is not taken on its own.
    QTest::newRow("unreachable beside a 0% summary")
        << QStringLiteral("From 10.0.0.1 icmp_seq=1 Destination Net unreachable\n"
                          "1 packets transmitted, 0 received, +1 errors, 0% packet loss\n")
        << false << 100;
    // 33.3333% is expected as 34, so fractional loss rounds up. gotThrough is still false although
    // 2 of 3 replies came back.
    QTest::newRow("fractional loss") << QStringLiteral(
        "3 packets transmitted, 2 received, 33.3333% packet loss\n")
                                     << false << 34;
    // A trailing ".0" must not round 10 up to 11. Only a real fraction moves the value to the next
    // whole number.
    QTest::newRow("loss ending in zero")
        << QStringLiteral("10 packets transmitted, 9 received, 10.0% packet loss\n") << false << 10;
    QTest::newRow("percent without a number") << QStringLiteral("progress: %\n") << false << 100;
    // A number too long for any integer type is treated as unreadable and gives 100, not a wrapped
    // value.
    QTest::newRow("loss beyond any count") << QStringLiteral(
        "1 packets transmitted, 0 received, 66666666666666666666666666666666666666666% packet loss\n")
                                           << false << 100;
}

void TestBackEndParsers::ping()
{
    QFETCH(QString, output);
    QFETCH(bool, through);
    QFETCH(int, loss);
    const StatusParsers::PingResult result = StatusParsers::parsePing(output);
    QCOMPARE(result.gotThrough, through);
    QCOMPARE(result.loss, loss);
}

// The output is "<level> <state>". The level reads as a number and the state is the second field
// after a single blank.
void TestBackEndParsers::battery_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("state");
    QTest::newRow("charging") << QStringLiteral("87 Charging\n") << true << 87 << QStringLiteral("Charging");
    QTest::newRow("discharging") << QStringLiteral("14 Discharging") << true << 14
                                 << QStringLiteral("Discharging");
    // The text is split on single blanks, so a doubled blank leaves an empty second field and the
    // state comes back empty.
    QTest::newRow("two blanks: empty state") << QStringLiteral("87  Charging\n") << true << 87 << QString();
    QTest::newRow("no state word") << QStringLiteral("87\n") << true << 87 << QString();
    // A level that is not a number reads as 0, yet the reading stays valid. Only output with no
    // characters besides a line end is invalid.
    QTest::newRow("level no number") << QStringLiteral("full Charging") << true << 0
                                     << QStringLiteral("Charging");
    QTest::newRow("nothing printed") << QString() << false << 0 << QString();
    QTest::newRow("only a line end") << QStringLiteral("\n") << false << 0 << QString();
}

void TestBackEndParsers::battery()
{
    QFETCH(QString, output);
    QFETCH(bool, valid);
    QFETCH(int, level);
    QFETCH(QString, state);
    const StatusParsers::BatteryReading reading = StatusParsers::parseBattery(output);
    QCOMPARE(reading.valid, valid);
    // An invalid reading's level and state are not compared, so the 0 and empty values in those
    // rows are never checked.
    if (!valid)
        return;
    QCOMPARE(reading.level, level);
    QCOMPARE(reading.state, state);
}

// The expected icons follow used percent rounded up to the next multiple of ten, never below 10.
// For example 80.01 gives 90_, exactly 90 stays 90_, 90.5 gives 100_, and 0 gives 10_.
void TestBackEndParsers::storageIcon_data()
{
    QTest::addColumn<float>("usedPercent");
    QTest::addColumn<QString>("icon");
    const auto icon = [](const char *name) {
        return QStringLiteral("qrc:/Resources/icons/%1.png").arg(QLatin1String(name));
    };
    QTest::newRow("100") << 100.0f << icon("100_");
    QTest::newRow("90.5") << 90.5f << icon("100_");
    QTest::newRow("exactly 90") << 90.0f << icon("90_");
    QTest::newRow("80.01") << 80.01f << icon("90_");
    QTest::newRow("55") << 55.0f << icon("60_");
    QTest::newRow("10.5") << 10.5f << icon("20_");
    QTest::newRow("exactly 10") << 10.0f << icon("10_");
    QTest::newRow("0") << 0.0f << icon("10_");
    // NaN compares false against every threshold, so it must land on the lowest icon rather than
    // any higher one.
    QTest::newRow("no number") << std::nanf("") << icon("10_");
}

void TestBackEndParsers::storageIcon()
{
    QFETCH(float, usedPercent);
    QFETCH(QString, icon);
    QCOMPARE(StatusParsers::storageIcon(usedPercent), icon);
}

// Below one gigabyte the text switches to megabytes as gigabytes × 1000 (0.5 gives 500.00 MB).
// From 1.0 on it stays in GB, always with two decimals.
void TestBackEndParsers::storageText_data()
{
    QTest::addColumn<double>("gigabytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.00 MB");
    QTest::newRow("half: times 1000") << 0.5 << QStringLiteral("500.00 MB");
    QTest::newRow("exactly one") << 1.0 << QStringLiteral("1.00 GB");
    QTest::newRow("large") << 27.25 << QStringLiteral("27.25 GB");
}

void TestBackEndParsers::storageText()
{
    QFETCH(double, gigabytes);
    QFETCH(QString, text);
    QCOMPARE(StatusParsers::storageText(gigabytes), text);
}

// The arguments are total and free bytes, and the record holds icon, total, free and used texts,
// with used being total minus free.
void TestBackEndParsers::storageRecord()
{
    // This is 1024³, so the byte-to-gigabyte step divides by 1024³, while storageText's megabyte
    // step multiplies by 1000.
    constexpr qint64 gigabyte = 1073741824;
    // A zero total must not divide by zero. The icon falls to 10_ and every text reads 0.00 MB.
    const QJsonObject empty = StatusParsers::storageRecord(0, 0);
    QCOMPARE(empty.value(QStringLiteral("icon")).toString(), QStringLiteral("qrc:/Resources/icons/10_.png"));
    for (const char *key : { "total", "free", "used" })
        QCOMPARE(empty.value(QLatin1String(key)).toString(), QStringLiteral("0.00 MB"));

    // Trace: 10 GiB total and 1 GiB free give 9 GiB used, which is 90% used. By the storageIcon
    // rows, exactly 90 maps to 90_.
    const QJsonObject nineTenthsUsed = StatusParsers::storageRecord(10 * gigabyte, gigabyte);
    QCOMPARE(nineTenthsUsed.value(QStringLiteral("icon")).toString(),
        QStringLiteral("qrc:/Resources/icons/90_.png"));
    QCOMPARE(nineTenthsUsed.value(QStringLiteral("total")).toString(), QStringLiteral("10.00 GB"));
    QCOMPARE(nineTenthsUsed.value(QStringLiteral("free")).toString(), QStringLiteral("1.00 GB"));
    QCOMPARE(nineTenthsUsed.value(QStringLiteral("used")).toString(), QStringLiteral("9.00 GB"));

    // An unreadable volume (-1 bytes) shows as empty, not as a negative size.
    const QJsonObject unreadable = StatusParsers::storageRecord(-1, -1);
    QCOMPARE(unreadable.value(QStringLiteral("total")).toString(), QStringLiteral("0.00 MB"));
}

// Only a line whose text starts with lower-case "version:" counts, and the first such line wins.
// Its value is trimmed and inner runs of blanks collapse to one.
void TestBackEndParsers::driverVersion_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("version");
    // Two version lines are present, so this picks the first. The "\r" and the blanks around the
    // value are dropped.
    QTest::newRow("padded") << QStringLiteral("  *-network\r\n       description: Wireless interface\r\n"
                                              "       version:    7.45.98.94   \r\n       version: 2\r\n")
                            << QStringLiteral("7.45.98.94");
    QTest::newRow("inner blanks simplified")
        << QStringLiteral("version:  1.0   beta\n") << QStringLiteral("1.0 beta");
    // "driverversion=" inside a configuration line is not the "version:" key, so nothing is found
    // and the result is empty.
    QTest::newRow("only driverversion=")
        << QStringLiteral("configuration: driver=brcmfmac driverversion=7.45\n") << QString();
    QTest::newRow("capital V does not count") << QStringLiteral("Version: 3\n") << QString();
    QTest::newRow("no output") << QString() << QString();
}

void TestBackEndParsers::driverVersion()
{
    QFETCH(QString, output);
    QFETCH(QString, version);
    QCOMPARE(StatusParsers::parseDriverVersion(output), version);
}

// Only the first "Status:" line is read. The firewall counts as active only when the word after it
// is exactly "active". Both "\r\n" and "\n" line ends are accepted.
void TestBackEndParsers::firewall_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("active");
    QTest::newRow("active") << QStringLiteral("Firewall report\r\nStatus: active\r\n") << true;
    QTest::newRow("inactive") << QStringLiteral("Status: inactive\n") << false;
    QTest::newRow("no second word") << QStringLiteral("Status:\n") << false;
    QTest::newRow("first status line counts") << QStringLiteral("Status: off\nStatus: active\n") << false;
    QTest::newRow("no report") << QString() << false;
}

void TestBackEndParsers::firewall()
{
    QFETCH(QString, report);
    QFETCH(bool, active);
    QCOMPARE(StatusParsers::parseFirewallActive(report), active);
}

// The expected record puts day before month and zero-pads every field. choppedTime is the time
// without its seconds.
void TestBackEndParsers::clock()
{
    const QJsonObject clock = StatusParsers::clockRecord(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    const QJsonObject expected { { QStringLiteral("date"), QStringLiteral("05/03/2024") },
        { QStringLiteral("time"), QStringLiteral("07:08:09") },
        { QStringLiteral("choppedTime"), QStringLiteral("07:08") } };
    QCOMPARE(clock, expected);
}

// Both scales give 100 at -50 dBm or above, 80 down to -60, 60 down to -67 and 40 down to -90.
// They differ only from -91 to -100, where scanLevel stays at 40 and linkLevel drops to 0. Below
// -100 both give 0.
void TestBackEndParsers::signalLevels_data()
{
    QTest::addColumn<int>("dbm");
    QTest::addColumn<int>("scan");
    QTest::addColumn<int>("link");
    QTest::newRow("0") << 0 << 100 << 100;
    QTest::newRow("-50") << -50 << 100 << 100;
    QTest::newRow("-51") << -51 << 80 << 80;
    QTest::newRow("-60") << -60 << 80 << 80;
    QTest::newRow("-61") << -61 << 60 << 60;
    QTest::newRow("-67") << -67 << 60 << 60;
    QTest::newRow("-68") << -68 << 40 << 40;
    QTest::newRow("-90") << -90 << 40 << 40;
    // This is the first row where the scan and link scales part.
    QTest::newRow("-91") << -91 << 40 << 0;
    QTest::newRow("-100") << -100 << 40 << 0;
    QTest::newRow("-101") << -101 << 0 << 0;
}

void TestBackEndParsers::signalLevels()
{
    QFETCH(int, dbm);
    QFETCH(int, scan);
    QFETCH(int, link);
    QCOMPARE(WifiParsers::scanLevel(dbm), scan);
    QCOMPARE(WifiParsers::linkLevel(dbm), link);
}

// Lower bounds are inclusive at 90, 75, 50 and 25. Values above 100 still map to excellent, and
// anything under 25, negatives included, maps to no_wifi.
void TestBackEndParsers::wifiIcons_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("icon");
    const auto icon = [](const char *name) {
        return QStringLiteral("qrc:/Resources/icons/%1.png").arg(QLatin1String(name));
    };
    QTest::newRow("150") << 150 << icon("wifi_excellent");
    QTest::newRow("90") << 90 << icon("wifi_excellent");
    QTest::newRow("89") << 89 << icon("wifi_high");
    QTest::newRow("75") << 75 << icon("wifi_high");
    QTest::newRow("74") << 74 << icon("wifi_medium");
    QTest::newRow("50") << 50 << icon("wifi_medium");
    QTest::newRow("49") << 49 << icon("wifi_low");
    QTest::newRow("25") << 25 << icon("wifi_low");
    QTest::newRow("24") << 24 << icon("no_wifi");
    QTest::newRow("-5") << -5 << icon("no_wifi");
}

void TestBackEndParsers::wifiIcons()
{
    QFETCH(int, level);
    QFETCH(QString, icon);
    QCOMPARE(WifiParsers::getWifiIcon(level), icon);
}

// The number after "Signal level=" is read whatever precedes it on the line. A non-numeric value
// or an empty line gives 0.
void TestBackEndParsers::signalLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("dbm");
    QTest::newRow("scan line") << QStringLiteral("   Quality=42/70  Signal level=-68 dBm  ") << -68;
    QTest::newRow("link line") << QStringLiteral("Link Quality=70/70  Signal level=-39 dBm") << -39;
    QTest::newRow("no number") << QStringLiteral("Signal level=unknown") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestBackEndParsers::signalLine()
{
    QFETCH(QString, line);
    QFETCH(int, dbm);
    QCOMPARE(WifiParsers::signalDbm(line), dbm);
}

// Traces buildScanList over five networks: ordering, the saved and Default flags, and the choice
// of defaultSSID.
void TestBackEndParsers::scanList()
{
    // By scanLevel, -45 gives 100, -55 gives 80, -62 gives 60 and -70 gives 40. "Current" at -40
    // would be strongest, but it is the current link and is dropped.
    const QStringList lines = scanGroup(-70, true, QStringLiteral("Ward 3"))
        + scanGroup(-45, true, QStringLiteral("Office")) + scanGroup(-55, false, QStringLiteral("Guest"))
        + scanGroup(-40, true, QStringLiteral("Current")) + scanGroup(-62, true, QStringLiteral("Care Home"));
    // Saved entries are file names ending in ".wpa". A network counts as saved when its name with
    // white space removed, plus ".wpa", is in this list, and case must match.
    const QStringList saved { QStringLiteral("Office.wpa"), QStringLiteral("CareHome.wpa"),
        QStringLiteral("ward 3.wpa") };
    // The third argument is the text each SSID is tested against for the Default flag; the fourth
    // is the SSID of the current link.
    const WifiParsers::ScanList list = WifiParsers::buildScanList(WifiParsers::parseScanLines(lines), saved,
        QStringLiteral("Care Home Office"), QStringLiteral("Current"));

    // The network of the current link is left out; the rest by level, highest first.
    QCOMPARE(ssidsOf(list.networks),
        QStringList({ QStringLiteral("Office"), QStringLiteral("Guest"), QStringLiteral("Care Home"),
            QStringLiteral("Ward 3") }));
    // Office: -45 dBm gives level 100, which is at or above 90 and so maps to wifi_excellent.
    // "Office" is also a substring of "Care Home Office", so Default is true.
    const QJsonObject office = list.networks.at(0).toObject();
    const QJsonObject expectedOffice { { QStringLiteral("SSID"), QStringLiteral("Office") },
        { QStringLiteral("icon"), QStringLiteral("qrc:/Resources/icons/wifi_excellent.png") },
        { QStringLiteral("level"), 100 }, { QStringLiteral("encrypted"), true },
        { QStringLiteral("saved"), true }, { QStringLiteral("Default"), true } };
    QCOMPARE(office, expectedOffice);
    QCOMPARE(list.networks.at(1).toObject().value(QStringLiteral("encrypted")).toBool(), false);
    // Saved under its name without white space.
    QCOMPARE(list.networks.at(2).toObject().value(QStringLiteral("saved")).toBool(), true);
    // Letter case counts in the saved names.
    QCOMPARE(list.networks.at(3).toObject().value(QStringLiteral("saved")).toBool(), false);
    // "Default" is a substring test; the last match in file order becomes the default network.
    QCOMPARE(list.defaultSSID, QStringLiteral("Care Home"));
}

// Checks that networks without a usable name are dropped and that the sort keeps file order among
// equal levels.
void TestBackEndParsers::scanListSkipsUnnamedAndKeepsEqualLevelsInFileOrder()
{
    // A, B and C sit at -80, -75 and -85 dBm, and all three map to scan level 40. The escaped name
    // and the empty name are both expected to be dropped.
    const QStringList lines = scanGroup(-80, true, QStringLiteral("A"))
        + scanGroup(-70, true, QStringLiteral("\\x00\\x00")) + scanGroup(-75, true, QStringLiteral("B"))
        + scanGroup(-30, true, QString()) + scanGroup(-85, true, QStringLiteral("C"))
        + scanGroup(-20, true, QStringLiteral("D"));
    const WifiParsers::ScanList list
        = WifiParsers::buildScanList(WifiParsers::parseScanLines(lines), {}, QString(), QString());
    // B is stronger than A in dBm yet comes after it. The sort compares levels, not dBm, and keeps
    // file order among ties. D at -20 (level 100) comes first.
    QCOMPARE(ssidsOf(list.networks),
        QStringList({ QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }));
    // With an empty Default text no network matches, so defaultSSID stays empty.
    QVERIFY(list.defaultSSID.isEmpty());
}

// The last group ends before any ESSID line. Parsing still yields an entry for it, with an empty
// SSID, and buildScanList then drops that entry.
void TestBackEndParsers::scanFileCutShort()
{
    const QStringList lines { QStringLiteral("Quality=70/70  Signal level=-40 dBm"),
        QStringLiteral("Encryption key:on"), QStringLiteral("ESSID:\"Kept\""),
        QStringLiteral("Quality=70/70  Signal level=-40 dBm"), QStringLiteral("Encryption key:on") };
    const QList<WifiParsers::ScanEntry> entries = WifiParsers::parseScanLines(lines);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).ssid, QStringLiteral("Kept"));
    QVERIFY(entries.at(1).ssid.isEmpty());
    QCOMPARE(ssidsOf(WifiParsers::buildScanList(entries, {}, QString(), QString()).networks),
        QStringList({ QStringLiteral("Kept") }));
}

// hasSsid tells whether an ESSID field was found at all. Level uses linkLevel, not scanLevel.
void TestBackEndParsers::linkQuery_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("hasSsid");
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<int>("level");
    // The quoted SSID has a doubled blank, and it is expected with the blank collapsed. -70 dBm
    // gives link level 40.
    QTest::newRow("connected") << QStringLiteral(
        "wlan0     IEEE 802.11  ESSID:\"Care  Home\"\n"
        "          Mode:Managed  Frequency:2.437 GHz  Access Point: 00:11:22:33:44:55\n"
        "          Link Quality=40/70  Signal level=-70 dBm\n")
                               << true << QStringLiteral("Care Home") << 40;
    // -95 dBm gives link level 0, where scanLevel would give 40. "\r\n" line ends are accepted.
    QTest::newRow("weak link") << QStringLiteral(
        "wlan0 ESSID:\"Far\"\r\nLink Quality=5/70  Signal level=-95 dBm\r\n")
                               << true << QStringLiteral("Far") << 0;
    // An unquoted ESSID value is still taken as the SSID text. With no signal line, the level is
    // 0.
    QTest::newRow("not associated") << QStringLiteral("wlan0     IEEE 802.11  ESSID:off/any\n") << true
                                    << QStringLiteral("off/any") << 0;
    QTest::newRow("no output") << QString() << false << QString() << 0;
}

void TestBackEndParsers::linkQuery()
{
    QFETCH(QString, output);
    QFETCH(bool, hasSsid);
    QFETCH(QString, ssid);
    QFETCH(int, level);
    const WifiParsers::LinkQuery query = WifiParsers::parseLinkQuery(output);
    QCOMPARE(query.hasSsid, hasSsid);
    QCOMPARE(query.ssid, ssid);
    QCOMPARE(query.level, level);
}

using Interfaces = QList<LocalAddresses::Interface>;
// Registering the list type lets it serve as a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(Interfaces)

namespace {

// Builds one interface that is up, running and not loop-back by default. Each address string is
// parsed into a QHostAddress, keeping the given order.
LocalAddresses::Interface interface(LocalAddresses::Interface::Kind kind, const QStringList &addresses,
    bool up = true, bool running = true, bool loopBack = false)
{
    LocalAddresses::Interface result;
    result.kind = kind;
    result.up = up;
    result.running = running;
    result.loopBack = loopBack;
    for (const QString &address : addresses)
        result.addresses.append(QHostAddress(address));
    return result;
}

} // namespace

// For each kind, pick takes the first address that is not the local host from a usable interface.
// Across interfaces of one kind, the last one seen wins.
void TestBackEndParsers::localAddresses_data()
{
    using I = LocalAddresses::Interface;
    QTest::addColumn<Interfaces>("interfaces");
    QTest::addColumn<QString>("wifi");
    QTest::addColumn<QString>("ethernet");
    QTest::newRow("none") << Interfaces() << QString() << QString();
    QTest::newRow("both kinds") << Interfaces { interface(I::Wifi, { QStringLiteral("192.168.1.20") }),
        interface(I::Ethernet, { QStringLiteral("10.11.99.1") }) }
                                << QStringLiteral("192.168.1.20") << QStringLiteral("10.11.99.1");
    // No preference for IPv4: an IPv6 address listed first is the one picked.
    QTest::newRow("IPv6 listed first wins")
        << Interfaces { interface(I::Wifi, { QStringLiteral("fe80::1"), QStringLiteral("192.168.1.20") }) }
        << QStringLiteral("fe80::1") << QString();
    QTest::newRow("local host skipped")
        << Interfaces { interface(I::Ethernet, { QStringLiteral("127.0.0.1"), QStringLiteral("10.0.0.5") }) }
        << QString() << QStringLiteral("10.0.0.5");
    // The four interfaces each fail one condition in turn: down, not running, loop-back, and a
    // kind other than Wifi or Ethernet.
    QTest::newRow("down, not running, loop-back or other kinds ignored")
        << Interfaces { interface(I::Wifi, { QStringLiteral("192.168.1.1") }, false),
               interface(I::Wifi, { QStringLiteral("192.168.1.2") }, true, false),
               interface(I::Ethernet, { QStringLiteral("10.0.0.1") }, true, true, true),
               interface(I::Other, { QStringLiteral("10.8.0.1") }) }
        << QString() << QString();
    QTest::newRow("a later interface of a kind overwrites")
        << Interfaces { interface(I::Wifi, { QStringLiteral("192.168.1.1") }),
               interface(I::Wifi, { QStringLiteral("192.168.7.7") }) }
        << QStringLiteral("192.168.7.7") << QString();
}

void TestBackEndParsers::localAddresses()
{
    QFETCH(Interfaces, interfaces);
    QFETCH(QString, wifi);
    QFETCH(QString, ethernet);
    const LocalAddresses::Addresses picked = LocalAddresses::pick(interfaces);
    QCOMPARE(picked.wifi, wifi);
    QCOMPARE(picked.ethernet, ethernet);
}

// isHostName accepts only a bare name or an IP literal. isServiceAddress accepts those too, plus
// http and https URLs. Both reject text that could be read as a command option or that holds
// blanks, line ends or shell characters.
void TestBackEndParsers::hosts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("host");
    QTest::addColumn<bool>("service");
    QTest::newRow("host name") << QStringLiteral("api.ipify.org") << true << true;
    QTest::newRow("trailing dot") << QStringLiteral("google.com.") << true << true;
    QTest::newRow("IPv4") << QStringLiteral("8.8.8.8") << true << true;
    QTest::newRow("IPv6") << QStringLiteral("2001:4860:4860::8888") << true << true;
    QTest::newRow("http URL") << QStringLiteral("http://ip.example.org/plain") << false << true;
    QTest::newRow("https URL") << QStringLiteral("https://ip.example.org") << false << true;
    // Text starting with '-' is rejected by both checks, so it can never reach a command as an
    // option.
    QTest::newRow("option") << QStringLiteral("-f") << false << false;
    QTest::newRow("option with value") << QStringLiteral("-O/etc/passwd") << false << false;
    QTest::newRow("long option") << QStringLiteral("--output-document=/tmp/x") << false << false;
    // Each dot-separated label is checked on its own, so a hyphen starting an inner label fails
    // too.
    QTest::newRow("label starting with a hyphen") << QStringLiteral("a.-b.org") << false << false;
    QTest::newRow("two words") << QStringLiteral("google.com -i 0.001") << false << false;
    QTest::newRow("shell text") << QStringLiteral("x;reboot") << false << false;
    // A trailing line feed is not trimmed away; the whole text is rejected.
    QTest::newRow("trailing line feed") << QStringLiteral("google.com\n") << false << false;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("other scheme") << QStringLiteral("ftp://ip.example.org/") << false << false;
    // The host inside a URL must pass the host-name rule as well.
    QTest::newRow("URL with a bad host") << QStringLiteral("http://-x/") << false << false;
    QTest::newRow("URL with blank") << QStringLiteral("http://ip.example.org/ -O x") << false << false;
}

void TestBackEndParsers::hosts()
{
    QFETCH(QString, text);
    QFETCH(bool, host);
    QFETCH(bool, service);
    QCOMPARE(OutsideHosts::isHostName(text), host);
    QCOMPARE(OutsideHosts::isServiceAddress(text), service);
}

// resolve maps a name to its spelling on disk under the zone directory, matching each component
// without regard to case. Anything that could step out of the tree, name a directory, or name an
// unknown zone gives an empty result.
void TestBackEndParsers::zoneNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("exact") << QStringLiteral("Europe/Berlin") << QStringLiteral("Europe/Berlin");
    QTest::newRow("upper-cased by the server")
        << QStringLiteral("EUROPE/BERLIN") << QStringLiteral("Europe/Berlin");
    QTest::newRow("lower case, three levels") << QStringLiteral("america/argentina/buenos_aires")
                                              << QStringLiteral("America/Argentina/Buenos_Aires");
    QTest::newRow("top level") << QStringLiteral("utc") << QStringLiteral("UTC");
    // Both Etc/GMT and Etc/gmt exist, so a case-blind match alone would be ambiguous. An exact
    // spelling is preferred.
    QTest::newRow("exact spelling wins over a case variant")
        << QStringLiteral("Etc/GMT") << QStringLiteral("Etc/GMT");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QString();
    QTest::newRow("leading out") << QStringLiteral("../outside") << QString();
    QTest::newRow("dot dot inside") << QStringLiteral("Europe/../UTC") << QString();
    QTest::newRow("dot") << QStringLiteral("./UTC") << QString();
    QTest::newRow("empty component") << QStringLiteral("Europe//Berlin") << QString();
    QTest::newRow("a directory") << QStringLiteral("Europe") << QString();
    QTest::newRow("unknown") << QStringLiteral("Mars/Olympus_Mons") << QString();
    // localtime exists, but as a link to a file outside the zone directory, so it must not
    // resolve.
    QTest::newRow("link leading out") << QStringLiteral("localtime") << QString();
}

// The tree is rebuilt for every row, and QTemporaryDir deletes it when the row ends. The nested
// zone paths are written directly, with no directories made here first.
void TestBackEndParsers::zoneNames()
{
    QFETCH(QString, name);
    QFETCH(QString, resolved);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString zoneDir = root.filePath(QStringLiteral("zoneinfo"));
    for (const char *zone :
        { "Europe/Berlin", "UTC", "America/Argentina/Buenos_Aires", "Etc/GMT", "Etc/gmt" }) {
        QVERIFY(writeFile(zoneDir + QLatin1Char('/') + QLatin1String(zone)));
    }
    // An empty file beside the zone directory serves as the target of the localtime link.
    QFile outside(root.filePath(QStringLiteral("outside")));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    QVERIFY(QFile::link(root.filePath(QStringLiteral("outside")), zoneDir + QStringLiteral("/localtime")));

    QCOMPARE(ZoneInfo::resolve(zoneDir, name), resolved);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBackEndParsers)
#include "tst_backend_parsers.moc"
