/*
 * Assembles the device back end from four parts, three of them sharing one BackEndServices. It
 * moves itself, and with it its child parts, onto its own thread and relays the parts' signals as
 * its own. Most slots forward to a part, and many first check blockOperations, which
 * deviceRestarting raises. The timers stay on the constructing thread, and their timeouts reach
 * the slots queued. Destruction stops the timers, pauses, then waits under one deadline for pool
 * tasks and the thread. If the wait runs out, everything still in use is left alive instead of
 * deleted.
 */
#include "rmbackend.h"

#include "backendtimers.h"
#include "powercontrol.h"
#include "statuschecks.h"
#include "updaterrelay.h"
#include "wificontrol.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMetaType>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// Lives for the process: only the first network check after the start of the application
// shows a status-bar text at once, not the first one of each back end.
std::atomic<bool> initIp { false };

} // namespace

// Uses the defaults of BackEndOptions: real processes, the system's interfaces and the default
// pauses.
RMBackEnd::RMBackEnd(QObject *parent)
    : RMBackEnd(BackEndOptions(), parent)
{
}

RMBackEnd::RMBackEnd(const BackEndOptions &options, QObject *parent)
    : QObject(parent)
    , networkInterval(BackEndTimers::NETWORK_ACTIVITY_L_INTERVAL)
    , m_shutdownPauseMs(options.shutdownPauseMs)
    , m_endWaitMs(options.endWaitMs)
    , m_tasks(std::make_unique<PoolTasks>())
{
    registerVocabularyMetaTypes();
    qInfo() << "RMBackEnd::RMBackEnd()";

    // The timers belong to this (the constructing) thread.
    m_timers = std::make_unique<BackEndTimers>();

    BackEndServices services;
    // A null runner in the options falls back to real processes. StatusChecks, PowerControl and
    // WifiControl all share the one runner, so a test runner sees every command they run.
    services.runner = options.runner ? options.runner : std::make_shared<ProcessCommandRunner>();
    services.tasks = m_tasks.get();
    services.timers = m_timers.get();
    // The parts keep a pointer to the flag, not a copy, so each blocked() call sees a later
    // deviceRestarting.
    services.blockOperations = &blockOperations;
    m_status = new StatusChecks(services, options.interfaces, this);
    m_power = new PowerControl(services, options.sleepPauseMs, this);
    // Made after StatusChecks, whose pointer it takes.
    m_wifi = new WifiControl(services, m_status, this);
    m_updater = new UpdaterRelay(this);

    // Signal-to-signal connections, so users of the back end only connect to RMBackEnd.
    connect(m_status, &StatusChecks::changeInternetState, this, &RMBackEnd::changeInternetState);
    connect(m_status, &StatusChecks::changeBatteryHealth, this, &RMBackEnd::changeBatteryHealth);
    connect(m_status, &StatusChecks::storageInfoChanged, this, &RMBackEnd::storageInfoChanged);
    connect(m_status, &StatusChecks::setCurrentDateTime, this, &RMBackEnd::setCurrentDateTime);
    connect(m_status, &StatusChecks::toggleText, this, &RMBackEnd::toggleText);
    connect(m_power, &PowerControl::enterIdleMode, this, &RMBackEnd::enterIdleMode);
    connect(m_power, &PowerControl::deviceEnteringSleepMode, this, &RMBackEnd::deviceEnteringSleepMode);
    connect(m_wifi, &WifiControl::setOperatingWiFi, this, &RMBackEnd::setOperatingWiFi);
    connect(m_wifi, &WifiControl::setAvailableSSIDs, this, &RMBackEnd::setAvailableSSIDs);
    connect(m_wifi, &WifiControl::wifiEnabled, this, &RMBackEnd::wifiEnabled);
    connect(m_wifi, &WifiControl::checkNetworkActivitySignal, this, &RMBackEnd::checkNetworkActivitySignal);
    connect(m_updater, &UpdaterRelay::newVerDownloadStarted, this, &RMBackEnd::newVerDownloadStarted);
    connect(m_updater, &UpdaterRelay::newVerInstalled, this, &RMBackEnd::newVerInstalled);
    connect(m_updater, &UpdaterRelay::newVersionProgress, this, &RMBackEnd::newVersionProgress);

    // The object (with its parts) moves now; the thread starts once the first calls below
    // are made, so nothing runs on it while this constructor still works on the members.
    backEndThread = new QThread;
    backEndThread->setObjectName(QStringLiteral("RMBackEnd"));
    // moveToThread also moves the four parts, which are children of this; the parentless timers
    // stay on the constructing thread.
    moveToThread(backEndThread);

    // Every timeout reaches its slot queued on the back end's thread.
    const BackEndTimers &t = *m_timers;
    // A timeout is emitted on the timers' thread while this object lives on backEndThread, so each
    // automatic connection queues it.
    connect(t.idleTimer, &QTimer::timeout, this, &RMBackEnd::notifyDeviceIdle);
    connect(t.networkTimer, &QTimer::timeout, this, &RMBackEnd::checkNetworkActivity);
    connect(t.healthTimer, &QTimer::timeout, this, &RMBackEnd::checkDeviceHealth);
    connect(t.clockTimer, &QTimer::timeout, this, &RMBackEnd::checkCurrentDateTime);
    connect(t.ipToggleTimer, &QTimer::timeout, this, &RMBackEnd::ipToggleTimeout);
    connect(t.reconnectTimer, &QTimer::timeout, this, &RMBackEnd::reconnectToAvailableSSID);
    connect(t.ipcWatchDogTimer, &QTimer::timeout, this, &RMBackEnd::onIPCWatchDogTimeout);
    // Queued also when a part emits it on the back end's own thread: the check runs after
    // what is already queued there.
    connect(this, &RMBackEnd::checkNetworkActivitySignal, this, &RMBackEnd::checkNetworkActivity,
        Qt::QueuedConnection);

    // Still on the timers' own thread, so these starts are direct; the idle timer is started by
    // interruptIdle() below.
    BackEndTimers::start(t.networkTimer, BackEndTimers::NETWORK_ACTIVITY_L_INTERVAL);
    BackEndTimers::start(t.healthTimer, BackEndTimers::DEVICE_HEALTH_INTERVAL);
    BackEndTimers::start(t.clockTimer, BackEndTimers::CLOCK_ACTIVITY_L_INTERVAL);
    BackEndTimers::start(t.ipToggleTimer, BackEndTimers::IP_TOGGLE_INTERVAL);
    BackEndTimers::start(t.ipcWatchDogTimer, BackEndTimers::IPC_WATCH_DOG_INTERVAL);

    // These first calls run right here on the constructing thread, one after another, before the
    // back end's thread starts.
    enableWifi(true);
    updateOSVersion();
    checkOSLastUpdate();
    updateFirewallStatus();
    checkWifiDriverVersion();
    checkDeviceHealth();
    interruptIdle();

    // From here on, queued timeouts and calls are handled on backEndThread.
    backEndThread->start(QThread::InheritPriority);
}

RMBackEnd::~RMBackEnd()
{
    qInfo() << "RMBackEnd::~RMBackEnd()";
    // The timers are stopped now but deleted only once the thread has ended: until then a
    // slot running there may still ask one of them to start.
    m_timers->stopAll();
    // A negative option is clamped to no pause at all.
    QThread::msleep(static_cast<unsigned long>(qMax(m_shutdownPauseMs, 0)));
    // One deadline for all the waits below. With the default 15000 ms, the first task wait, the
    // thread's end and the second task wait share those 15 s; they don't each get them.
    const QDeadlineTimer deadline(qMax(m_endWaitMs, 0));
    // Tasks still running at the deadline skip quitThread, and the thread is stopped in
    // leaveRunning instead.
    bool ended = m_tasks->waitForAll(deadline);
    if (ended) {
        // Queued, so the quit comes after everything already queued on the back end's thread.
        quitThread();
        // A slot that ran while the thread was ending may have posted one more task.
        ended = backEndThread->wait(deadline) && m_tasks->waitForAll(deadline);
    }
    // Only when everything ended in time are the thread, the timers and the task count deleted,
    // and the timers only after the thread.
    if (ended) {
        delete backEndThread;
        m_timers.reset();
        m_tasks.reset();
    } else {
        // Past the deadline nothing is deleted that the thread or a task might still use.
        leaveRunning();
    }
    // Cleared in both branches; after leaveRunning the thread deletes itself once it has finished.
    backEndThread = nullptr;
    qInfo() << "RMBackEnd::~RMBackEnd() finished";
}

// Logs how many tasks still run and whether the thread has ended. It then detaches everything a
// late slot or task could touch, so deleting this object frees none of it.
void RMBackEnd::leaveRunning()
{
    qWarning().noquote() << QStringLiteral(
        "RMBackEnd::~RMBackEnd() gave up after %1 ms: %2 device command(s) "
        "and the back end's thread (%3) are left to end on their own")
                                .arg(m_endWaitMs)
                                .arg(m_tasks->running())
                                .arg(backEndThread->isFinished() ? QStringLiteral("ended")
                                                                 : QStringLiteral("still running"));
    // What still runs may use the parts, the timers and the tasks' count: they are kept. The
    // thread ends once the work in hand returns, and is deleted then.
    for (QObject *part : std::initializer_list<QObject *> { m_status, m_power, m_wifi, m_updater })
        part->setParent(nullptr);
    (void)m_timers.release();
    (void)m_tasks.release();
    // Connected before quit(), so the deletion is in place when the finished signal comes.
    connect(backEndThread, &QThread::finished, backEndThread, &QObject::deleteLater);
    backEndThread->quit();
}

// The lambda runs on backEndThread in its turn: WifiControl's timers stop there, then the thread's
// loop quits.
void RMBackEnd::quitThread()
{
    // The timer of the hot reconnection lives on the back end's thread: it is stopped there.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wifi->stopTimers();
            backEndThread->quit();
        },
        Qt::QueuedConnection);
}

void RMBackEnd::notifyDeviceIdle()
{
    m_power->notifyDeviceIdle();
}

void RMBackEnd::interruptIdle()
{
    m_power->interruptIdle();
}

// Each network tick reads the addresses and Wi-Fi state first, then checks the internet.
void RMBackEnd::checkNetworkActivity()
{
    if (blockOperations)
        return;
    checkLocalNetwork();
    checkInternetActivity();
}

void RMBackEnd::checkWFiConnection()
{
    m_wifi->checkWFiConnection();
}

void RMBackEnd::checkWifiDriverVersion()
{
    if (!blockOperations)
        m_status->checkWifiDriverVersion();
}

void RMBackEnd::checkOSLastUpdate()
{
    if (!blockOperations)
        m_status->checkOSLastUpdate();
}

void RMBackEnd::batteryHealth()
{
    if (!blockOperations)
        m_status->batteryHealth();
}

// The two inner calls each check blockOperations again.
void RMBackEnd::checkDeviceHealth()
{
    if (blockOperations)
        return;
    batteryHealth();
    updateDeviceStorage();
}

void RMBackEnd::updateDeviceStorage()
{
    if (!blockOperations)
        m_status->updateDeviceStorage();
}

void RMBackEnd::updateOSVersion()
{
    if (!blockOperations)
        m_status->updateOSVersion();
}

void RMBackEnd::updateFirewallStatus()
{
    if (!blockOperations)
        m_status->updateFirewallStatus();
}

void RMBackEnd::clearAvailableSSID()
{
    m_wifi->clearAvailableSSID();
}

void RMBackEnd::connectSSID(
    const QString &ssid, const QString &pass, int hidden, int setDefault, bool ssidSaved, bool ssidEncrypted)
{
    m_wifi->connectSSID(ssid, pass, hidden, setDefault, ssidSaved, ssidEncrypted);
}

void RMBackEnd::checkPublicIp()
{
    m_status->checkPublicIp();
}

void RMBackEnd::checkLocalIp()
{
    m_status->checkLocalIp();
}

void RMBackEnd::shutdownDevice()
{
    m_power->shutdownDevice();
}

void RMBackEnd::enterSleepMode()
{
    m_power->enterSleepMode();
}

void RMBackEnd::loadSavedSSID()
{
    m_wifi->loadSavedSSID();
}

void RMBackEnd::checkInternetActivity()
{
    m_status->checkInternetActivity();
}

void RMBackEnd::checkAvailableSSIDs()
{
    m_wifi->checkAvailableSSIDs();
}

void RMBackEnd::connectToSSID(
    const QString &ssid, const QString &pass, int hidden, int setDefault, bool ssidSaved, bool ssidEncrypted)
{
    // Only this entry checks blockOperations; connectSSID forwards unchecked.
    if (!blockOperations)
        connectSSID(ssid, pass, hidden, setDefault, ssidSaved, ssidEncrypted);
}

void RMBackEnd::disconnectFromSSID(const QString &panned_ssid)
{
    m_wifi->disconnectFromSSID(panned_ssid);
}

void RMBackEnd::enableWifi(bool enable)
{
    m_wifi->enableWifi(enable);
}

void RMBackEnd::sendIPCMessage(const QString &msg)
{
    if (!blockOperations)
        m_updater->sendIPCMessage(msg);
}

void RMBackEnd::checkCurrentDateTime()
{
    if (!blockOperations)
        m_status->checkCurrentDateTime();
}

void RMBackEnd::checkLocalNetwork()
{
    checkPublicIp();
    checkLocalIp();
    checkWFiConnection();
    // exchange reads and sets the flag in one step, so however many back ends run, just one call
    // sees false and runs ipToggleTimeout at once.
    if (!initIp.exchange(true))
        ipToggleTimeout();
}

void RMBackEnd::ipToggleTimeout()
{
    // The toggle text depends on the SSID that WifiControl currently reports as operating.
    if (!blockOperations)
        m_status->ipToggleTimeout(m_wifi->operatingSSID());
}

void RMBackEnd::switchActivityCheckInterval(bool busy, ActivitySwitcher switcher)
{
    if (blockOperations)
        return;
    // A switcher of neither kind changes no flag but still re-evaluates the interval.
    if (switcher == Adapter)
        adapterBusy = busy;
    else if (switcher == Transaction)
        transactionBusy = busy;
    // Fast polling while either flag is set or the internet is down. Example: both flags clear and
    // the internet active give 60000 ms; a later report of a busy adapter gives 3000 ms.
    const bool fast = adapterBusy || transactionBusy || !m_status->internetActive();
    const int wanted
        = fast ? BackEndTimers::NETWORK_ACTIVITY_L_INTERVAL : BackEndTimers::NETWORK_ACTIVITY_H_INTERVAL;
    // An unchanged interval leaves the timer alone, so repeated reports don't keep restarting its
    // count.
    if (wanted == networkInterval)
        return;
    networkInterval = wanted;
    // Starting again also resets the pending tick. networkInterval holds the last interval asked
    // for, which takes effect once the timers' thread handles the queued start.
    BackEndTimers::start(m_timers->networkTimer, wanted);
}

void RMBackEnd::holdThread(int ms)
{
    m_power->holdThread(ms);
}

void RMBackEnd::onIPCWatchDogTimeout()
{
    // Each watchdog tick reads the updater's message first, then its progress.
    if (blockOperations)
        return;
    processIPCMessage();
    processIPCProgress();
}

void RMBackEnd::rebootDevice()
{
    m_power->rebootDevice();
}

void RMBackEnd::turnOffDevice()
{
    m_power->turnOffDevice();
}

void RMBackEnd::forgetSSID(const QString &ssid)
{
    m_wifi->forgetSSID(ssid);
}

void RMBackEnd::reconnectToAvailableSSID()
{
    m_wifi->reconnectToAvailableSSID();
}

void RMBackEnd::hotReconnectToAvailableSSID()
{
    m_wifi->hotReconnectToAvailableSSID();
}

void RMBackEnd::deviceRestarting(const QString &message)
{
    // The message is ignored; raising the flag turns every guarded slot here, and each part's
    // blocked() check, into a no-op.
    Q_UNUSED(message)
    blockOperations = true;
}

void RMBackEnd::setTimeZoneName(const QString &time_zone_name)
{
    if (!blockOperations)
        m_status->setTimeZoneName(time_zone_name);
}

void RMBackEnd::finishPendingTransactionsThenSleep(bool status)
{
    m_power->finishPendingTransactionsThenSleep(status);
}

void RMBackEnd::pendingOrdersFinished(bool finished)
{
    // PowerControl suspends once both this report and the server calls' report say finished while
    // a sleep request is pending.
    m_power->pendingOrdersFinished(finished);
}

void RMBackEnd::pendingApiCallsFinished(bool finished)
{
    m_power->pendingApiCallsFinished(finished);
}

void RMBackEnd::processIPCMessage()
{
    m_updater->processIPCMessage();
}

void RMBackEnd::processIPCProgress()
{
    m_updater->processIPCProgress();
}
