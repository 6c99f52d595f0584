/*
 * Drives the Wi-Fi radio and connections through device scripts and tools. Each command runs in
 * one pool task, and its result is handled back on this object's thread. A scan loads the saved
 * network files, runs the scan and default-network scripts, and builds the list that later
 * reconnects choose from. The link query sets Connected or Disconnected, starts the shared
 * reconnect timer when the link is down, and triggers one rescan after a connect. Connect,
 * disconnect and enable update the operating-network object and emit it, and most entry points
 * return at once while the services report blocked.
 */
#include "wificontrol.h"

#include "filemanager.h"
#include "statuschecks.h"
#include "storeaccess.h"
#include "wifiparsers.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace {

// Timeouts in milliseconds for the radio tools, the scan script and the connect scripts.
constexpr int RadioTimeoutMs = 3000;
constexpr int ScanTimeoutMs = 7000;
constexpr int ConnectTimeoutMs = 6000;
const QString SavedNetworksText = QStringLiteral("/home/olvenra/data/wifi");

// A saved-network file name is built from the network's name: a name that could lead out of
// the folder (or name the folder itself) is never used for one.
bool usableAsFileName(const QString &name)
{
    // Rejects an empty name, any slash, a NUL character and the two dot names.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

CommandOutput runScript(
    DeviceCommandRunner &runner, const QString &script, QStringList arguments, int timeoutMs)
{
    // The script path goes first, so the caller's arguments follow it on the sh command line.
    arguments.prepend(DeviceCommands::script(script));
    return runner.run(DeviceCommands::tool(QStringLiteral("sh")), arguments, timeoutMs);
}

CommandOutput runTool(DeviceCommandRunner &runner, const QString &tool, const QStringList &arguments)
{
    return runner.run(DeviceCommands::tool(tool), arguments, RadioTimeoutMs);
}

} // namespace

// Carries the scan task's results back to the owning thread: whether the scan wrote nothing to its
// error stream, the default-network script's output and errors, and the lines read from the scan's
// list file.
struct WifiControl::ScanOutcome
{
    bool scanErrorEmpty = false;
    QString defaultText;
    QString defaultError;
    QStringList lines;
};

WifiControl::WifiControl(const BackEndServices &services, const StatusChecks *status, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_status(status)
{
    // Single shot, so repeated hot reconnect requests restart the one countdown instead of piling
    // up reconnect attempts.
    m_hotReconnect.setSingleShot(true);
    m_hotReconnect.setInterval(HOT_RECONNECT_DELAY);
    connect(&m_hotReconnect, &QTimer::timeout, this, &WifiControl::reconnectToAvailableSSID);
}

QString WifiControl::savedNetworksDir() const
{
    return DeviceCommands::path(SavedNetworksText);
}

void WifiControl::checkAvailableSSIDs()
{
    if (m_services.blocked())
        return;
    // Only one scan runs at a time; the flag is cleared in scanFinished when the result arrives.
    if (m_scanRunning) {
        qInfo() << "SSID scan is already running";
        return;
    }
    m_scanRunning = true;
    qInfo() << "Scanning available ssid";
    // Reloaded before the scan so the list is marked against the current saved network files.
    loadSavedSSID();
    auto runner = m_services.runner;
    m_services.tasks->post(
        this,
        [runner, switchedOn = m_wifiSwitchedOn] {
            ScanOutcome outcome;
            if (switchedOn) {
                const CommandOutput up = runTool(
                    *runner, QStringLiteral("ifconfig"), { QStringLiteral("wlan0"), QStringLiteral("up") });
                qInfo().noquote() << "RMBackEnd::scan wlan0 up:" << up.out;
                qCritical().noquote() << "RMBackEnd::scan wlan0 up error:" << up.err;
            }
            const CommandOutput scan = runScript(*runner, QStringLiteral("getssid.sh"), {}, ScanTimeoutMs);
            qInfo().noquote() << "RMBackEnd::SSID scan:" << scan.out;
            qCritical().noquote() << "RMBackEnd::SSID scan error:" << scan.err;
            outcome.scanErrorEmpty = scan.err.isEmpty();
            const CommandOutput defaultNetwork
                = runScript(*runner, QStringLiteral("getdefaultssid.sh"), {}, RadioTimeoutMs);
            outcome.defaultText = defaultNetwork.out.simplified();
            outcome.defaultError = defaultNetwork.err;
            // The scan script leaves its findings in a list file, which is read here after the
            // default-network script has run.
            outcome.lines
                = FileManager::readStringListFromFile(DeviceCommands::path(QStringLiteral("/tmp/ssid.lst")));
            qInfo().noquote() << "Available ssid fetched:" << outcome.lines.join(QLatin1Char('\n'));
            qInfo() << "Available ssid count=" << outcome.lines.size();
            return outcome;
        },
        [this](const ScanOutcome &outcome) { scanFinished(outcome); });
}

void WifiControl::scanFinished(const ScanOutcome &outcome)
{
    const WifiParsers::ScanList list = WifiParsers::buildScanList(
        WifiParsers::parseScanLines(outcome.lines), m_savedWpa, outcome.defaultText, m_operatingSSID);
    // An empty default result keeps the default network known from earlier.
    if (!list.defaultSSID.isEmpty())
        m_defaultSSID = list.defaultSSID;
    qInfo().noquote() << "RMBackEnd::default wifi output:" << outcome.defaultText;
    qCritical().noquote() << "RMBackEnd::default wifi error:" << outcome.defaultError;
    // When the scan wrote any error, the previous list stays and no reconnect is tried, but the
    // running flag is still cleared.
    if (outcome.scanErrorEmpty) {
        m_availableSSIDs = list.networks;
        emit setAvailableSSIDs(m_availableSSIDs);
        // Only a stored disconnected state leads straight into choosing a saved network from the
        // fresh list.
        if (m_operatingWiFi.value(QStringLiteral("status")).toInt(-1) == Disconnected) {
            qInfo() << "Scan finished successfully and device will reconnect to available ssid automatically";
            reconnectToAvailableSSID();
        }
    }
    m_scanRunning = false;
}

void WifiControl::checkWFiConnection()
{
    auto runner = m_services.runner;
    m_services.tasks->post(
        this,
        [runner] { return runTool(*runner, QStringLiteral("iwconfig"), { QStringLiteral("wlan0") }).out; },
        [this](const QString &output) {
            const WifiParsers::LinkQuery link = WifiParsers::parseLinkQuery(output);
            // The operating name is only replaced when the query reports one, so it keeps the last
            // name after the link drops.
            if (link.hasSsid)
                m_operatingSSID = link.ssid;
            if (!link.signalLine.isEmpty())
                qInfo().noquote() << "operating signalLine:" << link.signalLine;
            const QString localIp = setting(LOACL_IP);
            // The link counts as up with any nonzero signal level, or when a local address other
            // than the no-address text is stored, even at level 0.
            const bool up
                = link.level != 0 || (!localIp.isEmpty() && localIp != QLatin1String("00.00.00.00"));
            qInfo().noquote().nospace() << "operating wifi status:" << up << ", signal level:" << link.level
                                        << "%, ssid:" << m_operatingSSID << ", local_ip:" << localIp
                                        << ", battery health:" << m_status->batteryHealthPercent()
                                        << "%, battery status:" << m_status->batteryStatus();
            if (up) {
                m_operatingWiFi.insert(QStringLiteral("ssid"), m_operatingSSID);
                writeStatus(Connected);
            } else if (m_operatingWiFi.value(QStringLiteral("status")).toInt(-1) != Connecting) {
                writeStatus(Disconnected);
            }
            m_operatingWiFi.insert(QStringLiteral("signalLevel"), link.level);
            m_operatingWiFi.insert(QStringLiteral("icon"), WifiParsers::getWifiIcon(link.level));
            emit setOperatingWiFi(m_operatingWiFi);

            // Once the link is up the reconnect timer stops, and right after a connect or a
            // switch-on one rescan refreshes the list.
            if (up && m_wifiSwitchedOn) {
                stopReconnectTimer();
                if (m_refreshAfterConnect) {
                    checkAvailableSSIDs();
                    m_refreshAfterConnect = false;
                }
            } else if (!up && m_wifiSwitchedOn && !m_reconnectTimerRunning) {
                qDebug().noquote() << QStringLiteral("starting reconnect timer, reconnect after %1 sec")
                                          .arg(BackEndTimers::RECONNECT_SSID_INTERVAL / 1000);
                startReconnectTimer();
            }
        });
}

void WifiControl::connectSSID(
    const QString &ssid, const QString &pass, int hidden, int setDefault, bool ssidSaved, bool ssidEncrypted)
{
    if (m_services.blocked())
        return;
    // An explicit connect lifts any ban set by a disconnect, so the reconnect logic may choose
    // that network again.
    m_bannedSSID.clear();
    auto runner = m_services.runner;
    m_services.tasks->post(
        this,
        [runner, ssid, pass, hidden, setDefault, ssidSaved, ssidEncrypted] {
            // The password goes to the script only, never into the log.
            qInfo().noquote().nospace() << "starting connect script with ssid:" << ssid
                                        << ", hidden:" << hidden << ", setDefault:" << setDefault
                                        << ", ssidSaved:" << ssidSaved << ", ssidEncrypted:" << ssidEncrypted;
            // A saved network connects by name through its stored file. A new one passes the
            // password and the hidden flag to the script that also stores it.
            const CommandOutput result = ssidSaved
                ? runScript(*runner, QStringLiteral("connectwifi.sh"), { ssid, QString::number(setDefault) },
                    ConnectTimeoutMs)
                : runScript(*runner, QStringLiteral("connectStoreWifi.sh"),
                    { ssid, pass, QString::number(hidden), QString::number(setDefault) }, ConnectTimeoutMs);
            qInfo().noquote() << "RMBackEnd::wifi connect:" << result.out;
            qCritical().noquote() << "RMBackEnd::wifi connect error:" << result.err;
            return result.out;
        },
        [this, ssid](const QString &output) {
            qInfo().noquote() << "changing state to \"connecting to:\"" << ssid;
            m_operatingWiFi.insert(QStringLiteral("ssid"), ssid);
            // Connecting is set whatever the script printed; a later link query turns it into
            // Connected once the link is up.
            writeStatus(Connecting);
            m_operatingWiFi.insert(QStringLiteral("icon"), WifiParsers::getWifiIcon(0));
            emit setOperatingWiFi(m_operatingWiFi);
            qInfo() << "checkNetworkActivitySignal";
            emit checkNetworkActivitySignal();
            // Only output holding Success stops the reconnect timer here; the rescan after the
            // connect is requested either way.
            if (output.contains(QLatin1String("Success")))
                stopReconnectTimer();
            m_refreshAfterConnect = true;
        });
}

void WifiControl::disconnectFromSSID(const QString &bannedSsid)
{
    if (m_services.blocked())
        return;
    // The banned name makes reconnectToAvailableSSID skip that network; forgetSSID passes an empty
    // name, which clears any ban.
    m_bannedSSID = bannedSsid;
    auto runner = m_services.runner;
    m_services.tasks->post(
        this,
        [runner] { return runScript(*runner, QStringLiteral("disconnectwifi.sh"), {}, RadioTimeoutMs); },
        [this](const CommandOutput &result) {
            qInfo().noquote() << "RMBackEnd::disconnectFromSSID:" << result.out;
            qCritical().noquote() << "RMBackEnd::disconnectFromSSID error:" << result.err;
            // When the script wrote an error, the status and the icon stay as they were.
            if (!result.err.isEmpty())
                return;
            qInfo() << "disconnect script return no error, changing state to disconnected";
            writeStatus(Disconnected);
            m_operatingWiFi.insert(QStringLiteral("icon"), WifiParsers::getWifiIcon(0));
            emit setOperatingWiFi(m_operatingWiFi);
        });
}

void WifiControl::forgetSSID(const QString &ssid)
{
    if (m_services.blocked())
        return;
    qInfo().noquote() << "RMBackEnd::forgetSSID:" << ssid;
    qInfo().noquote() << "operating ssid" << m_operatingSSID;
    qInfo().noquote() << "default ssid" << m_defaultSSID;
    const QDir dir(savedNetworksDir());
    if (dir.exists()) {
        bool deleted = false;
        // The name as given and its form without white space are both tried as file names; deleted
        // becomes true if either removal worked.
        QStringList names { ssid };
        const QString compact = WifiParsers::withoutWhiteSpace(ssid);
        if (compact != ssid)
            names.append(compact);
        for (const QString &name : qAsConst(names)) {
            if (!usableAsFileName(name)) {
                qWarning().noquote() << "saved ssid name can not name a file, nothing deleted for:" << name;
                continue;
            }
            deleted = QFile::remove(dir.filePath(name + QStringLiteral(".wpa"))) || deleted;
        }
        qInfo() << "saved ssid deleted with state:" << deleted;
        // The default network also has a file under the fixed default identifier, which is removed
        // when the forgotten network is the default one.
        if (ssid == m_defaultSSID) {
            qInfo().noquote() << "removing default ssid file" << DEFAULT_WPA_IDENTIFIER;
            QFile::remove(dir.filePath(DEFAULT_WPA_IDENTIFIER + QStringLiteral(".wpa")));
        }
        // Forgetting the operating network also disconnects it.
        if (ssid == m_operatingSSID)
            disconnectFromSSID(QString());
    } else {
        qInfo().noquote() << "directory" << SavedNetworksText << "already does not exist";
    }
    // Always rescans, even when the folder is missing, so the list and its saved marks match the
    // files.
    checkAvailableSSIDs();
}

void WifiControl::enableWifi(bool enable)
{
    if (m_services.blocked())
        return;
    qInfo().noquote() << "--------------------- RMBackEnd enabling wifi:" << enable
                      << "----------------------------";
    auto runner = m_services.runner;
    m_services.tasks->post(
        this,
        [runner, enable] {
            const CommandOutput radio = runTool(*runner, QStringLiteral("rfkill"),
                { enable ? QStringLiteral("unblock") : QStringLiteral("block"), QStringLiteral("wifi") });
            qInfo().noquote() << "RMBackEnd::enableWifi:" << radio.out;
            qCritical().noquote() << "RMBackEnd::enableWifi error:" << radio.err;
            if (enable) {
                const CommandOutput up = runTool(
                    *runner, QStringLiteral("ifconfig"), { QStringLiteral("wlan0"), QStringLiteral("up") });
                qInfo().noquote() << "RMBackEnd::enableWifi wlan0 up:" << up.out;
                qCritical().noquote() << "RMBackEnd::enableWifi wlan0 up error:" << up.err;
            }
            // Returns the requested state whatever the commands reported, so the flags below
            // follow the request, not the outcome.
            return enable;
        },
        [this](bool enabled) {
            if (enabled) {
                m_wifiSwitchedOn = true;
                // Switching on asks for one rescan once the next link query sees the link up.
                m_refreshAfterConnect = true;
            } else {
                m_wifiSwitchedOn = false;
                // Switching off empties the shown network list.
                clearAvailableSSID();
            }
            emit wifiEnabled(enabled);
            qInfo() << "refreshing the wifi after enable/disable";
            emit checkNetworkActivitySignal();
        });
}

void WifiControl::clearAvailableSSID()
{
    if (m_services.blocked())
        return;
    qInfo() << "RMBackEnd::clearAvailableSSID";
    m_availableSSIDs = QJsonArray();
    emit setAvailableSSIDs(m_availableSSIDs);
}

void WifiControl::loadSavedSSID()
{
    if (m_services.blocked())
        return;
    const QDir dir(savedNetworksDir());
    if (dir.exists()) {
        // Takes every .wpa entry, hidden and system ones included; when the folder is missing, the
        // previous list is kept.
        m_savedWpa = dir.entryList({ QStringLiteral("*.wpa") },
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    qInfo() << "RMBackEnd::loadSavedSSID:" << m_savedWpa;
}

void WifiControl::reconnectToAvailableSSID()
{
    if (m_services.blocked())
        return;
    if (!m_wifiSwitchedOn) {
        qInfo() << "Wi-Fi is not enabled, cannot reconnect";
        return;
    }
    // Stops the reconnect timer first. A connect started below does not restart it; the next link
    // query that finds the link down does.
    stopReconnectTimer();
    qDebug() << "trying to reconnet to a saved ssid";
    qDebug().noquote() << "default ssid on device:" << m_defaultSSID;
    qDebug().noquote() << "current ssid running is:"
                       << (m_operatingSSID.isEmpty() ? m_defaultSSID : m_operatingSSID);
    qDebug() << "selecting one ssid of the following if active:" << m_savedWpa;
    if (m_defaultSSID.isEmpty())
        qWarning() << "default ssid is empty, please try to update here";
    if (m_availableSSIDs.isEmpty())
        qWarning() << "available ssid is empty, please try to update earlier";

    const QString operating = m_operatingSSID;
    const QString operatingCompact = WifiParsers::withoutWhiteSpace(operating);
    // Networks are tried in list order, and only the first that passes every check is connected;
    // when none passes, nothing happens.
    for (const QJsonValue &value : qAsConst(m_availableSSIDs)) {
        const QJsonObject network = value.toObject();
        const QString ssid = network.value(QStringLiteral("SSID")).toString();
        const bool saved = network.value(QStringLiteral("saved")).toBool();
        const bool encrypted = network.value(QStringLiteral("encrypted")).toBool();
        // A network whose name contains the operating name, as given or without white space, is
        // skipped.
        if (ssid.contains(operating) || ssid.contains(operatingCompact))
            continue;
        if (!encrypted) {
            qInfo() << "connecting to open ssid is disabled temporary";
            continue;
        }
        if (!saved)
            continue;
        if (!m_bannedSSID.isEmpty() && m_bannedSSID == ssid) {
            qInfo().noquote() << ssid
                    + QStringLiteral(" ssid is panned by user, selecting another ssid if available");
            continue;
        }
        qInfo().noquote() << "trying to connect to first available/saved ssid:" << ssid;
        // Connects as a saved network with no password, so the connect script uses the stored
        // file.
        connectSSID(ssid, QString(), 0, 0, saved, encrypted);
        return;
    }
}

void WifiControl::hotReconnectToAvailableSSID()
{
    // Restarts the single-shot countdown, so a burst of calls leads to one reconnect after the
    // last of them.
    m_hotReconnect.start();
}

void WifiControl::stopTimers()
{
    // Only the hot reconnect timer belongs to this object; the shared reconnect timer is stopped
    // through stopReconnectTimer.
    m_hotReconnect.stop();
}

void WifiControl::writeStatus(WifiStatus status)
{
    m_operatingWiFi.insert(QStringLiteral("status"), status);
    // The status text ends in a colon for Disconnected and in " to:" for the other states, ready
    // for the network name.
    m_operatingWiFi.insert(QStringLiteral("statusStr"),
        WIFI_STATUS_TO_STR.value(status)
            + (status == Disconnected ? QStringLiteral(":") : QStringLiteral(" to:")));
}

void WifiControl::startReconnectTimer()
{
    // The flag mirrors the shared timer, so link queries can tell whether a countdown is already
    // running.
    m_reconnectTimerRunning = true;
    BackEndTimers::start(m_services.timers->reconnectTimer, BackEndTimers::RECONNECT_SSID_INTERVAL);
}

void WifiControl::stopReconnectTimer()
{
    m_reconnectTimerRunning = false;
    BackEndTimers::stop(m_services.timers->reconnectTimer);
}
