// The waits after failed logins and PINs: how they grow and end, per name and over restarts, and
// how they meet the disk and the clocks: a time of day set back or forward, a full or read-only
// data folder over restarts of the program and of the device, a write cut short, and the device's
// own clock.
#include "failurerecord.h"
#include "fakeloginclock.h"
#include "frozendisk.h"
#include "loginclock.h"
#include "logingate.h"
#include "loginthrottle.h"
#include "loopdisk.h"
#include "orderstestenv.h"
#include "platformpaths.h"
#include "screenlock.h"
#include "session.h"
#include "sessionfiles.h"
#include "smalldisk.h"

#include <QtTest>

#include <atomic>
#include <thread>

#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace SessionFiles;

namespace {

const QString kLockPage = QStringLiteral("lockPage");
// How long a restart of the device takes; its clock shows this much when the program starts.
constexpr qint64 kDeviceRestartMs = 60000;
constexpr qint64 kHourMs = 3600000;

qint64 clockMs(clockid_t clock)
{
    timespec now {};
    ::clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A thread joined when it goes out of scope.
class JoinedThread
{
public:
    template<typename F>
    explicit JoinedThread(F &&work)
        : m_thread(std::forward<F>(work))
    {
    }
    ~JoinedThread() { m_thread.join(); }
    JoinedThread(const JoinedThread &) = delete;
    JoinedThread &operator=(const JoinedThread &) = delete;

private:
    std::thread m_thread;
};

} // namespace

// The copy of a throttle's record in the runtime folder.
static QString runtimeCopy(const QString &file)
{
    return PlatformPaths::runtimeDir() + QFileInfo(file).fileName();
}

class TestLoginThrottle : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void throttleWaitsAndDoubles();
    void throttleKeepsNamesApartAndSurvivesARestart();
    void throttleWaitIsNeverLongerThanEarned();
    void throttleWaitHoldsWhenTheClockIsSetForward_data();
    void throttleWaitHoldsWhenTheClockIsSetForward();
    void throttleWaitEndsOnTimeWhenTheClockIsSetBack_data();
    void throttleWaitEndsOnTimeWhenTheClockIsSetBack();
    void lockPageWaitGrowsToAnHour_data();
    void lockPageWaitGrowsToAnHour();
    void waitLastsWhatWasEarned_data();
    void waitLastsWhatWasEarned();
    void waitHoldsOverRestartsOnABrokenDisk_data();
    void waitHoldsOverRestartsOnABrokenDisk();
    void attackWithRestartsInTheFirstHour_data();
    void attackWithRestartsInTheFirstHour();
    void recordCutShortKeepsTheOlderCount();
    void frozenDiskHoldsNobodyUp();
    void recordOfTheWrongSizeIsMadeAgain_data();
    void recordOfTheWrongSizeIsMadeAgain();
    void unknownCountWaitNeverComesBackWhole();
    void waitNeverComesBackAfterADeviceRestart_data();
    void waitNeverComesBackAfterADeviceRestart();
    void systemClockIsTheBootClockInMilliseconds();
    void systemClockCountsTimeAsleep();

private:
    QString file() const { return m_data + QStringLiteral("unlockFailures.rec"); }
    QString copy() const { return runtimeCopy(file()); }
    std::unique_ptr<LoginThrottle> lockPageThrottle(const FakeLoginClock &clock) const
    {
        return std::make_unique<LoginThrottle>(file(), copy(), &clock, LoginThrottle::kLockPage);
    }

    // A new start of the device, the program bootMs after it: the runtime folder is empty.
    void restartDevice(FakeLoginClock &clock, qint64 bootMs) const
    {
        clock.restartDevice(bootMs);
        QFile::remove(copy());
    }
    // Mounts a small disk of its own, its image in images, over the data folder, for a test that
    // freezes it. Returns why no such disk can be had here (the test skips with it), else empty;
    // a disk that cannot be made or mounted fails the test.
    QString mountFreezableData(const QTemporaryDir &images, LoopDisk &disk)
    {
        const QString reason = FrozenDisk::unavailableReason();
        if (!reason.isEmpty())
            return reason;
        const QString image = images.filePath(QStringLiteral("data.img"));
        QString error;
        if (!LoopDisk::format(image, 16, &error))
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        else if (!disk.mount(image, m_data))
            QTest::qFail(qPrintable(disk.error()), __FILE__, __LINE__);
        return QString();
    }

    // Puts a small file system over the data folder and leaves it full or read-only.
    void breakData(SmallDisk &disk, const QString &fault)
    {
        QVERIFY2(disk.mountOver(m_data, 256), qPrintable(disk.error()));
        QVERIFY2(
            fault == QLatin1String("full") ? disk.fill() : disk.makeReadOnly(), qPrintable(disk.error()));
    }

    std::unique_ptr<OrdersTestEnv> m_env;
    QString m_data;
};

void TestLoginThrottle::init()
{
    m_env = std::make_unique<OrdersTestEnv>();
    m_data = m_env->dataDir();
    QVERIFY(writeUsers(m_data,
        { user(QStringLiteral("alice"), QStringLiteral("U1"), QStringLiteral("APP_USER"),
            QStringLiteral("NUR"), QStringLiteral("1234"), passwordHash(QStringLiteral("Secret#1"))) }));
}

void TestLoginThrottle::cleanup()
{
    m_env.reset();
}

void TestLoginThrottle::throttleWaitsAndDoubles()
{
    FakeLoginClock clock(1000000);
    const QString file = m_data + QStringLiteral("loginFailures.rec");
    LoginThrottle throttle(file, runtimeCopy(file), &clock);
    const QString name = QStringLiteral("alice");
    for (int i = 0; i < 4; ++i) {
        throttle.recordFailure(name);
        QCOMPARE(throttle.remainingWaitMs(name), qint64(0));
    }
    throttle.recordFailure(name);
    QCOMPARE(throttle.remainingWaitMs(name), qint64(60000));
    clock.pass(59999);
    QCOMPARE(throttle.remainingWaitMs(name), qint64(1));
    clock.pass(1);
    QCOMPARE(throttle.remainingWaitMs(name), qint64(0));
    throttle.recordFailure(name);
    QCOMPARE(throttle.remainingWaitMs(name), qint64(120000));
    clock.pass(120000);
    throttle.recordFailure(name);
    QCOMPARE(throttle.remainingWaitMs(name), qint64(240000));
    QCOMPARE(LoginThrottle::refusalMessage(240000),
        QStringLiteral("Too many failed logins for this user. Please try again in 240 seconds."));
    throttle.recordSuccess(name);
    QCOMPARE(throttle.remainingWaitMs(name), qint64(0));
    throttle.recordFailure(name);
    QCOMPARE(throttle.remainingWaitMs(name), qint64(0));
}

void TestLoginThrottle::throttleKeepsNamesApartAndSurvivesARestart()
{
    const QString file = m_data + QStringLiteral("loginFailures.rec");
    FakeLoginClock clock(5000);
    {
        LoginThrottle throttle(file, runtimeCopy(file), &clock);
        for (int i = 0; i < 5; ++i)
            throttle.recordFailure(QStringLiteral("alice"));
        throttle.recordFailure(QStringLiteral("bob"));
    }
    QVERIFY(QFile::exists(file));
    // The file is encrypted: no user name is readable in it.
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("alice"));
    LoginThrottle again(file, runtimeCopy(file), &clock);
    QCOMPARE(again.remainingWaitMs(QStringLiteral("alice")), qint64(60000));
    QCOMPARE(again.remainingWaitMs(QStringLiteral("bob")), qint64(0));
    again.recordSuccess(QStringLiteral("alice"));
    again.recordSuccess(QStringLiteral("bob"));
    // The successes cleared the counts over a restart too: four failures start no wait.
    LoginThrottle third(file, runtimeCopy(file), &clock);
    for (int i = 0; i < 4; ++i)
        third.recordFailure(QStringLiteral("alice"));
    QCOMPARE(
        LoginThrottle(file, runtimeCopy(file), &clock).remainingWaitMs(QStringLiteral("alice")), qint64(0));
}

// The device's clock may be set back after failures were recorded with a clock far ahead (for
// example a tablet that started with a wrong date and then took the network time): the user then
// waits at most what the failures earned, not until the wrong date comes round again.
void TestLoginThrottle::throttleWaitIsNeverLongerThanEarned()
{
    const qint64 fourYearsMs = qint64(4) * 365 * 24 * 3600 * 1000;
    FakeLoginClock clock(qint64(1900000000) * 1000);
    const QString file = m_data + QStringLiteral("loginFailures.rec");
    LoginThrottle throttle(file, runtimeCopy(file), &clock);
    const QString name = QStringLiteral("alice");
    for (int i = 0; i < 6; ++i)
        throttle.recordFailure(name);
    QCOMPARE(throttle.remainingWaitMs(name), qint64(120000));
    clock.wall -= fourYearsMs;
    QCOMPARE(throttle.remainingWaitMs(name), qint64(120000));
    clock.wall += 1;
    QCOMPARE(throttle.remainingWaitMs(name), qint64(120000));
    // A wrong clock still counts the failures: the next one doubles the wait from now.
    throttle.recordFailure(name);
    QCOMPARE(throttle.remainingWaitMs(name), qint64(240000));
    clock.pass(240000);
    QCOMPARE(throttle.remainingWaitMs(name), qint64(0));
}

// Makes the throttle again as a new start does: of the program, or of the device, whose time since
// the start then begins again (at 5 s).
static std::unique_ptr<LoginThrottle> restarted(const QString &restart, const QString &file,
    FakeLoginClock &clock, LoginThrottle::Policy policy, std::unique_ptr<LoginThrottle> throttle)
{
    if (restart.isEmpty())
        return throttle;
    throttle.reset();
    // The runtime folder does not outlive the device.
    if (restart == QLatin1String("device")) {
        clock.boot = 5000;
        QFile::remove(runtimeCopy(file));
    }
    return std::make_unique<LoginThrottle>(file, runtimeCopy(file), &clock, policy);
}

void TestLoginThrottle::throttleWaitHoldsWhenTheClockIsSetForward_data()
{
    QTest::addColumn<bool>("lockPage");
    QTest::addColumn<QString>("restart");
    QTest::newRow("login page") << false << "";
    QTest::newRow("login page, program started again") << false << "program";
    QTest::newRow("lock page") << true << "";
    QTest::newRow("lock page, program started again") << true << "program";
    QTest::newRow("lock page, device started again") << true << "device";
}

// Whoever sets the tablet's time forward by the wait does not end it: the time since the device
// started holds it. After a new start of the device that time begins again, and so does what is
// left of the wait, never more than the failures earned.
void TestLoginThrottle::throttleWaitHoldsWhenTheClockIsSetForward()
{
    QFETCH(bool, lockPage);
    QFETCH(QString, restart);
    const LoginThrottle::Policy policy = lockPage ? LoginThrottle::kLockPage : LoginThrottle::kLoginPage;
    const QString file = m_data + QStringLiteral("failures.rec");
    const QString name = QStringLiteral("alice");
    FakeLoginClock clock;
    auto throttle = std::make_unique<LoginThrottle>(file, runtimeCopy(file), &clock, policy);
    // Each failure once the wait before it is over, up to the longest wait.
    while (throttle->remainingWaitMs(name) < policy.maxWaitMs) {
        clock.pass(throttle->remainingWaitMs(name));
        throttle->recordFailure(name);
    }
    clock.pass(1000);
    clock.wall += policy.maxWaitMs;
    throttle = restarted(restart, file, clock, policy, std::move(throttle));
    const qint64 left = policy.maxWaitMs - (restart == QLatin1String("device") ? 5000 : 1000);
    QCOMPARE(throttle->remainingWaitMs(name), left);
    clock.pass(left - 1);
    QCOMPARE(throttle->remainingWaitMs(name), qint64(1));
    clock.pass(1);
    QCOMPARE(throttle->remainingWaitMs(name), qint64(0));
}

void TestLoginThrottle::throttleWaitEndsOnTimeWhenTheClockIsSetBack_data()
{
    QTest::addColumn<QString>("restart");
    QTest::newRow("running") << "";
    QTest::newRow("program started again") << "program";
    QTest::newRow("device started again") << "device";
}

// A time of day set back after the failures does not hold the user back until that time comes
// round again: the wait ends once the time it earned has passed.
void TestLoginThrottle::throttleWaitEndsOnTimeWhenTheClockIsSetBack()
{
    QFETCH(QString, restart);
    const QString file = m_data + QStringLiteral("loginFailures.rec");
    const QString name = QStringLiteral("alice");
    FakeLoginClock clock(qint64(1900000000) * 1000);
    auto throttle = std::make_unique<LoginThrottle>(file, runtimeCopy(file), &clock);
    for (int i = 0; i < 6; ++i)
        throttle->recordFailure(name);
    clock.pass(1000);
    clock.wall -= qint64(4) * 365 * 24 * 3600 * 1000;
    throttle = restarted(restart, file, clock, LoginThrottle::kLoginPage, std::move(throttle));
    const qint64 left = 120000 - (restart == QLatin1String("device") ? 5000 : 1000);
    QCOMPARE(throttle->remainingWaitMs(name), left);
    clock.pass(left);
    QCOMPARE(throttle->remainingWaitMs(name), qint64(0));
}

void TestLoginThrottle::lockPageWaitGrowsToAnHour_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("waitMs");
    QTest::newRow("two") << 2 << qint64(0);
    QTest::newRow("three") << 3 << qint64(30000);
    QTest::newRow("four") << 4 << qint64(60000);
    QTest::newRow("five") << 5 << qint64(120000);
    QTest::newRow("nine") << 9 << qint64(1920000);
    QTest::newRow("ten, capped") << 10 << qint64(3600000);
    QTest::newRow("forty, capped") << 40 << qint64(3600000);
}

// Each failure is made once the wait before it is over, as the lock page lets it; the wait
// survives a restart (a new throttle on the same file).
void TestLoginThrottle::lockPageWaitGrowsToAnHour()
{
    QFETCH(int, failures);
    QFETCH(qint64, waitMs);
    const QString file = m_data + QStringLiteral("unlockFailures.rec");
    FakeLoginClock clock(1000000);
    {
        LoginThrottle throttle(file, runtimeCopy(file), &clock, LoginThrottle::kLockPage);
        for (int i = 0; i < failures; ++i) {
            clock.pass(throttle.remainingWaitMs(QStringLiteral("lockPage")));
            throttle.recordFailure(QStringLiteral("lockPage"));
        }
    }
    LoginThrottle again(file, runtimeCopy(file), &clock, LoginThrottle::kLockPage);
    QCOMPARE(again.remainingWaitMs(QStringLiteral("lockPage")), waitMs);
    clock.pass(waitMs - 1);
    QCOMPARE(again.remainingWaitMs(QStringLiteral("lockPage")), qMin(waitMs, qint64(1)));
    clock.pass(1);
    QCOMPARE(again.remainingWaitMs(QStringLiteral("lockPage")), qint64(0));
}

void TestLoginThrottle::waitLastsWhatWasEarned_data()
{
    QTest::addColumn<qint64>("passedMs");
    QTest::addColumn<qint64>("timeOfDaySetMs");
    QTest::addColumn<QString>("restart");
    QTest::addColumn<qint64>("leftMs");
    // The tenth failure earns the longest wait, an hour.
    QTest::newRow("nothing set") << qint64(1500000) << qint64(0) << "" << qint64(2100000);
    QTest::newRow("set back by less than the wait")
        << qint64(1500000) << qint64(-1500000) << "" << qint64(2100000);
    QTest::newRow("set back by the time passed, program started again")
        << qint64(1500000) << qint64(-1500000) << "program" << qint64(2100000);
    QTest::newRow("set back by more than the wait")
        << qint64(1500000) << qint64(-7200000) << "" << qint64(2100000);
    QTest::newRow("set back by a year")
        << qint64(1500000) << qint64(-31536000000) << "program" << qint64(2100000);
    QTest::newRow("set forward by less than the wait")
        << qint64(1500000) << qint64(1500000) << "" << qint64(2100000);
    QTest::newRow("set forward by the wait")
        << qint64(1500000) << qint64(3600000) << "program" << qint64(2100000);
    // A new start of the device begins its clock again (at 5 s): what was left, from that start.
    QTest::newRow("set back by less than the wait, device started again")
        << qint64(1500000) << qint64(-1500000) << "device" << qint64(3595000);
    QTest::newRow("set forward by the wait, device started again")
        << qint64(1500000) << qint64(3600000) << "device" << qint64(3595000);
    QTest::newRow("wait over, set back by it") << qint64(3600000) << qint64(-3600000) << "" << qint64(0);
}

// Whoever sets the time of day, back or forward, neither lengthens nor shortens a wait: it ends
// once the time it earned has passed on the clock nobody sets.
void TestLoginThrottle::waitLastsWhatWasEarned()
{
    QFETCH(qint64, passedMs);
    QFETCH(qint64, timeOfDaySetMs);
    QFETCH(QString, restart);
    QFETCH(qint64, leftMs);
    FakeLoginClock clock;
    auto throttle = lockPageThrottle(clock);
    for (int i = 0; i < 10; ++i) {
        clock.pass(throttle->remainingWaitMs(kLockPage));
        throttle->recordFailure(kLockPage);
    }
    QCOMPARE(throttle->remainingWaitMs(kLockPage), qint64(3600000));
    clock.pass(passedMs);
    clock.wall += timeOfDaySetMs;
    throttle = restarted(restart, file(), clock, LoginThrottle::kLockPage, std::move(throttle));
    QCOMPARE(throttle->remainingWaitMs(kLockPage), leftMs);
    clock.pass(leftMs);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), qint64(0));
}

void TestLoginThrottle::waitHoldsOverRestartsOnABrokenDisk_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("restart");
    QTest::addColumn<qint64>("leftMs");
    QTest::addColumn<int>("failuresToNextWait");
    QTest::addColumn<qint64>("nextWaitMs");
    // The count is on the disk in place: the wait goes on and the next failure doubles it.
    QTest::newRow("full, program started again") << "full"
                                                 << "program" << qint64(20000) << 1 << qint64(60000);
    QTest::newRow("full, device started again") << "full"
                                                << "device" << qint64(25000) << 1 << qint64(60000);
    // The runtime folder's copy holds the count until the device starts again.
    QTest::newRow("read-only, program started again") << "read-only"
                                                      << "program" << qint64(20000) << 1 << qint64(60000);
    // Then nothing tells what the last run counted: an hour from the start, then a count from 0.
    QTest::newRow("read-only, device started again") << "read-only"
                                                     << "device" << qint64(3600000) << 3 << qint64(30000);
}

// The data folder fills up or turns read-only after the throttle was made; three wrong PINs, then
// a new start. The wait is not lifted by the start, and the count goes on from where it was.
void TestLoginThrottle::waitHoldsOverRestartsOnABrokenDisk()
{
    QFETCH(QString, fault);
    QFETCH(QString, restart);
    QFETCH(qint64, leftMs);
    QFETCH(int, failuresToNextWait);
    QFETCH(qint64, nextWaitMs);
    const QString reason = SmallDisk::unavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    FakeLoginClock clock;
    auto throttle = lockPageThrottle(clock);
    SmallDisk disk;
    breakData(disk, fault);
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < 3; ++i)
        throttle->recordFailure(kLockPage);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), qint64(30000));
    clock.pass(10000);
    throttle.reset();
    if (restart == QLatin1String("device")) {
        clock.boot = 5000;
        QVERIFY(QDir(PlatformPaths::runtimeDir()).removeRecursively());
    }
    throttle = lockPageThrottle(clock);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), leftMs);
    // A second new start changes nothing.
    throttle = lockPageThrottle(clock);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), leftMs);
    clock.pass(leftMs);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), qint64(0));
    for (int i = 1; i < failuresToNextWait; ++i) {
        throttle->recordFailure(kLockPage);
        QCOMPARE(throttle->remainingWaitMs(kLockPage), qint64(0));
    }
    throttle->recordFailure(kLockPage);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), nextWaitMs);
    // Over another new start of the program.
    throttle = lockPageThrottle(clock);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), nextWaitMs);
    // A success clears the count, also for the next start.
    clock.pass(nextWaitMs);
    throttle->recordSuccess(kLockPage);
    throttle = lockPageThrottle(clock);
    throttle->recordFailure(kLockPage);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), qint64(0));
}

void TestLoginThrottle::attackWithRestartsInTheFirstHour_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("fault");
    for (const char *page : { "lock", "login" }) {
        for (const char *fault : { "healthy", "full", "read-only" })
            QTest::addRow("%s page, %s", page, fault) << page << fault;
    }
}

// Someone tries wrong PINs (or passwords) for an hour, restarting the program after every refusal
// and the device whenever the wait shown is longer than the 60 s that takes. A broken data folder
// lets no more through than a healthy one; each count goes to the log.
void TestLoginThrottle::attackWithRestartsInTheFirstHour()
{
    QFETCH(QString, page);
    QFETCH(QString, fault);
    const bool lockPage = page == QLatin1String("lock");
    FakeLoginClock clock;
    const Session session(m_data);
    const QString runtime = PlatformPaths::runtimeDir();
    std::unique_ptr<ScreenLock> lock;
    std::unique_ptr<LoginGate> gate;
    auto start = [&] {
        lock.reset();
        gate.reset();
        if (lockPage)
            lock = std::make_unique<ScreenLock>(session, m_data, runtime, &clock);
        else
            gate = std::make_unique<LoginGate>(session, m_data, runtime, &clock);
    };
    start();
    SmallDisk disk;
    if (fault != QLatin1String("healthy")) {
        const QString reason = SmallDisk::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        breakData(disk, fault);
        if (QTest::currentTestFailed())
            return;
    }

    int checked = 0;
    qint64 elapsed = 0;
    bool deviceJustStarted = false;
    // Where no start keeps a wait, the hour never passes: the count stops once it is too high.
    while (elapsed < kHourMs && checked <= 12) {
        // The wait the page shows; a PIN (or password) is tried when there is none.
        qint64 waitMs = 0;
        if (lockPage) {
            waitMs = qint64(lock->waitSeconds()) * 1000;
            if (waitMs == 0) {
                QVERIFY(
                    !lock->unlock(QStringLiteral("0000"), QStringLiteral("alice"), checked).unlock.success);
                ++checked;
            }
        } else {
            const LoginGate::Outcome outcome
                = gate->check(QStringLiteral("alice"), QStringLiteral("Guess#%1").arg(checked));
            QVERIFY(outcome.kind != LoginGate::Outcome::Accepted);
            if (outcome.kind == LoginGate::Outcome::Failed) {
                ++checked;
            } else {
                const QRegularExpressionMatch shown
                    = QRegularExpression(QStringLiteral("in (\\d+) seconds")).match(outcome.message);
                waitMs = shown.captured(1).toLongLong() * 1000;
                QVERIFY2(waitMs > 0, qPrintable(outcome.message));
            }
        }
        if (waitMs > kDeviceRestartMs && !deviceJustStarted) {
            clock.pass(kDeviceRestartMs);
            elapsed += kDeviceRestartMs;
            clock.boot = kDeviceRestartMs;
            QVERIFY(QDir(runtime).removeRecursively());
            deviceJustStarted = true;
        } else {
            clock.pass(waitMs);
            elapsed += waitMs;
            deviceJustStarted = deviceJustStarted && waitMs > 0;
        }
        start();
    }
    qInfo().noquote() << QStringLiteral("%1 page, %2 data folder: %3 checked in the first hour")
                             .arg(page, fault)
                             .arg(checked);
    QVERIFY(checked >= 5);
    QVERIFY2(checked <= 12, qPrintable(QString::number(checked)));
}

// A power cut in the middle of a write leaves the slot it wrote new only up to where the write
// reached: the other slot still holds the count of the failure before.
void TestLoginThrottle::recordCutShortKeepsTheOlderCount()
{
    FakeLoginClock clock;
    auto throttle = lockPageThrottle(clock);
    for (int i = 0; i < 3; ++i)
        throttle->recordFailure(kLockPage);
    QFile raw(file());
    QVERIFY(raw.open(QIODevice::ReadWrite));
    const QByteArray before = raw.readAll();
    QCOMPARE(before.size(), 2 * FailureRecord::kSlotBytes);
    clock.pass(30000);
    throttle->recordFailure(kLockPage);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), qint64(60000));
    throttle.reset();
    QVERIFY(raw.seek(0));
    const QByteArray after = raw.readAll();
    const int slot = before.left(FailureRecord::kSlotBytes) == after.left(FailureRecord::kSlotBytes) ? 1 : 0;
    const int reached = 64;
    const int rest = FailureRecord::kSlotBytes - reached;
    QVERIFY(raw.seek(slot * FailureRecord::kSlotBytes + reached));
    QCOMPARE(raw.write(before.mid(slot * FailureRecord::kSlotBytes + reached, rest)), qint64(rest));
    raw.close();
    // The copy is gone with the restart of the device that follows the power cut.
    QVERIFY(QFile::remove(copy()));
    clock.boot = 5000;
    throttle = lockPageThrottle(clock);
    // Three failures: the 30 s wait, counted from the new start.
    QCOMPARE(throttle->remainingWaitMs(kLockPage), qint64(25000));
}

// The waits count on the device's clock in milliseconds.
// The data folder's disk stops taking writes: wrong PINs are still answered and counted, and new
// starts go on, the count held by the runtime folder's copy over a restart of the program and
// taken as unknown after a restart of the device. Once the disk answers again the data folder's
// record takes the count.
void TestLoginThrottle::frozenDiskHoldsNobodyUp()
{
    QTemporaryDir images;
    LoopDisk disk;
    const QString unavailable = mountFreezableData(images, disk);
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));
    if (QTest::currentTestFailed())
        return;
    FakeLoginClock clock;
    std::unique_ptr<LoginThrottle> throttle = lockPageThrottle(clock);
    const qint64 before = FailureRecord(file()).read().sequence;

    std::atomic<bool> answered { false };
    std::atomic<qint64> programRestartWait { -1 };
    std::atomic<qint64> deviceRestartWait { -1 };
    {
        // Declared before the freeze: the disk thaws before the threads are joined.
        std::unique_ptr<JoinedThread> pins;
        std::unique_ptr<JoinedThread> starts;
        FrozenDisk frozen(m_data);
        QVERIFY(frozen.isFrozen());
        pins = std::make_unique<JoinedThread>([&] {
            for (int i = 0; i < 3; ++i)
                throttle->recordFailure(kLockPage);
            answered = true;
        });
        QTRY_VERIFY(answered);
        QCOMPARE(throttle->remainingWaitMs(kLockPage), qint64(30000));
        starts = std::make_unique<JoinedThread>([&] {
            programRestartWait = lockPageThrottle(clock)->remainingWaitMs(kLockPage);
            QFile::remove(copy());
            deviceRestartWait = lockPageThrottle(clock)->remainingWaitMs(kLockPage);
        });
        // Each start gives the frozen record its bound (LoginThrottle::kStartRecordWaitMs), and each
        // end its writers theirs: the starts go on, after a few seconds.
        QTRY_VERIFY_WITH_TIMEOUT(deviceRestartWait >= 0, 60000);
        QCOMPARE(programRestartWait.load(), qint64(30000));
        QCOMPARE(deviceRestartWait.load(), kHourMs);
    }
    // What was counted meanwhile reaches the record once the disk takes it.
    QTRY_VERIFY(FailureRecord(file()).read().sequence > before);
}

void TestLoginThrottle::recordOfTheWrongSizeIsMadeAgain_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("keptCount");
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("cut in its first slot") << 100 << false;
    QTest::newRow("cut after its first slot") << FailureRecord::kSlotBytes + 100 << true;
    QTest::newRow("one byte short") << 2 * FailureRecord::kSlotBytes - 1 << true;
}

// The data folder's record is cut short (a copy of the folder, a disk that lost its end): a start
// makes it whole again, so the record takes the counts from then on and no later start of the
// device is one that knows no count (an hour's wait for every PIN).
void TestLoginThrottle::recordOfTheWrongSizeIsMadeAgain()
{
    QFETCH(int, size);
    QFETCH(bool, keptCount);
    FakeLoginClock clock;
    auto throttle = lockPageThrottle(clock);
    for (int i = 0; i < 2; ++i)
        throttle->recordFailure(kLockPage);
    throttle.reset();
    QVERIFY(QFile::resize(file(), size));
    restartDevice(clock, 5000);
    throttle = lockPageThrottle(clock);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), qint64(0));
    const int counted = throttle->failures(kLockPage);
    QVERIFY2(keptCount ? counted >= 1 : counted <= 0, qPrintable(QString::number(counted)));
    QCOMPARE(QFileInfo(file()).size(), qint64(2 * FailureRecord::kSlotBytes));
    throttle->recordFailure(kLockPage);
    throttle.reset();
    restartDevice(clock, 5000);
    throttle = lockPageThrottle(clock);
    QCOMPARE(throttle->failures(kLockPage), qMax(counted, 0) + 1);
    QVERIFY(throttle->remainingWaitMs(kLockPage) < kHourMs);
}

// A start of the device whose disk did not take the record in time waits the hour of a start that
// does not know the count; the disk writes it later. When the device starts again, that hour
// lasts at most what was left of it, counted from the new start: it never comes back whole, also
// when the program starts as long after the device as it did before.
void TestLoginThrottle::unknownCountWaitNeverComesBackWhole()
{
    QTemporaryDir images;
    LoopDisk disk;
    const QString unavailable = mountFreezableData(images, disk);
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));
    if (QTest::currentTestFailed())
        return;
    const qint64 programStart = 1800000;
    FakeLoginClock clock(qint64(1765000000) * 1000, programStart);
    lockPageThrottle(clock).reset();
    restartDevice(clock, programStart);
    std::unique_ptr<LoginThrottle> throttle;
    {
        FrozenDisk frozen(m_data);
        QVERIFY(frozen.isFrozen());
        throttle = lockPageThrottle(clock);
        QCOMPARE(throttle->remainingWaitMs(kLockPage), kHourMs);
    }
    // The disk answers again: the data folder's record takes what its copy holds.
    QTRY_COMPARE(FailureRecord(file()).read().sequence, FailureRecord(copy()).read().sequence);
    throttle.reset();
    restartDevice(clock, programStart);
    QCOMPARE(lockPageThrottle(clock)->remainingWaitMs(kLockPage), kHourMs - programStart);
}

void TestLoginThrottle::waitNeverComesBackAfterADeviceRestart_data()
{
    QTest::addColumn<qint64>("earnedAt"); // the time since the start of the device at the failure
    QTest::addColumn<qint64>("restartedAt"); // the time since the new start when the wait is read
    QTest::addColumn<qint64>("remaining");
    QTest::newRow("read a minute after the restart") << qint64(8810000) << qint64(60000) << kHourMs - 60000;
    QTest::newRow("read a second before the time of the failure")
        << qint64(8810000) << qint64(8809000) << qint64(0);
    QTest::newRow("read a second after the time of the failure")
        << qint64(8810000) << qint64(8811000) << qint64(0);
    QTest::newRow("read right at the time of the failure") << qint64(8810000) << qint64(8810000) << qint64(0);
    QTest::newRow("early failure, read later") << qint64(120000) << qint64(1800000) << kHourMs - 1800000;
}

// An hour's wait of the lock page lasts, after a new start of the device, at most what was left
// of it counted from that start, whatever the time since the start shows: it never comes back
// whole. For the throttle that earned it and for a start of the program after the restart.
void TestLoginThrottle::waitNeverComesBackAfterADeviceRestart()
{
    QFETCH(qint64, earnedAt);
    QFETCH(qint64, restartedAt);
    QFETCH(qint64, remaining);
    FakeLoginClock clock(qint64(1765000000) * 1000, earnedAt);
    std::unique_ptr<LoginThrottle> throttle = lockPageThrottle(clock);
    for (int i = 0; i < 10; ++i)
        throttle->recordFailure(kLockPage);
    QCOMPARE(throttle->remainingWaitMs(kLockPage), kHourMs);

    clock.restartDevice(restartedAt);
    QVERIFY(QFile::remove(copy()));
    QCOMPARE(throttle->remainingWaitMs(kLockPage), remaining);
    throttle.reset();
    QCOMPARE(lockPageThrottle(clock)->remainingWaitMs(kLockPage), remaining);
}

void TestLoginThrottle::systemClockIsTheBootClockInMilliseconds()
{
    const SystemLoginClock clock;
    // Between two readings of CLOCK_BOOTTIME, three of them off a whole second.
    int offWholeSeconds = 0;
    for (int i = 0; i < 100 && offWholeSeconds < 3; ++i) {
        const qint64 before = clockMs(CLOCK_BOOTTIME);
        const qint64 read = clock.bootMs();
        const qint64 after = clockMs(CLOCK_BOOTTIME);
        QVERIFY2(before <= read && read <= after,
            qPrintable(QStringLiteral("%1 <= %2 <= %3").arg(before).arg(read).arg(after)));
        if (before % 1000 != 0)
            ++offWholeSeconds;
    }
    QCOMPARE(offWholeSeconds, 3);
}

// The waits count time asleep. A child in a time namespace whose boot clock is a day ahead of its
// monotonic clock stands for a device that slept a day.
void TestLoginThrottle::systemClockCountsTimeAsleep()
{
    const qint64 asleepMs = qint64(86400) * 1000;
    if (::unshare(CLONE_NEWTIME) != 0)
        QSKIP("no time namespace can be made here (it needs root and Linux 5.6)");
    QFile offsets(QStringLiteral("/proc/self/timens_offsets"));
    QVERIFY(offsets.open(QIODevice::WriteOnly));
    QVERIFY(offsets.write(QByteArray::number(CLOCK_BOOTTIME) + " 86400 0\n") > 0);
    offsets.close();
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const qint64 readings[2] = { SystemLoginClock().bootMs(), clockMs(CLOCK_MONOTONIC) };
        const bool sent = ::write(pipeEnds[1], readings, sizeof readings) == ssize_t(sizeof readings);
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    qint64 readings[2] = {};
    const ssize_t received = ::read(pipeEnds[0], readings, sizeof readings);
    ::close(pipeEnds[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(received, ssize_t(sizeof readings));
    const qint64 ahead = readings[0] - readings[1];
    QVERIFY2(ahead >= asleepMs - 1000 && ahead <= asleepMs + 1000, qPrintable(QString::number(ahead)));
}

QTEST_GUILESS_MAIN(TestLoginThrottle)
#include "tst_loginthrottle.moc"
