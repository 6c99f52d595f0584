#pragma once

#include "loginclock.h"

// The clock of the waits after failed logins, moved by hand: pass() is time going by, boot set
// lower a new start of the device (restartDevice() also gives it a new boot id). wall is the time of day,
// which no wait reads: a test sets it as whoever sets the tablet's time would, to show that nothing follows
// it.
class FakeLoginClock : public LoginClock
{
public:
    explicit FakeLoginClock(qint64 wallStart = qint64(1765000000) * 1000, qint64 bootStart = 600000)
        : wall(wallStart)
        , boot(bootStart)
    {
    }

    qint64 bootMs() const override { return boot; }
    QString bootId() const override { return id; }

    // A new start of the device, bootMs after it.
    void restartDevice(qint64 bootMs)
    {
        boot = bootMs;
        id = QStringLiteral("boot-%1").arg(++m_boots);
    }

    void pass(qint64 ms)
    {
        wall += ms;
        boot += ms;
    }

    qint64 wall;
    qint64 boot;
    QString id = QStringLiteral("boot-0");

private:
    int m_boots = 0;
};
