#include "dashboardvalues.h"

#include "epaperstats.h"
#include "rmusersettings.h"
#include "storeaccess.h"
#include "vocabulary.h"

#include <QFile>
#include <QMutexLocker>

namespace {
const SettingsKeys kSettingsVariables[] = {
    MACHINE_NO,
    UNIT_NAME,
    FACILITY_NAME,
    STORE_NAME,
    LOACL_IP,
    PUBLIC_IP,
    USB_MAC_ADDRESS,
    USER_NAME,
    WIFI_MAC_ADDRESS,
    AUTO_UPDATE_STATUS,
    FIREWALL_STATUS,
    FIREWALL_VERSION,
    FIREWALL_LAST_UPDATE,
};
const StatisticsKeys kStatisticsVariables[] = {
    DOCTOR_DAY,
    APPLICATION_VERSION,
    APPLICATION_VERSION_TYPE,
    DEVICE_STATUS,
    LOGIN_ATTEMPTS,
    LAST_SYNC_DATE,
    LAST_LOGIN_DATE,
    LAST_PRINT_DATE,
    DEVICE_HEALTH,
    PRINT_SERVICE_HEALTH,
    TOTAL_STORAGE,
    USED_STORAGE,
    FREE_STORAGE,
    WIFI_DRIVER_VERSION,
    OS_VERSION,
    OS_LAST_UPDATE,
    LAST_RESTART_DATE,
    PENDING_ORDERS,
};

// The file's bytes; empty when it is missing or unreadable.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

bool DashboardValues::Files::operator==(const Files &other) const
{
    return settingsPath == other.settingsPath && statisticsPath == other.statisticsPath
        && settings == other.settings && statistics == other.statistics;
}

DashboardValues::Files DashboardValues::filesNow()
{
    Files files;
    files.settingsPath = epaper_settings ? epaper_settings->filePath() : QString();
    files.statisticsPath = epaper_stats ? epaper_stats->fileName() : QString();
    files.settings = bytesOf(files.settingsPath);
    files.statistics = bytesOf(files.statisticsPath);
    return files;
}

DashboardValues::Values DashboardValues::readStores()
{
    if (epaper_settings)
        epaper_settings->sync();
    if (epaper_stats)
        epaper_stats->sync();
    Values values;
    for (const SettingsKeys key : kSettingsVariables)
        values.append({ SETTINGS_KEYS_TO_STR.value(key), setting(key) });
    values.append({ STATISTICS_KEYS_TO_STR.value(BATTERY_HEALTH), batteryHealth() });
    for (const StatisticsKeys key : kStatisticsVariables)
        values.append({ STATISTICS_KEYS_TO_STR.value(key), statistic(key) });
    return values;
}

DashboardValues::Values DashboardValues::current()
{
    // Taken before the stores are read: a file that changes in between differs from these
    // bytes at the next view, which reads the stores again.
    Files files = filesNow();
    QMutexLocker locker(&m_mutex);
    if (m_read && files == m_files)
        return m_values;
    // Read without the mutex: no view waits for the disk behind another view's reading. A
    // reading that ends last may be the older one; it is still the values of its files, and the
    // next view reads again.
    locker.unlock();
    Values values = readStores();
    locker.relock();
    m_values = values;
    m_files = std::move(files);
    m_read = true;
    return values;
}
