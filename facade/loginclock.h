#pragma once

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
};

// The device's clock: CLOCK_BOOTTIME.
class SystemLoginClock : public LoginClock
{
public:
    qint64 bootMs() const override;
};
