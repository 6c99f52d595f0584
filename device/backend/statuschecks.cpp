/*
 * Runs the device status checks on the back end's thread. Each check that needs a command or a
 * slow system query posts one pool task made of two parts: a work function that captures only
 * copies and the shared runner, and a result function that runs back on this object's thread. The
 * results go into the settings and statistics stores or out as signals. Only the result functions
 * read or write the members. The internet state and the battery values persist between runs, and
 * every instance in the process shares the status-bar rotation counter.
 */
#include "statuschecks.h"

#include "outsidehosts.h"
#include "platformpaths.h"
#include "statusparsers.h"
#include "storeaccess.h"
#include "zoneinfo.h"

#include <QDateTime>
#include <QDebug>
#include <QStorageInfo>
#include <QSysInfo>

#include <atomic>

const QString StatusChecks::DefaultPublicIpService = QStringLiteral("api.ipify.org");
const QString StatusChecks::DefaultPingHost = QStringLiteral("google.com");

namespace {

const QString NoLocalAddress = QStringLiteral("00.00.00.00");
const QString NoPublicAddress = QStringLiteral("000.000.000.000");
constexpr int CommandTimeoutMs = 3000;

// Lives for the process: a back end made after an in-process restart goes on where the
// previous one left the rotation.
std::atomic<int> ipToggleSequence { 0 };

// Reads a setting and falls back when it is empty after trimming, so a value of only blanks counts
// as unset.
QString settingOr(SettingsKeys key, const QString &fallback)
{
    const QString value = setting(key).trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

// An empty interface source is replaced by the system's own interfaces, so a test can pass a fixed
// list and the application can pass none.
StatusChecks::StatusChecks(
    const BackEndServices &services, LocalAddresses::Source interfaces, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_interfaces(
          interfaces ? std::move(interfaces) : LocalAddresses::Source(&LocalAddresses::systemInterfaces))
{
    registerVocabularyMetaTypes();
}

void StatusChecks::checkLocalIp()
{
    // Reads the interfaces on this thread without a pool task. An address that was not found is
    // stored as the no-address text, so neither value is left empty, and both are written to
    // storage together.
    const LocalAddresses::Addresses addresses = LocalAddresses::pick(m_interfaces());
    setSetting(LOACL_IP, addresses.wifi.isEmpty() ? NoLocalAddress : addresses.wifi);
    setSetting(USB_IP, addresses.ethernet.isEmpty() ? NoLocalAddress : addresses.ethernet);
    storeSettings();
}

void StatusChecks::checkPublicIp()
{
    // An unusable service is still posted so the result function runs: its empty answer is no
    // address and so goes through the branch for a failed lookup below.
    const QString service = settingOr(PUBLIC_IP_SERVICE, DefaultPublicIpService);
    const bool usable = OutsideHosts::isServiceAddress(service);
    if (!usable)
        qWarning().noquote() << "PUBLIC_IP_SERVICE is no host name or web address, public address not asked:"
                             << service;
    auto runner = m_services.runner;
    m_services.tasks->post(
        this,
        [runner, service, usable] {
            if (!usable)
                return QString();
            return runner
                ->run(DeviceCommands::tool(QStringLiteral("wget")),
                    { QStringLiteral("-qO"), QStringLiteral("-"), service }, CommandTimeoutMs)
                .out.trimmed();
        },
        [this](const QString &answer) {
            // Only a real address is stored. A failed lookup overwrites the stored address with
            // the no-address text only while the last ping also failed, so one lost lookup on a
            // working link keeps the old address.
            if (OutsideHosts::isIpAddress(answer))
                setSetting(PUBLIC_IP, answer);
            else if (!m_internetActive)
                setSetting(PUBLIC_IP, NoPublicAddress);
        });
}

void StatusChecks::checkInternetActivity()
{
    const QString host = settingOr(PING_HOST, DefaultPingHost);
    const bool usable = OutsideHosts::isHostName(host);
    if (!usable)
        qWarning().noquote() << "PING_HOST is no host name, internet check counts as failed:" << host;
    auto runner = m_services.runner;
    m_services.tasks->post(
        this,
        [runner, host, usable] {
            // A default result counts as not through, with 100 % loss.
            if (!usable)
                return StatusParsers::PingResult();
            return StatusParsers::parsePing(
                runner
                    ->run(DeviceCommands::tool(QStringLiteral("ping")),
                        { QStringLiteral("-c"), QStringLiteral("1"), host }, CommandTimeoutMs)
                    .out);
        },
        [this](const StatusParsers::PingResult &ping) {
            // The previous result is or'ed in, so one failed ping after a successful one still
            // reports online. It takes two failures in a row to report offline, while one success
            // reports online at once.
            const bool online = ping.gotThrough || m_internetActive;
            emit changeInternetState(online ? ONLINE : OFFLINE, true);
            qDebug().noquote().nospace()
                << "prev Internet active:" << m_internetActive << ", last ping loss:" << ping.loss
                << "%, Internet active=" << int(online);
            // Stored after the emit, so the next run's check uses this ping's own result.
            m_internetActive = ping.gotThrough;
        });
}

void StatusChecks::batteryHealth()
{
    auto runner = m_services.runner;
    m_services.tasks->post(
        this,
        [runner] {
            return StatusParsers::parseBattery(
                runner
                    ->run(DeviceCommands::tool(QStringLiteral("sh")),
                        { DeviceCommands::script(QStringLiteral("getBatteryHealth.sh")) }, CommandTimeoutMs)
                    .out);
        },
        [this](const StatusParsers::BatteryReading &reading) {
            // An invalid reading leaves the members, the statistics and the signal untouched.
            if (!reading.valid)
                return;
            m_batteryHealthPercent = reading.level;
            m_batteryStatus = reading.state;
            setStatistics({ { BATTERY_HEALTH, reading.level }, { BATTERY_STATUS, reading.state } });
            emit changeBatteryHealth(reading.level, reading.state);
        });
}

void StatusChecks::updateDeviceStorage()
{
    m_services.tasks->post(
        this,
        [] {
            // Measures the volume that holds the application's folder.
            const QStorageInfo volume(PlatformPaths::applicationDir());
            return StatusParsers::storageRecord(volume.bytesTotal(), volume.bytesAvailable());
        },
        [this](const QJsonObject &storage) {
            // The store gets only the three size texts; the icon goes out with the signal alone.
            setStatistics({ { TOTAL_STORAGE, storage.value(QStringLiteral("total")).toString() },
                { FREE_STORAGE, storage.value(QStringLiteral("free")).toString() },
                { USED_STORAGE, storage.value(QStringLiteral("used")).toString() } });
            emit storageInfoChanged(storage);
        });
}

void StatusChecks::updateOSVersion()
{
    m_services.tasks->post(
        this, [] { return QSysInfo::prettyProductName(); },
        [](const QString &version) { setStatistic(OS_VERSION, version); });
}

void StatusChecks::checkOSLastUpdate()
{
    // The system offers no date of its last update: the text written is empty.
    m_services.tasks->post(
        this, [] { return QString(); },
        [](const QString &date) {
            // The same empty text is also written as the firewall's last update.
            setStatistic(OS_LAST_UPDATE, date);
            setSetting(FIREWALL_LAST_UPDATE, date);
        });
}

void StatusChecks::updateFirewallStatus()
{
    // No command reports the firewall's status on this device: an empty report reads as off.
    m_services.tasks->post(
        this, [] { return StatusParsers::parseFirewallActive(QString()); },
        [](bool active) {
            setSetting(FIREWALL_STATUS, active ? QStringLiteral("true") : QStringLiteral("false"));
        });
}

void StatusChecks::checkWifiDriverVersion()
{
    auto runner = m_services.runner;
    m_services.tasks->post(
        this,
        [runner] {
            return StatusParsers::parseDriverVersion(
                runner
                    ->run(DeviceCommands::tool(QStringLiteral("lshw")),
                        { QStringLiteral("-class"), QStringLiteral("network") }, CommandTimeoutMs)
                    .out);
        },
        [](const QString &version) {
            // The driver version is also written as the firewall version setting; both are empty
            // when lshw prints no version line.
            setStatistic(WIFI_DRIVER_VERSION, version);
            setSetting(FIREWALL_VERSION, version);
        });
}

void StatusChecks::checkCurrentDateTime()
{
    m_services.tasks->post(
        this, [] { return StatusParsers::clockRecord(QDateTime::currentDateTime()); },
        [this](const QJsonObject &clock) { emit setCurrentDateTime(clock); });
}

void StatusChecks::ipToggleTimeout(const QString &operatingSSID)
{
    // Each call shows the next of three texts and moves the shared counter on: 0 shows the public
    // address, 1 the local address and 2 the operating SSID, then it goes back to 0.
    const int sequence = ipToggleSequence.load();
    if (sequence == 0)
        emit toggleText(setting(PUBLIC_IP));
    else if (sequence == 1)
        emit toggleText(setting(LOACL_IP));
    else
        emit toggleText(operatingSSID);
    ipToggleSequence.store((sequence + 1) % 3);
}

void StatusChecks::setTimeZoneName(const QString &name)
{
    // A name equal to the stored one does nothing, so repeating the same zone runs no command.
    if (name == setting(TIME_ZONE_NAME))
        return;
    qInfo().noquote() << "changing time zone name to:" << name;
    const QString zoneDir = DeviceCommands::path(QStringLiteral("/usr/share/zoneinfo"));
    const QString zone = ZoneInfo::resolve(zoneDir, name);
    // A name that resolves to no zone file is only logged, and the stored name is kept.
    if (zone.isEmpty()) {
        qDebug().noquote() << "can not change time zone to time_zone_name=" << name;
        return;
    }
    auto runner = m_services.runner;
    m_services.tasks->post(
        this,
        [runner, zoneFile = zoneDir + QLatin1Char('/') + zone] {
            // Replaces the localtime link with one that points to the chosen zone file, forcing
            // over the old link.
            const CommandOutput result = runner->run(DeviceCommands::tool(QStringLiteral("ln")),
                { QStringLiteral("-sf"), zoneFile, DeviceCommands::path(QStringLiteral("/etc/localtime")) },
                CommandTimeoutMs);
            qInfo().noquote() << "RMBackEnd::set time zone output:" << result.out;
            qCritical().noquote() << "RMBackEnd::set time zone error:" << result.err;
            // Any text on the error stream counts as failure.
            return result.err;
        },
        [name](const QString &error) {
            // The new name is stored and saved only when the link command wrote no error, so a
            // failed change is tried again on the next call with the same name.
            if (!error.isEmpty())
                return;
            qInfo().noquote() << "Time zone changed successfully to:" << name;
            setSetting(TIME_ZONE_NAME, name);
            storeSettings();
        });
}
