/*
 * Installs a fresh settings store and statistics store as the process-wide epaper_settings and
 * epaper_stats for as long as the environment lives, and seeds a device UUID and Wi-Fi MAC.
 */
#include "orderstestenv.h"

#include "epaperstats.h"
#include "rmusersettings.h"
#include "vocabulary.h"

#include <QDir>

OrdersTestEnv::OrdersTestEnv()
{
    QDir().mkpath(dataDir());
    m_settings = new RMUserSettings();
    epaper_settings = m_settings;
    m_stats = new EPaperStats(EPaperStats::defaultPath(), QSettings::IniFormat);
    epaper_stats = m_stats;
    setSetting(SETTINGS_KEYS_TO_STR.value(UUID_CODE), QStringLiteral("4f1c2a7e-test-device"));
    setSetting(SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS), QStringLiteral("02:00:00:00:00:01"));
}

OrdersTestEnv::~OrdersTestEnv()
{
    // The globals are cleared before the objects they point at are deleted.
    epaper_settings = nullptr;
    epaper_stats = nullptr;
    delete m_stats;
    delete m_settings;
}

QString OrdersTestEnv::dataDir() const
{
    return m_app.appDir() + QStringLiteral("/data/");
}

void OrdersTestEnv::setSetting(const QString &key, const QString &value)
{
    (*m_settings)[key] = value;
}
