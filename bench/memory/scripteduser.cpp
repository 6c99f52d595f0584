/*
 * Provides the helpers the memory benchmarks' scripted users share, and the StepWaiter that paces
 * them. runWithUser starts the application and, once it reports starting, builds the user from the
 * main View on the next turn of the event loop. The user then drives the application through
 * StepWaiter::until, which keeps one pending step, polls its condition every 10 ms and runs its
 * continuation once the FrameGate passes. say() writes the RSS, PEAK, DONE and STUCK lines the
 * parent reads; finish() and stuck() end the run.
 */
#include "scripteduser.h"

#include "platformpaths.h"
#include "restartnotifier.h"
#include "startup.h"
#include "view.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>

#include <cstdio>
#include <cstdlib>

namespace ScriptedUser {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

qint64 statusKb(const QByteArray &field)
{
    // This is the Linux process status file; where it cannot be opened every field reads as -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

namespace {

// Goes depth first, each parent before its children, over the visual children rather than the
// QObject children.
void collectItems(QQuickItem *root, QList<QQuickItem *> &items)
{
    for (QQuickItem *child : root->childItems()) {
        items << child;
        collectItems(child, items);
    }
}

} // namespace

QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &prefix)
{
    QList<QQuickItem *> all;
    collectItems(root, all);
    QList<QQuickItem *> named;
    for (QQuickItem *item : qAsConst(all)) {
        if (item->objectName().startsWith(prefix))
            named << item;
    }
    return named;
}

bool orderTilesShown(QQuickItem *detailPage)
{
    int shown = 0;
    for (QQuickItem *tile : itemsNamed(detailPage, QStringLiteral("orderTile"))) {
        if (!tile->isVisible())
            continue;
        const QList<QQuickItem *> image = itemsNamed(tile, QStringLiteral("tilePageImage"));
        // A single visible tile without a ready image makes the answer false. Hidden tiles are
        // skipped, and with no visible tile the answer is false too.
        if (image.isEmpty() || image.first()->property("status").toInt() != ImageReady)
            return false;
        ++shown;
    }
    return shown > 0;
}

View *mainWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *view = qobject_cast<View *>(window))
            return view;
    }
    return nullptr;
}

QHash<QString, QString> namedArguments(int argc, char **argv)
{
    QHash<QString, QString> named;
    // Pairs from argv[1] on: "--cycles 5 --report 1" gives two entries. A trailing name with no
    // value is dropped, and a repeated name keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2)
        named.insert(QString::fromLocal8Bit(argv[i]), QString::fromLocal8Bit(argv[i + 1]));
    return named;
}

QSet<int> reportedCycles(const QString &value)
{
    QSet<int> cycles;
    for (const QString &k : value.split(QLatin1Char(',')))
        cycles.insert(k.toInt());
    return cycles;
}

int runWithUser(char **argv, const QString &appDir, std::function<std::unique_ptr<QObject>(View *)> makeUser)
{
    if (!appDir.isEmpty())
        PlatformPaths::setApplicationDir(appDir);
    std::unique_ptr<QObject> user;
    // keeper is the context of both connections and of the timer, so none of them fires after
    // runWithUser returns.
    QObject keeper;
    QObject::connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, &keeper, [&] {
        // The pages are built once the event loop runs.
        QTimer::singleShot(0, &keeper, [&] {
            View *view = mainWindow();
            if (!view || !view->rootObject()) {
                say(QStringLiteral("STUCK no main window"));
                // _Exit skips destructors and stream flushing; say() has already flushed the line.
                std::_Exit(StuckExitCode);
            }
            user = makeUser(view);
        });
    });
    QObject::connect(
        RestartNotifier::instance(), &RestartNotifier::applicationEnding, &keeper, [&] { user.reset(); });

    // argc 1 passes only argv[0] to the application, not the benchmark's named arguments.
    int argc = 1;
    return runApplication(argc, argv);
}

} // namespace ScriptedUser

StepWaiter::StepWaiter(QQuickWindow *window, std::function<QString()> describe)
    : m_describe(std::move(describe))
{
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
    m_gate.watch(window, this);
}

void StepWaiter::until(
    const QString &what, std::function<bool()> ready, std::function<void()> then, int timeoutMs)
{
    m_timeoutMs = timeoutMs;
    m_what = what;
    m_ready = std::move(ready);
    m_then = std::move(then);
    // Any step still pending is replaced: its condition and continuation are overwritten, and the
    // gate and the time-out clock start again.
    m_gate.reset();
    m_waited.start();
    m_poll.start();
}

void StepWaiter::finish()
{
    m_poll.stop();
    ScriptedUser::say(QStringLiteral("PEAK %1").arg(ScriptedUser::statusKb("VmHWM")));
    ScriptedUser::say(QStringLiteral("DONE"));
    QCoreApplication::exit(0);
}

void StepWaiter::poll()
{
    // What the user waits for is on the screen: a frame drawn after ready() held.
    const bool ready = m_ready();
    if (!m_gate.passed(ready)) {
        // The time-out counts only while the condition is false; once it holds, the wait for the
        // gate's frame has no time-out.
        if (!ready && m_waited.elapsed() > m_timeoutMs)
            stuck(m_what);
        return;
    }
    m_poll.stop();
    // Moved out before it runs, because the continuation usually calls until() again, which
    // assigns m_then while the continuation is still running.
    auto then = std::move(m_then);
    then();
}

void StepWaiter::stuck(const QString &what) const
{
    // describe adds what the screen shows to the STUCK line.
    ScriptedUser::say(QStringLiteral("STUCK %1%2").arg(what, m_describe ? m_describe() : QString()));
    std::_Exit(ScriptedUser::StuckExitCode);
}

void StepWaiter::openResident(
    QQuickItem *listPage, QQuickItem *detailPage, const QString &code, std::function<void()> then)
{
    QMetaObject::invokeMethod(listPage, "openResident", Q_ARG(QVariant, code));
    until(
        QStringLiteral("the details of %1 with their order pages").arg(code),
        [listPage, detailPage, code] {
            // patientCode is checked as well, so details still showing an earlier resident do not
            // count.
            return detailPage->isVisible() && listPage->property("patientCode").toString() == code
                && ScriptedUser::orderTilesShown(detailPage);
        },
        std::move(then));
}
