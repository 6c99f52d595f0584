// Start-up of the tablet application against a bare Qt Quick program that loads one page, in
// interleaved pairs: the time from process start to the first page loaded ("Page loaded:" in
// the application's log, "Page loaded" on the baseline's standard output). The application
// starts as a new device whose care-server address is preset while the network is down (no
// stand-in for the device's ping, nothing listening at the address): the first page must not
// wait for the server. Then the CPU both programs use while idle after their first page (the
// application's device back end runs its periodic checks meanwhile), children included. The CPU
// time each used until its first page is reported beside the wall time.
//
// VARDEON_BENCH_PAIRS (default 7) and VARDEON_BENCH_IDLE_SECONDS (default 20) change the run;
// VARDEON_BENCH_PROGRAM names another build of the application.
#include "closedendpoint.h"
#include "driverprocess.h"
#include "logwatch.h"
#include "pairedratio.h"
#include "privatebus.h"
#include "tabletlayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

constexpr int StartLimitMs = 60000;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The fields of a /proc stat file after the command name (which may hold spaces): index 0 is
// the state, 11-12 utime and stime, 13-14 cutime and cstime, in clock ticks.
QList<QByteArray> statFields(const QString &path)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// CPU ticks of a process: its own (utime + stime) and its reaped children's (cutime + cstime).
struct Ticks
{
    qint64 own = -1;
    qint64 children = -1;
    QMap<QString, qint64> threads; // per thread name, own ticks
};

Ticks cpuTicks(qint64 pid)
{
    Ticks ticks;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    const QList<QByteArray> fields = statFields(base + QStringLiteral("/stat"));
    if (fields.size() < 15)
        return ticks;
    ticks.own = fields[11].toLongLong() + fields[12].toLongLong();
    ticks.children = fields[13].toLongLong() + fields[14].toLongLong();
    const QStringList tasks
        = QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        const QString folder = base + QStringLiteral("/task/") + task;
        QFile comm(folder + QStringLiteral("/comm"));
        const QList<QByteArray> taskFields = statFields(folder + QStringLiteral("/stat"));
        if (!comm.open(QIODevice::ReadOnly) || taskFields.size() < 13)
            continue;
        ticks.threads[QString::fromUtf8(comm.readAll().trimmed())]
            += taskFields[11].toLongLong() + taskFields[12].toLongLong();
    }
    return ticks;
}

class Program
{
public:
    virtual ~Program() = default;
    virtual bool start(const QProcessEnvironment &environment) = 0;
    // Waits for the first page; the milliseconds from the start, -1 on failure.
    virtual double awaitFirstPage() = 0;
    QProcess &process() { return m_process; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }

protected:
    QProcess m_process;
    QElapsedTimer m_clock;
};

class Baseline final : public Program
{
public:
    bool start(const QProcessEnvironment &environment) override
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStringLiteral(BASELINE_PROGRAM));
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_clock.start();
        m_process.start(QIODevice::ReadOnly);
        return m_process.waitForStarted(StartLimitMs);
    }

    double awaitFirstPage() override
    {
        while (m_clock.elapsed() < StartLimitMs) {
            if (m_process.canReadLine() && m_process.readLine().startsWith("Page loaded"))
                return m_clock.nsecsElapsed() / 1e6;
            if (!m_process.waitForReadyRead(StartLimitMs))
                return -1;
        }
        return -1;
    }
};

// The application in a fresh installation folder of its own, with a private temporary folder
// (its single-instance guard lives there).
class Application final : public Program
{
public:
    bool start(const QProcessEnvironment &base) override
    {
        if (!m_layout.isValid())
            return false;
        const QString bin = m_layout.tabletDir();
        QDir().mkpath(bin + QStringLiteral("/conf"));
        QDir().mkpath(m_layout.root() + QStringLiteral("/tmp"));
        const QString program = bin + QStringLiteral("/Vardeon");
        // The program finds its folders by where it lies: a hard link (or a copy) in the layout.
        // VARDEON_BENCH_PROGRAM names another build of it (an older one, for a before/after).
        const QByteArray built = qEnvironmentVariableIsEmpty("VARDEON_BENCH_PROGRAM")
            ? QByteArray(VARDEON_PROGRAM)
            : qgetenv("VARDEON_BENCH_PROGRAM");
        if (::link(built.constData(), QFile::encodeName(program).constData()) != 0
            && !QFile::copy(QFile::decodeName(built), program))
            return false;
        if (!m_layout.writeSettings({ { QStringLiteral("MOBILE_URL"), closedEndpoint() } }))
            return false;
        QProcessEnvironment environment = base;
        environment.insert(QStringLiteral("TMPDIR"), m_layout.root() + QStringLiteral("/tmp"));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(program);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(m_layout.root() + QStringLiteral("/stderr.txt"));
        m_clock.start();
        m_process.start(QIODevice::ReadOnly);
        return m_process.waitForStarted(StartLimitMs);
    }

    double awaitFirstPage() override
    {
        // Asleep until the log folder changes; a look at the process every 50 ms only finds
        // an early end.
        LogWatch log(m_layout.tabletDir() + QStringLiteral("/logs"), "Page loaded:");
        if (!log.isValid())
            return -1;
        while (m_clock.elapsed() < StartLimitMs) {
            if (log.wait(50))
                return m_clock.nsecsElapsed() / 1e6;
            if (m_process.waitForFinished(0)) {
                QFile errors(m_layout.root() + QStringLiteral("/stderr.txt"));
                errors.open(QIODevice::ReadOnly);
                std::fprintf(stderr,
                    "bench_startup: the application ended with %d before its first page:\n%s\n",
                    m_process.exitCode(), errors.readAll().right(2000).constData());
                return -1;
            }
        }
        return -1;
    }

    // The program has no handler for the stop signal, so its single-instance guard and IPC
    // objects (System V objects keyed by files of its runtime and temporary folders) outlive it:
    // removed here, as a later start in another folder may get the same key.
    void removeGuard() const
    {
        QDirIterator files(
            m_layout.root(), { QStringLiteral("qipc_*") }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QByteArray path = QFile::encodeName(files.next());
            const key_t key = ftok(path.constData(), 'Q');
            if (key == -1)
                continue;
            const int memory = shmget(key, 0, 0);
            if (memory != -1)
                shmctl(memory, IPC_RMID, nullptr);
            const int semaphore = semget(key, 0, 0);
            if (semaphore != -1)
                semctl(semaphore, 0, IPC_RMID);
        }
    }

private:
    TabletLayout m_layout;
};

// The CPU time (user and system, all threads, children not included) a process used so far, in
// milliseconds; -1 when it could not be read.
double cpuMs(qint64 pid)
{
    const qint64 own = cpuTicks(pid).own;
    return own < 0 ? -1 : own * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The milliseconds from the start to the first page; cpu, when given, is set to the CPU time
// the program used until then.
double firstPage(Program &program, const QProcessEnvironment &environment, double *cpu = nullptr)
{
    double ms = -1;
    if (program.start(environment))
        ms = program.awaitFirstPage();
    if (cpu)
        *cpu = ms < 0 ? -1 : cpuMs(program.process().processId());
    program.stop();
    return ms;
}

// A start of the application in a fresh folder. The guard's key comes from a file's inode, so
// the guard left behind by a killed instance elsewhere on the machine may hold it: such a start
// ends at once and is made again in another folder.
double applicationFirstPage(const QProcessEnvironment &environment, double *cpu)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        Application application;
        const double ms = firstPage(application, environment, cpu);
        application.removeGuard();
        if (ms >= 0)
            return ms;
    }
    return -1;
}

// The share of one core a program uses over seconds (itself and the children it reaped),
// measured after its first page and a settling time; -1 when it could not be measured. With
// breakdown, prints the threads that used any CPU and the children's share, and sets backEnd to
// the device back end's share: its thread, the pool threads that run its device tools, and the
// tools themselves.
double idleShare(Program &program, const QProcessEnvironment &environment, int seconds, bool breakdown,
    double *backEnd = nullptr)
{
    double share = -1;
    if (program.start(environment) && program.awaitFirstPage() >= 0) {
        QThread::sleep(5);
        const qint64 pid = program.process().processId();
        const Ticks before = cpuTicks(pid);
        QElapsedTimer wall;
        wall.start();
        QThread::sleep(static_cast<unsigned long>(seconds));
        const Ticks after = cpuTicks(pid);
        const double perTick = 1.0 / double(sysconf(_SC_CLK_TCK)) / (wall.nsecsElapsed() / 1e9);
        if (before.own >= 0 && after.own >= 0) {
            share = (after.own + after.children - before.own - before.children) * perTick;
            if (breakdown) {
                std::printf("  children: %.2f %%;", (after.children - before.children) * perTick * 100);
                for (auto it = after.threads.cbegin(); it != after.threads.cend(); ++it) {
                    const qint64 used = it.value() - before.threads.value(it.key());
                    if (used > 0)
                        std::printf(" %s %.2f %%;", qPrintable(it.key()), used * perTick * 100);
                }
                std::printf("\n");
                const auto used = [&](const QString &name) {
                    return after.threads.value(name) - before.threads.value(name);
                };
                if (backEnd)
                    *backEnd = (used(QStringLiteral("RMBackEnd")) + used(QStringLiteral("Thread (pooled)"))
                                   + after.children - before.children)
                        * perTick;
            }
        }
    }
    program.stop();
    return share;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int pairs = envInt("VARDEON_BENCH_PAIRS", 7);
    const int idleSeconds = envInt("VARDEON_BENCH_IDLE_SECONDS", 20);

    // The private bus reads its configuration from the source tree.
    if (qEnvironmentVariableIsEmpty("VARDEON_TEST_SOURCE_DIR"))
        qputenv("VARDEON_TEST_SOURCE_DIR", VARDEON_SOURCE_DIR);
    QTemporaryDir work;
    const QString device = work.path() + QStringLiteral("/device");
    for (const char *folder : { "/dev", "/tmp", "/bin", "/etc/dbus-1/system.d" })
        QDir().mkpath(device + QLatin1String(folder));
    QFile frameBuffer(device + QStringLiteral("/dev/fb0"));
    if (!work.isValid() || !frameBuffer.open(QIODevice::WriteOnly))
        return 2;
    frameBuffer.close();
    PrivateBus bus(device);
    if (!bus.isValid()) {
        std::fprintf(stderr, "bench_startup: no private bus: %s\n", qPrintable(bus.errorString()));
        return 2;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("VARDEON_DEVICE_ROOT"), device);
    // As the application sets them for itself on a host.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));

    bool failed = false;
    // The CPU time of each half too: on a loaded machine the wall time is mostly waiting for a
    // core, the CPU time what the program itself did.
    Bench::PairedRatio cpu;
    double baselineCpu = -1;
    const Bench::PairedRatio startup = Bench::measurePairs(
        pairs,
        [&] {
            Baseline baseline;
            const double ms = firstPage(baseline, environment, &baselineCpu);
            failed = failed || ms < 0;
            return ms;
        },
        [&] {
            double applicationCpu = -1;
            const double ms = applicationFirstPage(environment, &applicationCpu);
            failed = failed || ms < 0;
            cpu.add(baselineCpu, applicationCpu);
            return ms;
        });
    if (failed) {
        startup.report("process start to first page loaded", "ms", 2.0);
        std::printf("FAIL: a program did not show its first page within %d s\n", StartLimitMs / 1000);
        return 1;
    }
    std::vector<double> spread = startup.ratios;
    std::sort(spread.begin(), spread.end());
    const bool startupOk = startup.report("process start to first page loaded", "ms", 2.0);
    std::printf("  spread of the ratios: %.2f-%.2f\n", spread.front(), spread.back());
    cpu.report("CPU time from start to first page (all threads, not children)", "ms", 2.0);

    Baseline idleBaseline;
    const double baselineShare = idleShare(idleBaseline, environment, idleSeconds, false);
    Application idleApplication;
    double backEndShare = -1;
    const double applicationShare = idleShare(idleApplication, environment, idleSeconds, true, &backEndShare);
    if (baselineShare < 0 || applicationShare < 0 || backEndShare < 0) {
        std::printf(
            "idle CPU: FAIL: a program did not show its first page, or its CPU time could not be read\n");
        return 1;
    }
    std::printf("idle CPU over %d s after the first page, children included: baseline %.2f %%, "
                "application %.2f %% of one core\n",
        idleSeconds, baselineShare * 100, applicationShare * 100);
    const bool idleOk = backEndShare <= 0.01;
    std::printf(
        "  device back end (its thread, pool threads, tools): %.2f %% of one core, target at most 1 %%: %s\n",
        backEndShare * 100, idleOk ? "ok" : "OVER TARGET");
    return startupOk && idleOk ? 0 : 1;
}
