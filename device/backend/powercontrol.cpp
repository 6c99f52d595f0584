/*
 * Handles the idle timer, the sleep handshake, the suspend and the power commands. Every command
 * goes through the shared runner with the tool path for this build. A sleep request only sets a
 * flag, and the device suspends on whichever later report of orders or server calls finds the
 * request and both finished flags set. After the wake-up interruptIdle() restarts the idle timer
 * and clears the request. Each command blocks the calling thread for up to its time-out.
 */
#include "powercontrol.h"
#include "storeaccess.h"

#include <QDebug>
#include <QThread>

namespace {
// With the default 3000 ms pause, a sleep takes at most 3000 + 5000 + 3000 = 11000 ms.
constexpr int DriverUnloadTimeoutMs = 5000;
constexpr int PowerCommandTimeoutMs = 3000;
} // namespace

PowerControl::PowerControl(const BackEndServices &services, int sleepPauseMs, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_sleepPauseMs(sleepPauseMs)
{
}

void PowerControl::interruptIdle()
{
    // When blocked, neither the idle timer nor the status changes.
    if (m_services.blocked())
        return;
    BackEndTimers::start(m_services.timers->idleTimer, BackEndTimers::IDLE_INTERVAL);
    // Any activity cancels a pending sleep request, so a sleep has to be asked for again after it.
    m_prepareForSleep = false;
    setStatistic(DEVICE_STATUS, QStringLiteral("Active"));
}

void PowerControl::notifyDeviceIdle()
{
    qInfo() << "Notify device idle";
    emit enterIdleMode();
}

void PowerControl::finishPendingTransactionsThenSleep(bool status)
{
    // This only records the request; sleep waits for the next report from orders or server calls.
    m_prepareForSleep = status;
    qInfo().nospace() << "finishPendingTransactionsThenSleep=" << status;
}

void PowerControl::pendingOrdersFinished(bool finished)
{
    m_ordersFinished = finished;
    logReport("pendingOrdersFinished");
    sleepWhenFinished();
}

void PowerControl::pendingApiCallsFinished(bool finished)
{
    m_apisFinished = finished;
    logReport("pendingApiCallsFinished");
    sleepWhenFinished();
}

void PowerControl::logReport(const char *which) const
{
    qInfo().noquote().nospace() << "RMBackEnd::" << which << ", orders finished=" << m_ordersFinished
                                << ", apis finished=" << m_apisFinished
                                << ", prepare for sleep=" << m_prepareForSleep;
}

void PowerControl::sleepWhenFinished()
{
    // All three must hold. Example: request true, orders report false, then orders true, then
    // server calls true, and only that last report starts the suspend.
    if (!m_prepareForSleep || !m_ordersFinished || !m_apisFinished)
        return;
    qInfo() << "Pending transactions finished, entering sleep mode";
    enterSleepMode();
}

void PowerControl::enterSleepMode()
{
    if (m_services.blocked()) {
        qDebug() << "blockOperations is true, can not proceed with sleep";
        return;
    }
    qDebug() << "RMBackEnd:entering sleep mode after 3000ms";
    emit deviceEnteringSleepMode();
    // The pause blocks this thread, so nothing else queued on it runs until the sleep sequence is
    // done.
    QThread::msleep(static_cast<unsigned long>(m_sleepPauseMs));

    // The Wi-Fi driver is unloaded before the suspend; its output is logged whatever the result.
    const CommandOutput unload
        = run(QStringLiteral("rmmod"), { QStringLiteral("brcmfmac") }, DriverUnloadTimeoutMs);
    qInfo().noquote() << "RMBackEnd::rmmod output:" << unload.out;
    qCritical().noquote() << "RMBackEnd::rmmod error:" << unload.err;

    qDebug() << "RMBackEnd:entering sleep mode";
    // The system suspends while this command runs; it returns after the wake-up.
    const CommandOutput suspend
        = run(QStringLiteral("systemctl"), { QStringLiteral("suspend") }, PowerCommandTimeoutMs);
    qInfo().noquote() << "RMBackEnd::sleep output:" << suspend.out;
    qWarning().noquote() << "RMBackEnd::sleep failed with error:" << suspend.error();

    // After the wake-up this restarts the idle timer and clears the sleep request. When blocked it
    // does neither.
    interruptIdle();
}

void PowerControl::holdThread(int ms)
{
    // Only the facade asks, for 10 s; a negative time holds nothing.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void PowerControl::rebootDevice()
{
    // error() gives why the command did not run, or otherwise its standard error.
    const CommandOutput result = run(QStringLiteral("reboot"), {}, PowerCommandTimeoutMs);
    qCritical().noquote() << "RMBackEnd::reboot failed with error:" << result.error();
}

void PowerControl::turnOffDevice()
{
    const CommandOutput result
        = run(QStringLiteral("shutdown"), { QStringLiteral("now") }, PowerCommandTimeoutMs);
    qCritical().noquote() << "RMBackEnd::shutdown failed with error:" << result.error();
}

void PowerControl::shutdownDevice()
{
    // When blocked, deviceRestarting has taken over and this shutdown is skipped; reboot and
    // power-off above carry no such check.
    if (m_services.blocked())
        return;
    qDebug() << "RMBackEnd:shutting down device";
    const CommandOutput result = run(
        QStringLiteral("shutdown"), { QStringLiteral("-h"), QStringLiteral("0") }, PowerCommandTimeoutMs);
    qWarning().noquote() << "RMBackEnd::shutdown failed with error:" << result.error();
}

CommandOutput PowerControl::run(const QString &tool, const QStringList &arguments, int timeoutMs) const
{
    // The name becomes this build's tool path, and the shared runner runs it, which may be a test
    // runner.
    return m_services.runner->run(DeviceCommands::tool(tool), arguments, timeoutMs);
}
