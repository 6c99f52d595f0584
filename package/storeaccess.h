#pragma once

// The one way to read and write the process-wide settings and statistics stores
// (epaper_settings, epaper_stats) by key. A store that does not exist (yet, or any more) reads
// as empty and ignores writes. Safe from every thread: the stores lock themselves.

#include "vocabulary.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

QString setting(SettingsKeys key);
void setSetting(SettingsKeys key, const QString &value);
// Writes the settings to their file.
void storeSettings();

// The statistic as text; defaultValue when the store or the key is missing.
QString statistic(StatisticsKeys key, const QString &defaultValue = QString());
void setStatistic(StatisticsKeys key, const QVariant &value);
// Several statistics in one write of the file (each write is synced).
void setStatistics(const QList<QPair<StatisticsKeys, QVariant>> &values);

// The battery health as reported with every order and shown on the dashboard: the statistic
// BATTERY_HEALTH (batteryHealthText).
QString batteryHealth();
