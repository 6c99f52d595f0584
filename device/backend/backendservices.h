#pragma once

#include "backendtimers.h"
#include "devicecommandrunner.h"
#include "pooltasks.h"
#include "storeaccess.h"

#include <QString>
#include <QVariant>

#include <memory>

// What the parts of the device back end share: the runner of device commands, the pool tasks,
// the timers and the block switch raised by deviceRestarting. All of it belongs to the back
// end; the parts only use it, and only on the back end's thread (the runner also in tasks).
struct BackEndServices
{
    std::shared_ptr<DeviceCommandRunner> runner;
    PoolTasks *tasks = nullptr;
    BackEndTimers *timers = nullptr;
    const bool *blockOperations = nullptr;

    bool blocked() const { return *blockOperations; }
};
