#pragma once

#include "loginclock.h"

// Clocks a test moves by hand: pass() moves both as time going by does; wall alone is the time
// of day being set, boot alone (set lower) a new start of the device.
class FakeLoginClock : public LoginClock
{
public:
    explicit FakeLoginClock(qint64 wallStart = qint64(1765000000) * 1000, qint64 bootStart = 600000)
        : wall(wallStart)
        , boot(bootStart)
    {
    }

    qint64 wallMs() const override { return wall; }
    qint64 bootMs() const override { return boot; }

    void pass(qint64 ms)
    {
        wall += ms;
        boot += ms;
    }

    qint64 wall;
    qint64 boot;
};
