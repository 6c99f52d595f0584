/*
 * Each function turns the key into its text through the name table and forwards it to the
 * process-wide settings or statistics store. A null store pointer gives an empty or default text
 * and drops writes.
 */
#include "storeaccess.h"

#include "epaperstats.h"
#include "rmusersettings.h"

QString setting(SettingsKeys key)
{
    // The Value from operator[] is copied into a plain QString; a key that is missing is added to
    // memory with the empty value.
    return epaper_settings ? QString((*epaper_settings)[SETTINGS_KEYS_TO_STR.value(key)]) : QString();
}

void setSetting(SettingsKeys key, const QString &value)
{
    if (epaper_settings)
        (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(key)] = value;
}

void storeSettings()
{
    if (epaper_settings)
        epaper_settings->store();
}

QString statistic(StatisticsKeys key, const QString &defaultValue)
{
    if (!epaper_stats)
        return defaultValue;
    return epaper_stats->value(STATISTICS_KEYS_TO_STR.value(key), defaultValue).toString();
}

void setStatistic(StatisticsKeys key, const QVariant &value)
{
    if (epaper_stats)
        epaper_stats->setValue(STATISTICS_KEYS_TO_STR.value(key), value);
}

void setStatistics(const QList<QPair<StatisticsKeys, QVariant>> &values)
{
    if (!epaper_stats)
        return;
    QVariantMap named;
    for (const auto &value : values)
        named.insert(STATISTICS_KEYS_TO_STR.value(value.first), value.second);
    epaper_stats->setValues(named);
}

QString batteryHealth()
{
    return batteryHealthText(statistic(BATTERY_HEALTH, QStringLiteral("100")));
}
