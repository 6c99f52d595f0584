#pragma once

#include "vocabulary.h"

#include <QString>
#include <QVariant>

// Reads of the process-wide settings and statistics stores under their key names; a
// store that does not exist (yet) reads as empty.
namespace OrderSettings {

QString value(SettingsKeys key);
QVariant statistic(StatisticsKeys key, const QVariant &defaultValue = QVariant());
void setStatistic(StatisticsKeys key, const QVariant &value);

// The battery health sent with every order: the statistic BATTERY_HEALTH (default "100")
// as an integer, less 100 when it is above 100, in decimal.
QString batteryHealth();

} // namespace OrderSettings
