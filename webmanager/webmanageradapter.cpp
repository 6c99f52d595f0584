/*
 * Connects the web manager to the tablet application's files. The constructor finds the sibling
 * program's conf, data and logs folders, opens its settings and statistics stores and reads the
 * super user PIN from the web manager's configuration. loginProcedure first compares against that
 * PIN. Otherwise it decrypts the master data file with the device's uuid and MAC address from the
 * settings and looks for a user entry with the matching role name. The other slots list logs,
 * delete configuration and data files, or run device scripts. The two stores are raw pointers
 * owned here and freed in the destructor.
 */
#include "webmanageradapter.h"

#include "appversion.h"
#include "cipher.h"
#include "datafiles.h"
#include "epaperstats.h"
#include "filemanager.h"
#include "fileops.h"
#include "platformpaths.h"
#include "programfolders.h"
#include "rmusersettings.h"
#include "vocabulary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>

namespace {
// Decrypted bytes as text up to the first zero byte.
QString textUpToZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    // Without a zero byte the whole buffer is used.
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}
} // namespace

WebManagerAdapter::WebManagerAdapter(const QString &configFile, QObject *parent)
    : QObject(parent)
{
    qDebug().noquote() << "WebManagerAdapter::WebManagerAdapter " << QStringLiteral(VARDEON_VERSION_TEXT);
    // The sibling's conf, data and logs paths are stored once here and used by every later call.
    const ProgramFolders master = ProgramFolders::own().sibling(QStringLiteral("Vardeon"));
    m_masterConfDir = master.confDir();
    m_masterDataDir = master.dataDir();
    m_masterLogsDir = master.logsDir();
    qInfo().noquote() << "WebManagerAdapter::m_masterConfDir:" << m_masterConfDir;
    qInfo().noquote() << "WebManagerAdapter::m_masterDataDir:" << m_masterDataDir;
    qInfo().noquote() << "WebManagerAdapter::m_masterLogsDir:" << m_masterLogsDir;
    // Called here only for its log line; the returned list is dropped.
    getMasterProjectLogs();

    epaper_settings = new RMUserSettings(QStringLiteral("Vardeon"));
    epaper_stats = new EPaperStats(m_masterConfDir + DataFiles::statisticsFile, QSettings::IniFormat);

    QSettings config(configFile, QSettings::IniFormat);
    // A missing key gives an empty PIN, which loginProcedure treats as no super user login at all.
    m_superUserPin = config.value(QStringLiteral("login/superUserPin")).toString();
}

WebManagerAdapter::~WebManagerAdapter()
{
    qDebug() << "WebManagerAdapter::~WebManagerAdapter()";
    delete epaper_settings;
    epaper_settings = nullptr;
    delete epaper_stats;
    epaper_stats = nullptr;
    qDebug() << "WebManagerAdapter::~WebManagerAdapter() done";
}

bool WebManagerAdapter::loginProcedure(const QString &username, const QString &password)
{
    // Empty input is refused before any file is read or anything is decrypted.
    if (username.isEmpty() || password.isEmpty())
        return false;

    // With a configured PIN, the super user never touches the master data; loginNow is emitted for
    // every successful login, of either kind.
    if (username == SUPER_USER && !m_superUserPin.isEmpty() && Cipher::hashEquals(password, m_superUserPin)) {
        emit loginNow();
        return true;
    }

    // Read anew for each login, so changes to the master data count at the next attempt.
    const QString masterData = FileManager::readFile(m_masterDataDir + DataFiles::masterData, false, false);
    if (masterData.isEmpty()) {
        qInfo() << "Master data is empty";
        return false;
    }

    // The uuid and MAC from the settings store decrypt both the master data and each user's PIN
    // below.
    const QString uuid = (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(UUID_CODE)];
    const QString mac = (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS)];
    const QJsonDocument document = QJsonDocument::fromJson(
        textUpToZero(Cipher::data_double_decrypt(uuid, mac, masterData.toUtf8())).toUtf8());
    // Anything that does not parse as a JSON array gives an empty list, so the loop runs zero
    // times and the login fails.
    const QJsonArray users = document.isArray() ? document.array() : QJsonArray();

    for (const QJsonValue &value : users) {
        const QJsonObject user = value.toObject();
        const QString roleName = user.value(QStringLiteral("role_name")).toString();
        qDebug() << "user name:" << roleName;
        // Several entries may share a role name; each one is tried, and the first whose PIN
        // matches wins.
        if (roleName != username)
            continue;
        const QString pin = textUpToZero(
            Cipher::data_double_decrypt(uuid, mac, user.value(QStringLiteral("pin")).toString().toUtf8()));
        // An entry whose PIN decrypts to empty text is passed over.
        if (!pin.isEmpty() && Cipher::hashEquals(password, pin)) {
            emit loginNow();
            return true;
        }
    }
    return false;
}

QStringList WebManagerAdapter::getMasterProjectLogs()
{
    // Only regular files matching "*.log", sorted by name ignoring case: "b.log" and "A.log" come
    // out as "A.log", "b.log".
    const QStringList logs
        = QDir(m_masterLogsDir)
              .entryList({ QStringLiteral("*.log") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    qInfo() << "WebManagerAdapter::master project logs:" << logs;
    return logs;
}

void WebManagerAdapter::resetMasterProject()
{
    QString configRoot = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Drops the last path element and appends the sibling's folder name, so "a/b/X" becomes "a/b/"
    // plus that name.
    configRoot = configRoot.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/Vardeon");
    const QString confDir = QStringLiteral("%1/conf/").arg(configRoot);
    // Files with these five suffixes are removed from conf, then the four order, resident and form
    // folders under data are deleted whole.
    for (const QString &suffix : { QStringLiteral("conf"), QStringLiteral("rm"), QStringLiteral("json"),
             QStringLiteral("png"), QStringLiteral("bin") })
        removeFileType(confDir, suffix);
    for (const QString &folder : { DataFiles::prescriptionOrdersFolder, DataFiles::admissionOrdersFolder,
             DataFiles::residentsFolder, DataFiles::formsFolder })
        deleteDirectory(m_masterDataDir + folder);
}

bool WebManagerAdapter::manageWifiConnection(
    const QString &ssid, const QString &password, const QString &hidden)
{
    qInfo() << "connecting to SSID:" << ssid;
    QString out;
    QString err;
    excuteShellCommand(PlatformPaths::deviceTool(QStringLiteral("sh")),
        { PlatformPaths::devicePath(QStringLiteral("/home/olvenra/scripts/connectStoreWifi.sh")), ssid,
            password, hidden },
        out, err, 3000);
    qInfo().noquote() << "WebManagerAdapter::wifi connect:" << out;
    qInfo().noquote() << "WebManagerAdapter::wifi connect error:" << err;
    // Success is judged only by the script's output containing "Success".
    return out.contains(QStringLiteral("Success"));
}

void WebManagerAdapter::swipeDataApi()
{
    qInfo() << "swipeDataApi";
    QString out;
    QString err;
    excuteShellCommand(PlatformPaths::deviceTool(QStringLiteral("sh")),
        { PlatformPaths::devicePath(QStringLiteral("/home/olvenra/scripts/clearall.sh")) }, out, err, 3000);
    qInfo().noquote() << "WebManagerAdapter::clearall script:" << out;
    qInfo().noquote() << "WebManagerAdapter::clearall error:" << err;
}

QString WebManagerAdapter::getEPaperConfigDir()
{
    // cleanPath strips a trailing slash and any "." or ".." parts.
    return QDir::cleanPath(m_masterConfDir);
}
