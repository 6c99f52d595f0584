#include "backendfixture.h"
#include "backendtimers.h"
#include "devicecommandrunner.h"
#include "logcapture.h"
#include "partsfixture.h"
#include "rmbackend.h"
#include "storeaccess.h"
#include "tempappdir.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

// The back end's thread, timers, first calls and destruction.
class TestBackEndLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void livesOnItsOwnThread();
    void constructorStartsFiveTimersAndMakesTheFirstCalls();
    void destructorWaitsForASlowCommandAndJoinsTheThread();
    void destructorPausesOneSecond();
    void destructorGivesUpOnAThreadThatDoesNotEnd();
    void processRunnerStartsOnlyDeviceTools();

private:
    std::unique_ptr<BackEndFixture> m_fixture;
};

void TestBackEndLifecycle::cleanup()
{
    if (!m_fixture)
        return;
    m_fixture->stop();
    QCOMPARE(m_fixture->programsOutsideBin(), QStringList());
    m_fixture.reset();
}

void TestBackEndLifecycle::livesOnItsOwnThread()
{
    m_fixture = std::make_unique<BackEndFixture>();
    m_fixture->runner().answer(QStringLiteral("getBatteryHealth.sh"), QStringLiteral("55 Charging"));
    RMBackEnd *backEnd = m_fixture->start();
    QThread *thread = backEnd->thread();
    QVERIFY(thread != QThread::currentThread());
    QVERIFY(thread->isRunning());
    // A signal emitted on the back end's thread reaches a GUI-thread receiver queued.
    QThread *receivedOn = nullptr;
    connect(backEnd, &RMBackEnd::changeBatteryHealth, this,
        [&receivedOn] { receivedOn = QThread::currentThread(); });
    QTRY_COMPARE(receivedOn, QThread::currentThread());

    // A slot invoked by name from the GUI thread runs on the back end's thread (the reboot
    // command runs right in the slot).
    std::atomic<QThread *> ranOn { nullptr };
    m_fixture->runner().answer(QStringLiteral("reboot"), [&ranOn](const CannedRunner::Call &) {
        ranOn = QThread::currentThread();
        return CommandOutput();
    });
    QVERIFY(QMetaObject::invokeMethod(backEnd, "rebootDevice", Qt::QueuedConnection));
    m_fixture->drain();
    QCOMPARE(ranOn.load(), thread);
}

void TestBackEndLifecycle::constructorStartsFiveTimersAndMakesTheFirstCalls()
{
    m_fixture = std::make_unique<BackEndFixture>();
    RMBackEnd *backEnd = m_fixture->start();
    const BackEndTimers &timers = backEnd->timers();

    struct Expected
    {
        const QTimer *timer;
        int interval;
        bool active;
    };
    const Expected expected[] = {
        { timers.idleTimer, 900000, true }, // started by the first interruptIdle
        { timers.networkTimer, 3000, true },
        { timers.healthTimer, 5000, true },
        { timers.clockTimer, 2000, true },
        { timers.ipToggleTimer, 10000, true },
        { timers.reconnectTimer, 12000, false },
        { timers.ipcWatchDogTimer, 1000, true },
    };
    for (const Expected &timer : expected) {
        QCOMPARE(timer.timer->thread(), QThread::currentThread());
        QVERIFY(!timer.timer->isSingleShot());
        QCOMPARE(timer.timer->interval(), timer.interval);
        if (timer.timer != timers.reconnectTimer) // the first link check may start it
            QCOMPARE(timer.timer->isActive(), timer.active);
    }

    // The first calls: Wi-Fi switched on, driver version, battery (and, through the Wi-Fi
    // switch, a network check).
    QTRY_VERIFY(m_fixture->runner().count(QStringLiteral("rfkill")) >= 1);
    QCOMPARE(m_fixture->runner().calls(QStringLiteral("rfkill")).first().arguments,
        QStringList({ QStringLiteral("unblock"), QStringLiteral("wifi") }));
    QTRY_VERIFY(m_fixture->runner().count(QStringLiteral("lshw")) >= 1);
    QTRY_VERIFY(m_fixture->runner().count(QStringLiteral("getBatteryHealth.sh")) >= 1);
    QTRY_VERIFY(m_fixture->runner().count(QStringLiteral("iwconfig")) >= 1);
    QCOMPARE(statistic(DEVICE_STATUS), QStringLiteral("Active"));
}

void TestBackEndLifecycle::destructorWaitsForASlowCommandAndJoinsTheThread()
{
    m_fixture = std::make_unique<BackEndFixture>();
    std::atomic<bool> started { false };
    std::atomic<bool> ended { false };
    m_fixture->runner().answer(QStringLiteral("getBatteryHealth.sh"), [&](const CannedRunner::Call &) {
        started = true;
        QThread::msleep(1500); // the slow device script
        ended = true;
        return CommandOutput { QStringLiteral("80 Charging"), QString() };
    });
    RMBackEnd *backEnd = m_fixture->start();
    QTRY_VERIFY(started);
    QPointer<QThread> thread(backEnd->thread());

    m_fixture->stop();
    QVERIFY(ended);
    QVERIFY(thread.isNull());
}

void TestBackEndLifecycle::destructorPausesOneSecond()
{
    m_fixture = std::make_unique<BackEndFixture>();
    BackEndFixture::Options options;
    options.shutdownPauseMs = 1000;
    m_fixture->start(options);
    QElapsedTimer clock;
    clock.start();
    m_fixture->stop();
    QVERIFY(clock.elapsed() >= 1000);
}

// Work on the back end's thread that does not end within the bound: the destructor returns
// anyway and says so; the thread is left to end on its own and goes once the work returns.
void TestBackEndLifecycle::destructorGivesUpOnAThreadThatDoesNotEnd()
{
    m_fixture = std::make_unique<BackEndFixture>();
    BackEndFixture::Options options;
    options.endWaitMs = 300;
    RMBackEnd *backEnd = m_fixture->start(options);
    m_fixture->drain();
    QPointer<QThread> thread(backEnd->thread());
    auto gate = std::make_shared<QSemaphore>();
    auto entered = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        backEnd,
        [gate, entered] {
            entered->release();
            gate->tryAcquire(1, 60000);
        },
        Qt::QueuedConnection);
    QVERIFY(entered->tryAcquire(1, 10000));

    LogCapture log;
    m_fixture->stop();
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("RMBackEnd::~RMBackEnd() gave up after 300 ms:")), 1);
    QVERIFY(log.messages().contains(QStringLiteral("RMBackEnd::~RMBackEnd() finished")));
    QVERIFY(!thread.isNull() && thread->isRunning());

    gate->release();
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
}

void TestBackEndLifecycle::processRunnerStartsOnlyDeviceTools()
{
    TempAppDir dir;
    QVERIFY(dir.installTool(QStringLiteral("echo-tool"), "#!/bin/sh\necho \"$@\"\n"));
    ProcessCommandRunner runner;
    QCOMPARE(
        runner.run(DeviceCommands::tool(QStringLiteral("echo-tool")), { QStringLiteral("hello") }, 5000).out,
        QStringLiteral("hello\n"));
    // Whatever it is asked, a host build starts nothing outside the device tools folder.
    LogCapture log;
    for (const QString &program : { QStringLiteral("/bin/echo"), QStringLiteral("echo"),
             dir.deviceRoot() + QStringLiteral("/bin/../../../bin/echo") }) {
        const CommandOutput result = runner.run(program, { QStringLiteral("hello") }, 5000);
        QCOMPARE(result.out, QString());
        QCOMPARE(result.err, QString());
        QCOMPARE(result.error(),
            QStringLiteral("not started: %1 is outside the device tools folder").arg(program));
    }
    QCOMPARE(
        log.count(QtWarningMsg, QStringLiteral("device command refused outside the device tools folder:")),
        3);

    // A tool the device root lacks, or one that cannot be run: the failure says why.
    QVERIFY(dir.installTool(QStringLiteral("not-runnable"), "#!/bin/sh\necho ran\n"));
    const QString notRunnable = DeviceCommands::tool(QStringLiteral("not-runnable"));
    QVERIFY(QFile::setPermissions(notRunnable, QFile::ReadOwner | QFile::WriteOwner));
    const QString missing = DeviceCommands::tool(QStringLiteral("reboot"));
    const struct
    {
        QString program;
        QString reason;
    } failures[] = { { missing, qt_error_string(ENOENT) }, { notRunnable, qt_error_string(EACCES) } };
    for (const auto &failure : failures) {
        const CommandOutput result = runner.run(failure.program, {}, 5000);
        QCOMPARE(result.error(), QStringLiteral("cannot start %1: %2").arg(failure.program, failure.reason));
        QCOMPARE(result.out, QString());
    }
    // A program that ran and failed: its own error output.
    QVERIFY(dir.installTool(QStringLiteral("failing-tool"), "#!/bin/sh\necho 'no power here' >&2\nexit 1\n"));
    const CommandOutput ran = runner.run(DeviceCommands::tool(QStringLiteral("failing-tool")), {}, 5000);
    QCOMPARE(ran.failure, QString());
    QCOMPARE(ran.error(), QStringLiteral("no power here\n"));
}

QTEST_GUILESS_MAIN(TestBackEndLifecycle)
#include "tst_backend_lifecycle.moc"
