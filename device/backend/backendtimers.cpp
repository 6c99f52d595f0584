/*
 * Creates the seven repeating timers without a parent and deletes them explicitly. start() and
 * stop() call a timer directly when already on its thread and otherwise queue the call. That lets
 * the back end's thread drive timers that live on the constructing thread.
 */
#include "backendtimers.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace {

QTimer *makeTimer(int interval)
{
    auto *timer = new QTimer;
    timer->setSingleShot(false);
    timer->setInterval(interval);
    return timer;
}

} // namespace

BackEndTimers::BackEndTimers()
    : idleTimer(makeTimer(IDLE_INTERVAL))
    , networkTimer(makeTimer(NETWORK_ACTIVITY_L_INTERVAL))
    , healthTimer(makeTimer(DEVICE_HEALTH_INTERVAL))
    , clockTimer(makeTimer(CLOCK_ACTIVITY_L_INTERVAL))
    , ipToggleTimer(makeTimer(IP_TOGGLE_INTERVAL))
    , reconnectTimer(makeTimer(RECONNECT_SSID_INTERVAL))
    , ipcWatchDogTimer(makeTimer(IPC_WATCH_DOG_INTERVAL))
{
}

BackEndTimers::~BackEndTimers()
{
    for (QTimer *timer : all())
        delete timer;
}

void BackEndTimers::stopAll()
{
    for (QTimer *timer : all()) {
        // disconnect() drops every connection, including each timeout to the back end's slots, so
        // a start queued later only ticks an unconnected timer.
        timer->disconnect();
        timer->stop();
    }
}

std::array<QTimer *, 7> BackEndTimers::all() const
{
    return { { idleTimer, networkTimer, healthTimer, clockTimer, ipToggleTimer, reconnectTimer,
        ipcWatchDogTimer } };
}

void BackEndTimers::start(QTimer *timer, int ms)
{
    // From another thread the call is queued by name on QTimer's start(int) slot and only takes
    // effect once the timer's thread runs its event loop.
    if (timer->thread() == QThread::currentThread())
        timer->start(ms);
    else
        QMetaObject::invokeMethod(timer, "start", Qt::QueuedConnection, Q_ARG(int, ms));
}

void BackEndTimers::stop(QTimer *timer)
{
    if (timer->thread() == QThread::currentThread())
        timer->stop();
    else
        QMetaObject::invokeMethod(timer, "stop", Qt::QueuedConnection);
}
