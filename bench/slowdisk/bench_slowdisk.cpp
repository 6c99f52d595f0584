// The GUI thread on a slow disk: the real program (slowdiskdriver: its entry point and main
// window, offscreen) on a new device, with a nurse who configures it, logs in with her PIN on the
// demo facility (the demo care server's 120 residents, 0 to 3 order pages each), unlocks, opens
// a resident and the newest order page, leaves it unwritten, writes two strokes on a new page as
// soon as it takes the pen, taps Save & Send as soon as its button shows, and locks the screen.
// Runs, each on a device of its own:
//   quick disk       every sync as this disk makes it (the baseline)
//   slow syncs       every sync of the program's files 200 ms late (a worn flash chip)
//   stalled stores   the syncs of the stores' folder (conf/) alone 1 s late
//   frozen disk      the application folder (conf/, data/, logs/) on a loop disk of its own that
//                    stops taking writes (fsfreeze) for 20 s, or until the run ends; it is thawed
//                    in any case (see GuardedFreeze); four runs, frozen from just before the
//                    nurse's first login (the PIN after the configuration), the unlock's PIN, her
//                    leaving the unwritten server page, and her asking for the new page
// Reported per step: the GUI thread's longest pass away from its event loop, with the CPU time it
// used in that pass, the time it was blocked in the whole step, and the step's own duration; and
// the ratio of the slow syncs' longest pass to the baseline's. For each frozen disk, in a table of
// its own: the steps under way while the disk was frozen, and the longest pass that ran while it
// was frozen (a pass counts for the freeze when it began before the thaw and ended after the
// freeze, whatever the step); Save & Send's own handling of the tap (the page's save, which is on
// the disk when it is said saved) is shown apart with how long it took; the time from the PIN to
// the dashboard (frozen from the unlock's PIN).
// Goals:
//   slow syncs       at most 500 ms at the login, the unlock, a resident's and a page's opening
//   stalled stores   no step of the nurse's blocked for more than 250 ms in total
//   frozen disk      the PIN answered within 1 s (frozen from the PIN), no pass over 500 ms while
//                    frozen but the save's own
// A missed goal or a run that does not get through prints FAIL and the exit code is 1.
//
//   bench_slowdisk [--sync-ms N] [--stall-ms N] [--slow-folder DIR] [--stacks MS] [--driver PATH]
//                  [--frozen-only]
//
// 200 and 1000 ms by default; --slow-folder makes the slow syncs those under DIR of the application
// folder alone (data, say, to leave the stores' folder out); --driver runs another build's
// slowdiskdriver (a copy kept from before a change, say) in place of this build's; --stacks MS
// has the program print the GUI thread's stack on standard error whenever a pass of a step lasts
// that long (its symbols are exported), to find what it waits for; --frozen-only makes the frozen
// disk the only runs. The frozen disk needs root, loop devices and fsfreeze.
#include "democareserver.h"
#include "driverprocess.h"
#include "filebytes.h"
#include "frozendisk.h"
#include "guardedfreeze.h"
#include "loopdisk.h"
#include "privatebus.h"
#include "stallwatch.h"
#include "tempappdir.h"
#include "testcertificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QVector>

#include <cstdio>
#include <memory>

namespace {

constexpr double kPassGoalMs = 500;
constexpr double kBlockedGoalMs = 250;
constexpr int kFreezeMs = 20000;
// The guard thaws the disk this long after the freeze should this process be gone by then.
constexpr int kFreezeGuardMs = kFreezeMs + 5000;
constexpr double kPinAnswerGoalMs = 1000;
constexpr double kFrozenPassGoalMs = 500;
constexpr int kAppDiskMegabytes = 256;
const QStringList kPassGoalSteps { QStringLiteral("login"), QStringLiteral("unlock"),
    QStringLiteral("resident open"), QStringLiteral("page open") };
const QStringList kSteps { QStringLiteral("start"), QStringLiteral("configuration"), QStringLiteral("login"),
    QStringLiteral("unlock"), QStringLiteral("resident open"), QStringLiteral("page open"),
    QStringLiteral("page close"), QStringLiteral("new page"), QStringLiteral("write"),
    QStringLiteral("Save & Send"), QStringLiteral("lock") };
// The steps a frozen disk is frozen from (the driver's --hold).
const QStringList kFrozenFrom { QStringLiteral("login"), QStringLiteral("unlock"),
    QStringLiteral("page close"), QStringLiteral("new page") };

double nowMs()
{
    return Bench::StallWatch::steadyNs() / 1e6;
}

// A span on the monotonic clock, in ms (the driver's times and this process's alike).
struct Span
{
    double beganMs = -1;
    double endedMs = -1;
    bool isNull() const { return beganMs < 0; }
    double ms() const { return endedMs - beganMs; }
    // Some of it lies within the other span.
    bool meets(const Span &other) const
    {
        return !isNull() && !other.isNull() && beganMs < other.endedMs && endedMs > other.beganMs;
    }
};

struct Step
{
    double longestMs = -1;
    double cpuMs = 0;
    double blockedMs = 0;
    Span span;
    // Its passes of at least 50 ms.
    QVector<Span> passes;
};

struct Run
{
    bool done = false;
    long delayedSyncs = 0;
    QMap<QString, Step> steps;
    // Save & Send's own handling of the tap.
    Span save;
    // The frozen disk's: from just before the freeze to just after the thaw (null without one),
    // and the time from the PIN to the dashboard (-1 unless frozen from the unlock).
    Span frozen;
    double pinAnswerMs = -1;
};

// The frozen disk's run: the application folder on a loop disk of its own, frozen when the driver
// holds at the step it is frozen from, thawed after kFreezeMs or at the end of the run.
class FrozenAppDisk
{
public:
    FrozenAppDisk(Run &run, const QString &frozenAt)
        : m_run(run)
        , m_frozenAt(frozenAt)
    {
        m_thawTimer.setSingleShot(true);
        m_thawTimer.setTimerType(Qt::PreciseTimer);
        m_thawTimer.setInterval(kFreezeMs);
        QObject::connect(&m_thawTimer, &QTimer::timeout, [this] { thaw(); });
    }

    // Mounts a new, empty disk on the (empty) application folder.
    bool mount(const TempAppDir &app, QString *error)
    {
        const QString image = app.path() + QStringLiteral("/appdisk.img");
        if (!LoopDisk::format(image, kAppDiskMegabytes, error))
            return false;
        if (m_disk.mount(image, app.appDir()))
            return true;
        *error = m_disk.error();
        return false;
    }

    QString frozenAt() const { return m_frozenAt; }
    bool froze() const { return !m_run.frozen.isNull(); }

    // The driver holds: the disk freezes, then the driver goes on.
    void freeze(QProcess &driver)
    {
        const double before = nowMs();
        m_freeze = std::make_unique<GuardedFreeze>(m_disk.mountPoint(), kFreezeGuardMs);
        if (m_freeze->isFrozen())
            m_run.frozen = Span { before, -1 };
        else
            std::printf("    the disk did not freeze\n");
        m_thawTimer.start();
        m_sinceFreeze.start();
        m_goAtMs = nowMs();
        driver.write("GO\n");
    }

    void stepEnded(const QString &step)
    {
        if (step == QLatin1String("unlock") && m_frozenAt == step && froze())
            m_run.pinAnswerMs = m_run.steps.value(step).span.endedMs - m_goAtMs;
    }

    void thaw()
    {
        m_thawTimer.stop();
        if (m_freeze && m_freeze->isFrozen()) {
            m_freeze->thaw();
            m_run.frozen.endedMs = nowMs();
            std::printf("    thawed after %.1f s\n", m_sinceFreeze.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    }

private:
    Run &m_run;
    const QString m_frozenAt;
    LoopDisk m_disk;
    std::unique_ptr<GuardedFreeze> m_freeze; // thaws before the disk is unmounted
    QTimer m_thawTimer;
    QElapsedTimer m_sinceFreeze;
    double m_goAtMs = -1;
};

// Reads the driver's lines as they come: its passes and steps, the save's own time, the syncs it
// delayed, HOLD (handed to the frozen disk), DONE; any other line (a STUCK line) is shown.
class DriverLines
{
public:
    DriverLines(QProcess &driver, Run &run, FrozenAppDisk *frozen)
        : m_driver(driver)
        , m_run(run)
        , m_frozen(frozen)
        , m_reader(driver, [this](const QByteArray &line) { read(line); })
    {
    }

    void waitForEnd() { m_reader.waitForEnd(); }

private:
    void read(const QByteArray &line)
    {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "PASS" && words.size() == 3) {
            m_passes.append(Span { words.at(1).toDouble(), words.at(2).toDouble() });
        } else if (words.value(0) == "SAVE" && words.size() == 3) {
            m_run.save = Span { words.at(1).toDouble(), words.at(2).toDouble() };
        } else if (words.value(0) == "STEP" && words.size() == 7) {
            const QString name = QString::fromUtf8(words.at(1)).replace(QLatin1Char('_'), QLatin1Char(' '));
            const Step step { words.at(2).toDouble(), words.at(3).toDouble(), words.at(4).toDouble(),
                Span { words.at(5).toDouble(), words.at(6).toDouble() }, m_passes };
            m_passes.clear();
            m_run.steps.insert(name, step);
            std::printf("    %-14s longest pass %9.1f ms, blocked %9.1f ms in all, took %9.1f ms\n",
                qPrintable(name), step.longestMs, step.blockedMs, step.span.ms());
            std::fflush(stdout);
            if (m_frozen)
                m_frozen->stepEnded(name);
        } else if (words.value(0) == "SYNCS") {
            m_run.delayedSyncs = words.value(1).toLong();
        } else if (words.value(0) == "HOLD" && m_frozen) {
            m_frozen->freeze(m_driver);
        } else if (words.value(0) == "DONE") {
            m_run.done = true;
            if (m_frozen)
                m_frozen->thaw();
        } else if (words.value(0) != "PEAK") {
            std::printf("    %s\n", line.constData());
            std::fflush(stdout);
        }
    }

    QProcess &m_driver;
    Run &m_run;
    FrozenAppDisk *m_frozen;
    // The passes of the step under way.
    QVector<Span> m_passes;
    Bench::DriverLineReader m_reader;
};

// One run of the nurse's steps on a new device, with the syncs under slowFolder (relative to the
// application folder, "." for all of it; none when null) delayMs late; with frozenAt, on a disk
// frozen from that step (one of kFrozenFrom) instead.
Run runDriver(const QString &program, const QString &slowFolder, int delayMs, int stacksMs,
    const QString &frozenAt = QString())
{
    Run run;
    TempAppDir app;
    TestCertificates authority(QStringLiteral("Slow Disk Benchmark CA"));
    const QString caFile = app.path() + QStringLiteral("/ca.pem");
    const TestCertificates::Identity identity
        = authority.issue({ QStringLiteral("127.0.0.1"), QStringLiteral("localhost") });
    DemoCareServer server(app.path() + QStringLiteral("/server"));
    std::unique_ptr<FrozenAppDisk> frozen;
    if (!frozenAt.isEmpty()) {
        frozen = std::make_unique<FrozenAppDisk>(run, frozenAt);
        QString error;
        if (!app.isValid() || !frozen->mount(app, &error)) {
            std::printf("FAIL: no disk of its own for the application folder: %s\n", qPrintable(error));
            return run;
        }
    }
    if (!app.isValid() || !authority.writeAuthorityPem(caFile) || identity.isNull()
        || !server.startDemo(identity.certificate, identity.key)
        || !Bench::prepareFirstStart(app, server.url())) {
        std::printf("FAIL: cannot prepare the device and care server in %s\n", qPrintable(app.path()));
        return run;
    }
    PrivateBus bus(app.deviceRoot());
    if (!bus.isValid()) {
        std::printf("FAIL: no private bus: %s\n", qPrintable(bus.errorString()));
        return run;
    }

    const DemoFixture &fixture = server.fixture();
    const DemoFixture::User &nurse = fixture.users().first();
    QString resident;
    for (const QJsonValue &value : fixture.residents(1, DemoFixture::kResidentCount)) {
        const QJsonObject record = value.toObject();
        if (!record.value(QStringLiteral("pageInfoData")).toArray().isEmpty()) {
            resident = record.value(QStringLiteral("patient_code")).toString();
            break;
        }
    }

    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VARDEON_EXTRA_CA_FILE"), caFile);
    // The program's IPC keys lie in the temporary folder, its single-instance guard in the runtime
    // folder of the app's own device root: the program of this run starts beside any other one
    // on the machine.
    environment.insert(QStringLiteral("TMPDIR"), app.path());
    if (!slowFolder.isNull()) {
        environment.insert(
            QStringLiteral("VARDEON_BENCH_SLOW_SYNC_DIR"), QDir(app.appDir()).absoluteFilePath(slowFolder));
        environment.insert(QStringLiteral("VARDEON_BENCH_SLOW_SYNC_MS"), QString::number(delayMs));
    }
    driver.setProcessEnvironment(environment);
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    DriverLines lines(driver, run, frozen.get());
    QStringList arguments { QStringLiteral("--stacks"), QString::number(stacksMs) };
    if (frozen)
        arguments << QStringLiteral("--hold")
                  << QString(frozenAt).replace(QLatin1Char(' '), QLatin1Char('_'));
    driver.start(program,
        arguments
            + QStringList { QStringLiteral("--app-dir"), app.appDir(), QStringLiteral("--store"),
                QStringLiteral("Vardeon Demo Pharmacy"), QStringLiteral("--care-home"),
                QStringLiteral("Maple Court Care Home"), QStringLiteral("--unit"),
                QStringLiteral("East Wing"), QStringLiteral("--user"), nurse.userName,
                QStringLiteral("--pin"), nurse.pin, QStringLiteral("--resident-count"),
                QString::number(DemoFixture::kResidentCount), QStringLiteral("--resident"), resident });
    lines.waitForEnd();
    if (frozen) {
        frozen->thaw();
        if (!frozen->froze())
            std::printf(
                "FAIL: the disk was not frozen at the %s (a driver without --hold?)\n", qPrintable(frozenAt));
    }
    if (!run.done)
        std::printf("FAIL: the program did not get through its steps (exit code %d)\n", driver.exitCode());
    return run;
}

// The step's longest pass (CPU in it, blocked in the whole step) and its duration.
QByteArray figure(const Run &run, const QString &step)
{
    const Step s = run.steps.value(step);
    if (s.longestMs < 0)
        return "        -";
    return QByteArray::number(s.longestMs, 'f', 1).rightJustified(9) + " ("
        + QByteArray::number(s.cpuMs, 'f', 1).rightJustified(6) + ", "
        + QByteArray::number(s.blockedMs, 'f', 1).rightJustified(8) + ") "
        + QByteArray::number(s.span.ms() / 1000, 'f', 2).rightJustified(6) + " s";
}

// The quick disk, the slow syncs and the stalled stores, reported in one table; true when their
// goals are met.
bool runDelayedSyncs(const QString &program, const QString &slowFolder, int syncMs, int stallMs, int stacksMs)
{
    std::printf("the nurse's steps on a new device: quick disk; every sync under %s %d ms late; the stores' "
                "folder's syncs %d ms late\n",
        qPrintable(slowFolder), syncMs, stallMs);
    std::printf("  quick disk\n");
    std::fflush(stdout);
    const Run quick = runDriver(program, QString(), 0, stacksMs);
    std::printf("  slow syncs\n");
    std::fflush(stdout);
    const Run slow = runDriver(program, slowFolder, syncMs, stacksMs);
    std::printf("  stalled stores\n");
    std::fflush(stdout);
    const Run stalled = runDriver(program, QStringLiteral("conf"), stallMs, stacksMs);

    std::printf("\nper step: the GUI thread's longest pass in ms (CPU in it, blocked in the whole step) and "
                "the step's duration\n");
    std::printf(
        "%-14s %-45s %-45s %-45s %s\n", "step", "quick disk", "slow syncs", "stalled stores", "slow/quick");
    bool met = quick.done && slow.done && stalled.done;
    for (const QString &step : kSteps) {
        const Step q = quick.steps.value(step);
        const Step s = slow.steps.value(step);
        const Step t = stalled.steps.value(step);
        QByteArray verdicts;
        if (kPassGoalSteps.contains(step)) {
            const bool ok = s.longestMs >= 0 && s.longestMs <= kPassGoalMs;
            met = met && ok;
            verdicts += ok ? " pass<=500 ok" : " pass<=500 MISSED";
        }
        if (step != QLatin1String("start")) {
            const bool ok = t.longestMs >= 0 && t.blockedMs <= kBlockedGoalMs;
            met = met && ok;
            verdicts += ok ? " stores<=250 ok" : " stores<=250 MISSED";
        }
        const double ratio = q.longestMs > 0 && s.longestMs >= 0 ? s.longestMs / q.longestMs : 0;
        std::printf("%-14s %-45s %-45s %-45s %6.1fx%s\n", qPrintable(step), figure(quick, step).constData(),
            figure(slow, step).constData(), figure(stalled, step).constData(), ratio, verdicts.constData());
    }
    std::printf(
        "syncs delayed: slow syncs %ld, stalled stores %ld\n", slow.delayedSyncs, stalled.delayedSyncs);
    std::printf("goals: slow syncs at most %.0f ms a pass at the login, the unlock and the openings; stalled "
                "stores at most %.0f ms blocked a step\n",
        kPassGoalMs, kBlockedGoalMs);
    return met;
}

// The disk frozen from the step frozenAt (one of kFrozenFrom), reported in a table of its own;
// true when its goals are met.
bool runFrozenDisk(const QString &program, int stacksMs, const QString &frozenAt)
{
    const bool atUnlock = frozenAt == QLatin1String("unlock");
    std::printf("\nthe nurse's steps with the application folder's disk frozen from the %s for %d s\n",
        atUnlock ? "unlock's PIN" : qPrintable(frozenAt), kFreezeMs / 1000);
    std::printf("  frozen disk\n");
    std::fflush(stdout);
    const QString reason = FrozenDisk::unavailableReason();
    if (!reason.isEmpty()) {
        std::printf("FAIL: the frozen disk cannot run: %s\n", qPrintable(reason));
        return false;
    }
    const Run frozen = runDriver(program, QString(), 0, stacksMs, frozenAt);

    std::printf(
        "\nper step: the GUI thread's longest pass in ms (CPU in it, blocked in the whole step) and the "
        "step's duration; the longest pass that ran while the disk was frozen\n");
    std::printf("%-14s %-45s %-22s %s\n", "step", "frozen disk", "under way while frozen",
        "longest pass while frozen");
    double longestFrozenMs = 0;
    for (const QString &step : kSteps) {
        const Step s = frozen.steps.value(step);
        double longestHere = -1;
        for (const Span &pass : s.passes) {
            if (!pass.meets(frozen.frozen))
                continue;
            longestHere = qMax(longestHere, pass.ms());
            // Save & Send's own save may wait for the disk: it is said saved once it is there.
            if (!pass.meets(frozen.save))
                longestFrozenMs = qMax(longestFrozenMs, pass.ms());
        }
        QByteArray whileFrozen = longestHere >= 0 ? QByteArray::number(longestHere, 'f', 1) + " ms"
            : s.span.meets(frozen.frozen)         ? QByteArray("none of 50 ms")
                                                  : QByteArray();
        if (step == QLatin1String("Save & Send") && !frozen.save.isNull())
            whileFrozen += QByteArray(whileFrozen.isEmpty() ? "" : "; ") + "the save itself "
                + QByteArray::number(frozen.save.ms(), 'f', 1) + " ms"
                + (frozen.save.meets(frozen.frozen) ? " (its own durable write, frozen)" : "");
        std::printf("%-14s %-45s %-22s %s\n", qPrintable(step), figure(frozen, step).constData(),
            s.span.meets(frozen.frozen) ? "yes" : "", whileFrozen.constData());
    }
    const bool answered = !atUnlock || (frozen.pinAnswerMs >= 0 && frozen.pinAnswerMs <= kPinAnswerGoalMs);
    const bool passes = !frozen.frozen.isNull() && longestFrozenMs <= kFrozenPassGoalMs;
    if (atUnlock)
        std::printf("PIN to dashboard while frozen: %.1f ms (goal at most %.0f ms): %s\n", frozen.pinAnswerMs,
            kPinAnswerGoalMs, answered ? "ok" : "MISSED");
    std::printf("longest pass while frozen, the save's own apart: %s (goal at most %.0f ms): %s\n",
        longestFrozenMs > 0 ? qPrintable(QString::number(longestFrozenMs, 'f', 1) + QStringLiteral(" ms"))
                            : "none of 50 ms",
        kFrozenPassGoalMs, passes ? "ok" : "MISSED");
    return frozen.done && answered && passes;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The private bus takes its policy from the source folder.
    if (qEnvironmentVariableIsEmpty("VARDEON_TEST_SOURCE_DIR"))
        qputenv("VARDEON_TEST_SOURCE_DIR", VARDEON_SOURCE_DIR);
    const QStringList arguments = application.arguments();
    const auto option = [&arguments](const char *name, int fallback) {
        const int at = arguments.indexOf(QLatin1String(name));
        return at > 0 && arguments.value(at + 1).toInt() > 0 ? arguments.value(at + 1).toInt() : fallback;
    };
    const int syncMs = option("--sync-ms", 200);
    const int stallMs = option("--stall-ms", 1000);
    const int stacksMs = option("--stacks", 0);
    const int folderAt = arguments.indexOf(QStringLiteral("--slow-folder"));
    const QString slowFolder = folderAt > 0 ? arguments.value(folderAt + 1) : QStringLiteral(".");
    const int driverAt = arguments.indexOf(QStringLiteral("--driver"));
    const QString program = driverAt > 0 ? arguments.value(driverAt + 1) : QStringLiteral(SLOWDISK_DRIVER);
    const bool frozenOnly = arguments.contains(QStringLiteral("--frozen-only"));

    bool met = frozenOnly || runDelayedSyncs(program, slowFolder, syncMs, stallMs, stacksMs);
    for (const QString &step : kFrozenFrom)
        met = runFrozenDisk(program, stacksMs, step) && met;
    std::printf("%s\n", met ? "PASS" : "FAIL");
    return met ? 0 : 1;
}
