#pragma once

#include "backendservices.h"

#include <QObject>

// Idle, sleep and power of the back end: the idle timer that makes the application lock its
// screen, the sleep handshake that suspends the device only once the order queue and the
// queue of server calls have both reported themselves finished after a sleep request, the
// suspend itself, and reboot and power-off. Runs on the back end's thread; the suspend and
// the power commands run there too and hold it while they run.
class PowerControl : public QObject
{
    Q_OBJECT

public:
    PowerControl(const BackEndServices &services, int sleepPauseMs, QObject *parent);

    void interruptIdle();
    void notifyDeviceIdle();
    void finishPendingTransactionsThenSleep(bool status);
    void pendingOrdersFinished(bool finished);
    void pendingApiCallsFinished(bool finished);
    void enterSleepMode();
    void holdThread(int ms);
    void rebootDevice();
    void turnOffDevice();
    void shutdownDevice();

signals:
    void enterIdleMode();
    void deviceEnteringSleepMode();

private:
    void logReport(const char *which) const;
    void sleepWhenFinished();
    CommandOutput run(const QString &tool, const QStringList &arguments, int timeoutMs) const;

    BackEndServices m_services;
    int m_sleepPauseMs;
    bool m_prepareForSleep = false;
    bool m_ordersFinished = true;
    bool m_apisFinished = true;
};
