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

} // namespace OrderSettings
