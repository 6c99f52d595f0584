/*
 * Installs, once per process, settings and statistics stores under the scratch folder as the
 * process-wide globals with a fixed device identity, and gives targets the data folder and a way
 * to empty it between inputs.
 */
#include "devicestores.h"

#include "epaperstats.h"
#include "fuzztarget.h"
#include "platformpaths.h"
#include "rmusersettings.h"

#include <QDir>

namespace FuzzTarget {

void installDeviceStores()
{
    // A set settings store marks an earlier call, so the stores and identity are made only once.
    if (epaper_settings)
        return;
    const QString app = FuzzTarget::scratchDir() + QStringLiteral("/app");
    PlatformPaths::setApplicationDir(app);
    QDir().mkpath(app + QStringLiteral("/conf"));
    QDir().mkpath(dataDir());
    epaper_settings = new RMUserSettings;
    epaper_stats = new EPaperStats(EPaperStats::defaultPath(), QSettings::IniFormat);
    setDeviceSetting(UUID_CODE, QStringLiteral("4f1c2a7e-fuzz-device"));
    setDeviceSetting(WIFI_MAC_ADDRESS, QStringLiteral("02:00:00:00:00:01"));
}

QString dataDir()
{
    return PlatformPaths::dataDir();
}

void emptyDataDir()
{
    // Removing then recreating leaves the folder present and empty for the next input.
    QDir(dataDir()).removeRecursively();
    QDir().mkpath(dataDir());
}

void setDeviceSetting(SettingsKeys key, const QString &value)
{
    (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(key)] = value;
}

} // namespace FuzzTarget
