#pragma once

#include "backendtasks.h"
#include "backendtimers.h"
#include "devicecommandrunner.h"
#include "vocabulary.h"

#include <QString>
#include <QVariant>

#include <memory>

// What the parts of the device back end share: the runner of device commands, the pool tasks,
// the timers and the block switch raised by deviceRestarting. All of it belongs to the back
// end; the parts only use it, and only on the back end's thread (the runner also in tasks).
struct BackEndServices
{
    std::shared_ptr<DeviceCommandRunner> runner;
    BackEndTasks *tasks = nullptr;
    BackEndTimers *timers = nullptr;
    const bool *blockOperations = nullptr;

    bool blocked() const { return *blockOperations; }
};

// The settings and statistics stores as the back end uses them; they do nothing while the
// process has no store (a test that builds a back end without one).
namespace BackEndStores {
QString setting(SettingsKeys key);
void setSetting(SettingsKeys key, const QString &value);
void storeSettings();
void setStatistic(StatisticsKeys key, const QVariant &value);
} // namespace BackEndStores
