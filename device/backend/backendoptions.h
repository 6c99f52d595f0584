#pragma once

#include "devicecommandrunner.h"
#include "localaddresses.h"

#include <memory>

// How a device back end is put together: what runs its device commands, where it reads the
// network interfaces, and its two pauses. The defaults are those of the application.
struct BackEndOptions
{
    // null: real processes (ProcessCommandRunner)
    std::shared_ptr<DeviceCommandRunner> runner;
    // null: the system's network interfaces
    LocalAddresses::Source interfaces;
    // The destructor's pause before it waits for the running commands.
    int shutdownPauseMs = 1000;
    // How long the destructor waits at most for the running commands and the thread, after its
    // pause: longer than anything the back end does (the sleep sequence takes 11 s, a hold of
    // the thread 10 s).
    int endWaitMs = 15000;
    // The pause between announcing the sleep and suspending the device.
    int sleepPauseMs = 3000;
};
