/*
 * Writes what every start of the tablet application needs before the rest runs: the start-up
 * statistics, carrying over the unlock attempts, and the device settings. The time zone and the
 * running version are rewritten on every start. The device identity, the hardware addresses and
 * the switches are filled only while empty, so later starts keep what the first start chose.
 * Reading the attempts and filling the settings both do nothing while the global statistics or
 * settings object is missing.
 */
#include "startupsettings.h"

#include "appversion.h"
#include "datafiles.h"
#include "epaperstats.h"
#include "filemanager.h"
#include "platformpaths.h"
#include "programfolders.h"
#include "rmusersettings.h"
#include "storeaccess.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QTime>
#include <QUuid>
#include <QtDebug>

namespace StartupSettings {

namespace {

// The running build's version text: written as the statistics' application version and as the last
// downloaded version at each start.
const QString kAppVersion = QStringLiteral(VARDEON_VERSION_TEXT);

// Only an empty value is replaced, so a stored choice survives restarts, and the identity made on
// the first start stays the device's.
void setWhenEmpty(SettingsKeys key, const QString &value)
{
    if (setting(key).isEmpty())
        setSetting(key, value);
}

} // namespace

int storedUnlockAttempts()
{
    if (!epaper_stats)
        return 0;
    bool ok = false;
    // The stored text must parse as a whole number: "3" gives 3, while "abc", "" or "-2" give 0.
    const int attempts = epaper_stats->value(STATISTICS_KEYS_TO_STR.value(LOGIN_ATTEMPTS)).toInt(&ok);
    return ok && attempts > 0 ? attempts : 0;
}

void writeStatistics(int unlockAttempts)
{
    setStatistics({ { APPLICATION_VERSION, kAppVersion },
        { APPLICATION_VERSION_TYPE, QStringLiteral(VARDEON_VERSION_TYPE) },
        { LOGIN_ATTEMPTS, QString::number(unlockAttempts) }, { DOCTOR_DAY, QStringLiteral("15-06-2020") },
        { DEVICE_STATUS, QStringLiteral("Active") }, { DEVICE_HEALTH, QStringLiteral("Enabled") },
        { PRINT_SERVICE_HEALTH, QStringLiteral("Enabled") },
        { LAST_RESTART_DATE, getCurrentDateTime(TIME_STAMP_FORMAT) } });
}

void fillDeviceSettings(const QString &osSettingsFile)
{
    if (!epaper_settings)
        return;
    // The current local offset is rewritten on each start, so a changed time zone shows up after
    // the next start.
    const QString zone = timeZoneText(QDateTime::currentDateTime().offsetFromUtc());
    setSetting(TIME_ZONE, zone);
    qInfo().noquote() << "Time zone:" << zone;
    setWhenEmpty(USB_MAC_ADDRESS, firstHardwareAddress(QNetworkInterface::Ethernet));
    setWhenEmpty(WIFI_MAC_ADDRESS, firstHardwareAddress(QNetworkInterface::Wifi));
    setWhenEmpty(UUID_CODE, QUuid::createUuid().toString(QUuid::WithoutBraces));
    setWhenEmpty(SHOW_PRINT_ORDER_DIALOG, QStringLiteral("0"));
    setWhenEmpty(PRINTER_ENABLED, QStringLiteral("1"));
    setWhenEmpty(CENTRAL_UPDATE, QStringLiteral("1"));
    setWhenEmpty(CENTRAL_PRINT, QStringLiteral("1"));
    setWhenEmpty(AUTO_PRINT_ORDER, QStringLiteral("1"));
    setWhenEmpty(AUTO_UPDATE_STATUS, QStringLiteral("1"));
    // Overwritten on each start with the running version, so after an installed update the stored
    // value matches the build that runs.
    setSetting(LAST_DOWNLOADED_APP_VERSION, kAppVersion);
    // The device key (UUID and Wi-Fi address) is settled above, so the password is encrypted
    // under the key it will be read with. Its clear text is never logged.
    const QSettings os(osSettingsFile, QSettings::IniFormat);
    const QString password = os.value(QStringLiteral("DeveloperPassword")).toString();
    setSetting(ROOT_PASS, QString::fromLatin1(FileManager::encryptData(password.toUtf8())));
    epaper_settings->store();
}

QString osSettingsFile()
{
    return PlatformPaths::devicePath(QStringLiteral("/home/root/.config/epaperos/system.conf"));
}

AppFiles appFiles(const QString &appDir)
{
    const QString confDir = ProgramFolders(appDir).confDir();
    return { confDir + DataFiles::settingsFile, confDir + DataFiles::statisticsFile };
}

void makeDataFolders(const QString &dataDir)
{
    for (const QString &folder : { DataFiles::residentsFolder, DataFiles::userGuideFolder,
             DataFiles::printQueueFolder + QLatin1Char('/'),
             DataFiles::commandQueueFolder + QLatin1Char('/') }) {
        // Only missing folders are made; the print and command queues get a trailing slash
        // appended to their names, the other two are used as they stand.
        if (!QDir(dataDir + folder).exists())
            makePrivateDirectory(dataDir + folder);
    }
}

QString timeZoneText(int offsetSeconds)
{
    const QString sign = offsetSeconds >= 0 ? QStringLiteral("+") : QStringLiteral("-");
    // The absolute offset is added to midnight and formatted: 19800 gives "+05:30", -18000 gives
    // "-05:00", and 0 gives "+00:00".
    return sign + QTime(0, 0).addSecs(qAbs(offsetSeconds)).toString(QStringLiteral("hh:mm"));
}

QString firstHardwareAddress(QNetworkInterface::InterfaceType type)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        // Loopback interfaces are skipped, so the local loopback device never supplies an address.
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        if (interface.type() == type)
            return interface.hardwareAddress();
    }
    return QString();
}

} // namespace StartupSettings
