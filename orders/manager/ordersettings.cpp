/*
 * Reads settings and statistics from the process-wide stores under the string name of each key; a
 * null store reads as empty or as the caller's default, and writes to it are dropped.
 */
#include "ordersettings.h"

#include "epaperstats.h"
#include "rmusersettings.h"

namespace OrderSettings {

QString value(SettingsKeys key)
{
    if (!epaper_settings)
        return QString();
    return (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(key)];
}

QVariant statistic(StatisticsKeys key, const QVariant &defaultValue)
{
    if (!epaper_stats)
        return defaultValue;
    return epaper_stats->value(STATISTICS_KEYS_TO_STR.value(key), defaultValue);
}

void setStatistic(StatisticsKeys key, const QVariant &value)
{
    if (epaper_stats)
        epaper_stats->setValue(STATISTICS_KEYS_TO_STR.value(key), value);
}

QString batteryHealth()
{
    int health = statistic(BATTERY_HEALTH, QStringLiteral("100")).toString().toInt();
    // A stored 185 sends 85.
    if (health > 100)
        health -= 100;
    return QString::number(health);
}

} // namespace OrderSettings
