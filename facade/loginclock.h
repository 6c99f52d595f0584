#pragma once

#include <QString>
#include <QtGlobal>

// The clock a wait after failed logins is counted on: the time since the device started, time
// asleep included. Unlike the time of day nobody can set it, but it begins again at every start
// of the device.
class LoginClock
{
public:
    virtual ~LoginClock() = default;
    // Milliseconds since the device started.
    virtual qint64 bootMs() const = 0;
    // What tells this start of the device from every other; empty when it cannot be known.
    virtual QString bootId() const = 0;
};

// The device's clock: CLOCK_BOOTTIME, and the kernel's boot id (read once, from
// /proc/sys/kernel/random/boot_id as PlatformPaths::devicePath resolves it).
class SystemLoginClock : public LoginClock
{
public:
    qint64 bootMs() const override;
    QString bootId() const override;
};
