// Start-up of the tablet application against a bare Qt Quick program that loads one page, in
// interleaved pairs: the time from process start to the first page loaded ("Page loaded:" in
// the application's log, "Page loaded" on the baseline's standard output). The application
// starts as a new device whose care-server address is preset while the network is down (no
// stand-in for the device's ping, nothing listening at the address): the first page must not
// wait for the server. Then the CPU both programs use while idle after their first page (the
// application's device back end runs its periodic checks meanwhile), children included.
//
// VARDEON_BENCH_PAIRS (default 7) and VARDEON_BENCH_IDLE_SECONDS (default 20) change the run;
// VARDEON_BENCH_PROGRAM names another build of the application.
#include "pairedratio.h"
#include "privatebus.h"
#include "tabletlayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

constexpr int StartLimitMs = 60000;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// An address where nothing listens.
QString closedEndpoint()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("https://127.0.0.1:%1/api/index.php").arg(port);
}

// utime + stime + cutime + cstime of a process, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces, start after its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return -1;
    // Fields 14-17 of the file are 11-14 here (state is field 3, index 0).
    return fields[11].toLongLong() + fields[12].toLongLong() + fields[13].toLongLong() + fields[14].toLongLong();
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
        const QString logs = m_layout.tabletDir() + QStringLiteral("/logs");
        while (m_clock.elapsed() < StartLimitMs) {
            if (logged(logs))
                return m_clock.nsecsElapsed() / 1e6;
            if (m_process.waitForFinished(1)) {
                QFile errors(m_layout.root() + QStringLiteral("/stderr.txt"));
                errors.open(QIODevice::ReadOnly);
                std::fprintf(stderr, "bench_startup: the application ended with %d before its first page:\n%s\n",
                    m_process.exitCode(), errors.readAll().right(2000).constData());
                return -1;
            }
        }
        return -1;
    }

    QString logFolder() const { return m_layout.tabletDir() + QStringLiteral("/logs"); }

private:
    static bool logged(const QString &folder)
    {
        QDirIterator files(folder, { QStringLiteral("*.log") }, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("Page loaded:"))
                return true;
        }
        return false;
    }

    TabletLayout m_layout;
};

double firstPage(Program &program, const QProcessEnvironment &environment)
{
    double ms = -1;
    if (program.start(environment))
        ms = program.awaitFirstPage();
    program.stop();
    return ms;
}

// The share of one core a program uses over seconds, measured after its first page and a
// settling time; -1 when it could not be measured.
double idleShare(Program &program, const QProcessEnvironment &environment, int seconds)
{
    double share = -1;
    if (program.start(environment) && program.awaitFirstPage() >= 0) {
        QThread::sleep(5);
        const qint64 pid = program.process().processId();
        const qint64 before = cpuTicks(pid);
        QElapsedTimer wall;
        wall.start();
        QThread::sleep(static_cast<unsigned long>(seconds));
        const qint64 after = cpuTicks(pid);
        const double elapsed = wall.nsecsElapsed() / 1e9;
        if (before >= 0 && after >= 0)
            share = (after - before) / double(sysconf(_SC_CLK_TCK)) / elapsed;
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
    const Bench::PairedRatio startup = Bench::measurePairs(
        pairs,
        [&] {
            Baseline baseline;
            const double ms = firstPage(baseline, environment);
            failed = failed || ms < 0;
            return ms;
        },
        [&] {
            Application application;
            const double ms = firstPage(application, environment);
            failed = failed || ms < 0;
            return ms;
        });
    if (failed) {
        std::fprintf(stderr, "bench_startup: a program did not show its first page within %d s\n",
            StartLimitMs / 1000);
        return 1;
    }
    std::vector<double> spread = startup.ratios;
    std::sort(spread.begin(), spread.end());
    const bool startupOk = startup.report("process start to first page loaded", "ms", 2.0);
    std::printf("  spread of the ratios: %.2f-%.2f\n", spread.front(), spread.back());

    Baseline idleBaseline;
    const double baselineShare = idleShare(idleBaseline, environment, idleSeconds);
    Application idleApplication;
    const double applicationShare = idleShare(idleApplication, environment, idleSeconds);
    std::printf("idle CPU over %d s after the first page, children included: baseline %.2f %%, "
                "application %.2f %% of one core, target at most 1 %%: %s\n",
        idleSeconds, baselineShare * 100, applicationShare * 100,
        applicationShare >= 0 && applicationShare <= 0.01 ? "ok" : "OVER TARGET");
    return startupOk ? 0 : 1;
}
