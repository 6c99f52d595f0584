#pragma once

#include <QtGlobal>

// The two clocks a wait after failed logins is counted on. The time of day outlives a restart
// of the device, but whoever sets the time (a network's time server, a reset clock) moves it;
// the time since the device started cannot be set, but begins again at every start.
class LoginClock
{
public:
    virtual ~LoginClock() = default;
    // Milliseconds since the epoch.
    virtual qint64 wallMs() const = 0;
    // Milliseconds since the device started, time asleep included.
    virtual qint64 bootMs() const = 0;
};

// The device's clocks: the time of day and CLOCK_BOOTTIME.
class SystemLoginClock : public LoginClock
{
public:
    qint64 wallMs() const override;
    qint64 bootMs() const override;
};
