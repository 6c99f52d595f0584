/*
 * Tests PowerControl on its own through PartsFixture, and the running RMBackEnd through
 * BackEndFixture: the sleep handshake and sequence, the reboot and power-off commands, the idle
 * timer, and holdThread. PartsFixture's runner records each command with its arguments and timeout
 * and can return set output or errors. Calls to RMBackEnd go through queued invokeMethod on its
 * own thread, and fixture.drain() is called before checks that rely on those calls having run.
 * LogCapture collects log lines while it is alive, so creating it after start-up leaves start-up
 * lines out.
 */
#include "backendfixture.h"
#include "backendtimers.h"
#include "logcapture.h"
#include "partsfixture.h"
#include "powercontrol.h"
#include "rmbackend.h"
#include "storeaccess.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <atomic>

// Idle timer, sleep handshake and suspend, holding the thread, reboot and power-off.
class TestBackEndPower : public QObject
{
    Q_OBJECT

private slots:
    void sleepHandshake_data();
    void sleepHandshake();
    void sleepSequenceLogsAndCommandsInOrder();
    void sleepScreenIsAnnouncedBeforeThePause();
    void powerCommands();
    void idleTimerRestartsAndExpires();
    void afterDeviceRestartingIdleGoesOnExpiring();
    void holdThreadBlocksTheBackEndThread();
};

// Each row is a space-separated list of steps and the number of sleeps expected. Sleep starts when
// a finished report arrives after a request and neither orders nor server calls are still reported
// unfinished. A started sleep uses up the request, and activity or withdrawal cancels it.
void TestBackEndPower::sleepHandshake_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("sleeps");
    // Splits one row's text into steps on single spaces.
    const auto steps = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    QTest::newRow("the request alone does not start the sleep") << steps("request") << 0;
    QTest::newRow("a report after the request does") << steps("request apis:1") << 1;
    QTest::newRow("orders pending, then finished") << steps("request orders:0 orders:1") << 1;
    QTest::newRow("orders finished, server calls pending") << steps("request apis:0 orders:1") << 0;
    QTest::newRow("activity calls the request off") << steps("request idle apis:1") << 0;
    QTest::newRow("request withdrawn") << steps("request cancel orders:1") << 0;
    QTest::newRow("reports after the sequence start no second one")
        << steps("request apis:1 apis:1 orders:1") << 1;
    QTest::newRow("a new request sleeps again") << steps("request apis:1 request orders:1") << 2;
    QTest::newRow("refused after deviceRestarting") << steps("restarting request apis:1") << 0;
}

// The PowerControl is given parts.parent() as its QObject parent, so it is deleted with it. Each
// sleep is checked three ways: the announcement signal, one systemctl run and one rmmod run.
void TestBackEndPower::sleepHandshake()
{
    QFETCH(QStringList, steps);
    QFETCH(int, sleeps);
    PartsFixture parts;
    auto *power = new PowerControl(parts.services(), 0, parts.parent());
    QSignalSpy announced(power, &PowerControl::deviceEnteringSleepMode);
    LogCapture log;
    for (const QString &step : steps) {
        // The text after ':' is the reported flag: "1" means finished and anything else means
        // pending.
        const QString value = step.section(QLatin1Char(':'), 1);
        if (step == QLatin1String("request"))
            power->finishPendingTransactionsThenSleep(true);
        else if (step == QLatin1String("cancel"))
            power->finishPendingTransactionsThenSleep(false);
        else if (step == QLatin1String("idle"))
            power->interruptIdle();
        else if (step == QLatin1String("restarting"))
            parts.blockOperations = true;
        else if (step.startsWith(QLatin1String("orders:")))
            power->pendingOrdersFinished(value == QLatin1String("1"));
        else if (step.startsWith(QLatin1String("apis:")))
            power->pendingApiCallsFinished(value == QLatin1String("1"));
        else
            QFAIL(qPrintable(step));
    }
    QCOMPARE(announced.count(), sleeps);
    QCOMPARE(parts.runner().count(QStringLiteral("systemctl")), sleeps);
    QCOMPARE(parts.runner().count(QStringLiteral("rmmod")), sleeps);
    if (steps.contains(QStringLiteral("restarting")))
        QCOMPARE(
            log.count(QtDebugMsg, QStringLiteral("blockOperations is true, can not proceed with sleep")), 1);
}

namespace {

// The captured lines that start with one of the prefixes, in order.
QStringList linesStartingWith(const LogCapture &log, const QStringList &prefixes)
{
    // Each message is added at most once, even if it matches several prefixes, and log order is
    // kept.
    QStringList lines;
    for (const QString &message : log.messages()) {
        for (const QString &prefix : prefixes) {
            if (message.startsWith(prefix)) {
                lines << message;
                break;
            }
        }
    }
    return lines;
}

} // namespace

// Runs the full sleep sequence with real commands. rmmod returns both output and an error, and
// systemctl returns output only.
void TestBackEndPower::sleepSequenceLogsAndCommandsInOrder()
{
    BackEndFixture fixture;
    fixture.device().answer(
        QStringLiteral("rmmod"), "unloaded\n", "rmmod: ERROR: Module brcmfmac is not currently loaded\n");
    fixture.device().answer(QStringLiteral("systemctl"), "resumed\n");
    BackEndFixture::Options options;
    options.realCommands = true;
    RMBackEnd *backEnd = fixture.start(options);
    // Start-up is drained before the log capture begins, so its lines cannot mix into the expected
    // sequence.
    fixture.drain();
    QSignalSpy announced(backEnd, &RMBackEnd::deviceEnteringSleepMode);
    // The status is set to InActive first so the wake-up can be seen switching it back to Active.
    epaper_stats->setValue(STATISTICS_KEYS_TO_STR.value(DEVICE_STATUS), QStringLiteral("InActive"));
    LogCapture log;

    QVERIFY(QMetaObject::invokeMethod(
        backEnd, "finishPendingTransactionsThenSleep", Qt::QueuedConnection, Q_ARG(bool, true)));
    QVERIFY(QMetaObject::invokeMethod(
        backEnd, "pendingApiCallsFinished", Qt::QueuedConnection, Q_ARG(bool, true)));
    // Arrives while the sequence runs: applied after it, no second sequence.
    QVERIFY(
        QMetaObject::invokeMethod(backEnd, "pendingOrdersFinished", Qt::QueuedConnection, Q_ARG(bool, true)));
    fixture.drain();

    const QStringList expected {
        QStringLiteral("finishPendingTransactionsThenSleep=true"),
        QStringLiteral("RMBackEnd::pendingApiCallsFinished, orders finished=true, apis finished=true, "
                       "prepare for sleep=true"),
        QStringLiteral("Pending transactions finished, entering sleep mode"),
        QStringLiteral("RMBackEnd:entering sleep mode after 3000ms"),
        QStringLiteral("RMBackEnd::rmmod output: unloaded\n"),
        QStringLiteral("RMBackEnd::rmmod error: rmmod: ERROR: Module brcmfmac is not currently loaded\n"),
        QStringLiteral("RMBackEnd:entering sleep mode"),
        QStringLiteral("RMBackEnd::sleep output: resumed\n"),
        QStringLiteral("RMBackEnd::sleep failed with error: "),
        QStringLiteral("RMBackEnd::pendingOrdersFinished, orders finished=true, apis finished=true, prepare "
                       "for sleep=false"),
    };
    // Filtering by prefix drops unrelated log lines but keeps the order, so the check proves rmmod
    // runs before the suspend and the late report is handled after the sequence.
    QCOMPARE(linesStartingWith(log,
                 { QStringLiteral("finishPending"), QStringLiteral("RMBackEnd::pending"),
                     QStringLiteral("Pending transactions"), QStringLiteral("RMBackEnd:entering"),
                     QStringLiteral("RMBackEnd::rmmod"), QStringLiteral("RMBackEnd::sleep") }),
        expected);
    QCOMPARE(fixture.device().calls(QStringLiteral("rmmod")), QStringList({ QStringLiteral("brcmfmac") }));
    QCOMPARE(fixture.device().calls(QStringLiteral("systemctl")), QStringList({ QStringLiteral("suspend") }));
    // rmmod is given 5000 ms and the suspend call 3000 ms.
    QCOMPARE(fixture.runner().calls(QStringLiteral("rmmod")).value(0).timeoutMs, 5000);
    QCOMPARE(fixture.runner().calls(QStringLiteral("systemctl")).value(0).timeoutMs, 3000);
    QTRY_COMPARE(announced.count(), 1);
    // The wake-up counts as activity.
    QCOMPARE(statistic(DEVICE_STATUS), QStringLiteral("Active"));
    QCOMPARE(fixture.programsOutsideBin(), QStringList());
}

// The announcement must come first, and the driver is unloaded and the device suspended only after
// the configured pause.
void TestBackEndPower::sleepScreenIsAnnouncedBeforeThePause()
{
    BackEndFixture fixture;
    BackEndFixture::Options options;
    options.sleepPauseMs = 3000;
    RMBackEnd *backEnd = fixture.start(options);
    QSignalSpy announced(backEnd, &RMBackEnd::deviceEnteringSleepMode);
    QVERIFY(QMetaObject::invokeMethod(
        backEnd, "finishPendingTransactionsThenSleep", Qt::QueuedConnection, Q_ARG(bool, true)));
    QVERIFY(
        QMetaObject::invokeMethod(backEnd, "pendingOrdersFinished", Qt::QueuedConnection, Q_ARG(bool, true)));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(announced.wait(10000));
    // Announced first; the driver goes only after the pause.
    QCOMPARE(fixture.runner().count(QStringLiteral("rmmod")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.runner().count(QStringLiteral("systemctl")), 1, 10000);
    // 2900 rather than 3000 leaves slack for timer precision against the 3000 ms pause.
    QVERIFY(clock.elapsed() >= 2900);
}

// Only shutdownDevice is refused while blocked. reboot runs with no arguments, turnOffDevice runs
// "shutdown now", and shutdownDevice runs "shutdown -h 0", each with a 3000 ms timeout. The two
// shutdown paths log their failure at different levels.
void TestBackEndPower::powerCommands()
{
    PartsFixture parts;
    auto *power = new PowerControl(parts.services(), 0, parts.parent());
    parts.runner().answer(QStringLiteral("reboot"), QString(), QStringLiteral("reboot: not permitted"));
    parts.runner().answer(QStringLiteral("shutdown"), QString(), QStringLiteral("shutdown: not permitted"));
    LogCapture log;

    parts.blockOperations = true;
    power->shutdownDevice(); // the one power slot that is blocked
    power->rebootDevice();
    power->turnOffDevice();
    parts.blockOperations = false;
    power->shutdownDevice();

    const QList<CannedRunner::Call> calls = parts.runner().calls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).name, QStringLiteral("reboot"));
    QCOMPARE(calls.at(0).arguments, QStringList());
    QCOMPARE(calls.at(1).name, QStringLiteral("shutdown"));
    QCOMPARE(calls.at(1).arguments, QStringList({ QStringLiteral("now") }));
    QCOMPARE(calls.at(2).arguments, QStringList({ QStringLiteral("-h"), QStringLiteral("0") }));
    for (const CannedRunner::Call &call : calls)
        QCOMPARE(call.timeoutMs, 3000);
    QCOMPARE(log.count(
                 QtCriticalMsg, QStringLiteral("RMBackEnd::reboot failed with error: reboot: not permitted")),
        1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("RMBackEnd::shutdown failed with error: shutdown")), 1);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("RMBackEnd::shutdown failed with error: shutdown")), 1);
    QCOMPARE(parts.runner().programsOutside(parts.env().app().deviceRoot() + QStringLiteral("/bin")),
        QStringList());

    // A command that did not run at all: the line says why, not an empty error.
    parts.runner().answer(QStringLiteral("reboot"), [](const CannedRunner::Call &call) {
        CommandOutput output;
        output.failure = QStringLiteral("cannot start %1: No such file or directory").arg(call.program);
        return output;
    });
    power->rebootDevice();
    QCOMPARE(
        log.count(QtCriticalMsg,
            QStringLiteral("RMBackEnd::reboot failed with error: cannot start %1/bin/reboot: No such file")
                .arg(parts.env().app().deviceRoot())),
        1);
}

// The idle timer is active after start with a 900000 ms (15 minute) interval. interruptIdle
// restarts it at the same interval and marks the device Active.
void TestBackEndPower::idleTimerRestartsAndExpires()
{
    BackEndFixture fixture;
    RMBackEnd *backEnd = fixture.start();
    QTimer *idle = backEnd->timers().idleTimer;
    QVERIFY(idle->isActive());
    QCOMPARE(idle->interval(), 900000);

    idle->stop();
    epaper_stats->setValue(STATISTICS_KEYS_TO_STR.value(DEVICE_STATUS), QStringLiteral("InActive"));
    QVERIFY(QMetaObject::invokeMethod(backEnd, "interruptIdle", Qt::QueuedConnection));
    fixture.drain();
    QTRY_VERIFY(idle->isActive());
    QCOMPARE(idle->interval(), 900000);
    QCOMPARE(statistic(DEVICE_STATUS), QStringLiteral("Active"));

    // Each expiry of the repeating timer reports the device idle.
    QSignalSpy idleSpy(backEnd, &RMBackEnd::enterIdleMode);
    LogCapture log;
    // Invoking the timeout signal directly stands in for two expiries without waiting the full
    // interval.
    QVERIFY(QMetaObject::invokeMethod(idle, "timeout"));
    QVERIFY(QMetaObject::invokeMethod(idle, "timeout"));
    fixture.drain();
    QTRY_COMPARE(idleSpy.count(), 2);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Notify device idle")), 2);
}

// After deviceRestarting, interruptIdle no longer restarts the timer, but a timeout still reports
// idle.
void TestBackEndPower::afterDeviceRestartingIdleGoesOnExpiring()
{
    BackEndFixture fixture;
    RMBackEnd *backEnd = fixture.start();
    QTimer *idle = backEnd->timers().idleTimer;
    QVERIFY(QMetaObject::invokeMethod(backEnd, "deviceRestarting", Qt::QueuedConnection,
        Q_ARG(QString, QStringLiteral("is restarting..."))));
    fixture.drain();
    idle->stop();
    QVERIFY(QMetaObject::invokeMethod(backEnd, "interruptIdle", Qt::QueuedConnection));
    fixture.drain();
    // Delivers any queued start meant for the timer, so the not-active check cannot pass only
    // because the start had not arrived yet.
    QCoreApplication::sendPostedEvents(idle);
    QVERIFY(!idle->isActive());

    QSignalSpy idleSpy(backEnd, &RMBackEnd::enterIdleMode);
    QVERIFY(QMetaObject::invokeMethod(idle, "timeout"));
    fixture.drain();
    QTRY_COMPARE(idleSpy.count(), 1);
}

// drain waits for the queued holdThread call, so the time measured here covers the whole 2500 ms
// hold.
void TestBackEndPower::holdThreadBlocksTheBackEndThread()
{
    BackEndFixture fixture;
    RMBackEnd *backEnd = fixture.start();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QMetaObject::invokeMethod(backEnd, "holdThread", Qt::QueuedConnection, Q_ARG(int, 2500)));
    fixture.drain();
    QVERIFY(clock.elapsed() >= 2500);

    // A negative time holds nothing (and must not hold the thread for ever).
    std::atomic<bool> ranAfter { false };
    QVERIFY(QMetaObject::invokeMethod(backEnd, "holdThread", Qt::QueuedConnection, Q_ARG(int, -1)));
    QVERIFY(QMetaObject::invokeMethod(backEnd, "holdThread", Qt::QueuedConnection, Q_ARG(int, 0)));
    QMetaObject::invokeMethod(
        backEnd, [&ranAfter] { ranAfter = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(ranAfter, 10000);
}

QTEST_GUILESS_MAIN(TestBackEndPower)
#include "tst_backend_power.moc"
