// The tablet application (the entry point of the Vardeon program with its main window) with a
// nurse taking the steps of a first shift on a new device, for the slow-disk benchmark, with its
// syncs delayed as slowsync.h says. Each step starts with what the nurse does and ends once its
// outcome shows on the screen:
//   start           the program's first pass until the configuration page lists the stores
//   configuration   the care home, the unit and the configuration, until the login page lists
//                   the users
//   login           the PIN on the login page, until the residents and the paper types are in,
//                   the calls that fetch their order pages are all answered, and the main
//                   window shows (the loading page's bar is skipped once they are)
//   unlock          the PIN on the lock page, until the dashboard shows
//   resident open   a resident's card, until the details show the order pages
//   page open       the newest order page, until the editor shows its form
//   page close      the editor left unwritten, until the details show again
//   new page        a new prescription page, until the editor takes the pen
//   write           two strokes, as soon as the editor takes the pen, until the pen's events are
//                   handled
//   Save & Send     the button, as soon as it shows, until the outcome shows
//   lock            the lock, until the lock page shows
// Nothing the nurse does waits for the disk: she writes as soon as the editor takes the pen, and
// taps Save & Send as soon as its button shows.
//
//   slowdiskdriver --app-dir DIR --store S --care-home H --unit U --user NAME --pin PIN
//                  --resident-count N --resident CODE [--stacks MS] [--hold STEP]
//
// --stacks MS: whenever the GUI thread stays away from its event loop that long in a step (and
// every such time again while it stays away), its stack goes to standard error.
// --hold STEP: once the step STEP ('_' for a space: login, unlock, page_close, new_page) has begun,
// the nurse says HOLD and does what begins it when a line (or the end) comes on standard input:
// the benchmark changes the disk meanwhile.
//
// One line each, flushed; times ("at") are milliseconds on the monotonic clock (CLOCK_MONOTONIC),
// which the benchmark reads as well:
//   PASS <began at> <ended at>              a pass of the GUI thread away from its event loop of
//                                           at least 50 ms, in the step that ends next
//   SAVE <began at> <ended at>              Save & Send's own handling of the tap: the save of the
//                                           page, on the GUI thread
//   STEP <name> <longest> <cpu> <blocked> <began at> <ended at>
//                                           the step's longest pass of the GUI thread away from
//                                           its event loop (ms), the CPU time it used in that
//                                           pass, the time the thread was blocked in the whole
//                                           step (ms, see StallWatch), and when the step began
//                                           and ended; names with '_'
//   SYNCS <n>                               the syncs delayed in the whole run
//   HOLD                                    the step held waits for a line on standard input
//   DONE                                    the last step is done; the program ends with 0
//   STUCK <what>                            the application did not get where the nurse waited
#include "facilitylogin.h"
#include "pagegestures.h"
#include "scripteduser.h"
#include "slowsync.h"
#include "stackwatchdog.h"
#include "stallwatch.h"
#include "tabletadapter.h"
#include "view.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QSocketNotifier>

#include <cerrno>
#include <memory>

#include <unistd.h>

using namespace ScriptedUser;

namespace {

// A step may wait for every sync of the login's files: 200 ms each on the slow disk.
constexpr int kStepTimeoutMs = 600000;
// The passes reported one by one.
constexpr double kReportedPassMs = 50;

struct Options
{
    Facility facility;
    QString resident;
    int stacksMs = 0;
    // The step the nurse holds at, '_' for a space; none when empty.
    QString holdAt;
};

QString monotonicMs(qint64 steadyNs)
{
    return QString::number(steadyNs / 1e6, 'f', 1);
}

class Nurse : public QObject
{
public:
    Nurse(View *view, Options options)
        : m_options(std::move(options))
        , m_view(view)
        , m_steps(view)
    {
        m_root = view->rootObject();
        auto *pages = m_root->findChild<QObject *>(QStringLiteral("rootPageLoader"));
        if (m_options.stacksMs > 0)
            m_watchdog = std::make_unique<Bench::StackWatchdog>(m_stalls, m_options.stacksMs);
        m_stalls.recordPassesOver(kReportedPassMs);
        if (!pages)
            m_steps.stuck(QStringLiteral("the main window has no page loader"));
        m_login = std::make_unique<FacilityLogin>(m_steps, pages, m_options.facility, kStepTimeoutMs);
        begin(QStringLiteral("start"));
        m_login->awaitConfigurationPage([this] {
            end();
            configure();
        });
    }

private:
    void begin(const QString &step)
    {
        m_step = step;
        m_stepBegan = Bench::StallWatch::steadyNs();
        m_stalls.start();
        if (m_watchdog)
            m_watchdog->watching = true;
    }

    void end()
    {
        if (m_watchdog)
            m_watchdog->watching = false;
        const Bench::StallWatch::Longest stall = m_stalls.stop();
        const qint64 ended = Bench::StallWatch::steadyNs();
        for (const Bench::StallWatch::Pass &pass : m_stalls.passes())
            say(QStringLiteral("PASS %1 %2").arg(monotonicMs(pass.beganNs), monotonicMs(pass.endedNs)));
        say(QStringLiteral("STEP %1 %2 %3 %4 %5 %6")
                .arg(stepName(m_step))
                .arg(stall.wallMs, 0, 'f', 1)
                .arg(stall.cpuInLongestMs, 0, 'f', 1)
                .arg(stall.blockedTotalMs, 0, 'f', 1)
                .arg(monotonicMs(m_stepBegan), monotonicMs(ended)));
    }

    static QString stepName(QString step) { return step.replace(QLatin1Char(' '), QLatin1Char('_')); }

    // Does what begins the step now, or, held at this step, once the benchmark says so.
    void holdIfAt(const QString &step, std::function<void()> then)
    {
        if (m_options.holdAt == stepName(step))
            hold(std::move(then));
        else
            then();
    }

    void until(const QString &what, std::function<bool()> ready, std::function<void()> then)
    {
        m_steps.until(what, std::move(ready), std::move(then), kStepTimeoutMs);
    }

    void configure()
    {
        begin(QStringLiteral("configuration"));
        m_login->configure([this] {
            end();
            logIn();
        });
    }

    // No call of the engine queued or under way for a second on end: the prefetch of the order
    // pages that follows the residents is done.
    bool callsSettled()
    {
        if (tablet_adapter->hasQueuedCalls() || tablet_adapter->callsInFlight() > 0) {
            m_idle.invalidate();
            return false;
        }
        if (!m_idle.isValid())
            m_idle.start();
        return m_idle.elapsed() >= 1000;
    }

    void logIn()
    {
        begin(QStringLiteral("login"));
        holdIfAt(QStringLiteral("login"), [this] {
            m_login->logIn(
                QStringLiteral("the residents, their order pages and the paper types after the login"),
                [this] { return callsSettled(); },
                [this] {
                    end();
                    unlock();
                });
        });
    }

    void unlock()
    {
        m_window = m_root->findChild<QObject *>(QStringLiteral("tabletWindowProperties"));
        m_list = m_root->findChild<QQuickItem *>(QStringLiteral("residentList_page"));
        m_detail = m_root->findChild<QQuickItem *>(QStringLiteral("residentDetailPage"));
        m_editor = m_root->findChild<QQuickItem *>(QStringLiteral("prescriptionEditor"));
        m_bubble = m_root->findChild<QQuickItem *>(QStringLiteral("notificationBubble"));
        auto *tile = m_root->findChild<QQuickItem *>(QStringLiteral("residentTile"));
        if (!m_window || !m_list || !m_detail || !m_editor || !m_bubble || !tile)
            m_steps.stuck(QStringLiteral("the pages of the main window"));
        // Begun before the hold: a pass that keeps the PIN from going in counts for the unlock.
        begin(QStringLiteral("unlock"));
        holdIfAt(QStringLiteral("unlock"), [this, tile] { enterPin(tile); });
    }

    // Says HOLD and goes on once a line, or the end, comes on standard input.
    void hold(std::function<void()> then)
    {
        say(QStringLiteral("HOLD"));
        m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        connect(m_input.get(), &QSocketNotifier::activated, this, [this, then] {
            char byte = 0;
            const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
            if ((n > 0 && byte != '\n') || (n < 0 && (errno == EINTR || errno == EAGAIN)))
                return;
            m_input->setEnabled(false);
            then();
        });
    }

    void enterPin(QQuickItem *tile)
    {
        if (tablet_adapter->property("screenLocked").toBool())
            tablet_adapter->unlockScreen(m_options.facility.pin);
        until(
            QStringLiteral("the dashboard after the PIN"),
            [tile] { return !tablet_adapter->property("screenLocked").toBool() && tile->isVisible(); },
            [this, tile] {
                end();
                QMetaObject::invokeMethod(tile, "clicked");
                until(
                    QStringLiteral("the resident list"), [this] { return m_list->isVisible(); },
                    [this] { openResident(); });
            });
    }

    void openResident()
    {
        begin(QStringLiteral("resident open"));
        const QString code = m_options.resident;
        QMetaObject::invokeMethod(m_list, "openResident", Q_ARG(QVariant, code));
        until(
            QStringLiteral("the details of %1 with their order pages").arg(code),
            [this, code] {
                return m_detail->isVisible() && m_list->property("patientCode").toString() == code
                    && orderTilesShown(m_detail);
            },
            [this] {
                end();
                openNewestPage();
            });
    }

    void openNewestPage()
    {
        begin(QStringLiteral("page open"));
        QMetaObject::invokeMethod(m_detail, "openOrder", Q_ARG(QVariant, 0));
        until(
            QStringLiteral("the newest order page in the editor"),
            [this] {
                if (!m_editor->isVisible() || m_list->property("awaitingEditor").toBool())
                    return false;
                auto *form = m_editor->findChild<QQuickItem *>(QStringLiteral("_prescriptionBackground"));
                return form && form->property("status").toInt() == ImageReady;
            },
            [this] {
                end();
                closePage();
            });
    }

    void closePage()
    {
        begin(QStringLiteral("page close"));
        holdIfAt(QStringLiteral("page close"), [this] { leavePage(); });
    }

    void leavePage()
    {
        QMetaObject::invokeMethod(m_editor, "exitEditor");
        until(
            QStringLiteral("the details again"),
            [this] { return !m_editor->isVisible() && m_detail->isVisible(); },
            [this] {
                end();
                newPage();
            });
    }

    void newPage()
    {
        begin(QStringLiteral("new page"));
        holdIfAt(QStringLiteral("new page"), [this] { askForNewPage(); });
    }

    void askForNewPage()
    {
        QMetaObject::invokeMethod(m_window, "writeNewPrescription");
        until(
            QStringLiteral("the prescription editor open for writing"),
            [this] { return m_editor->isVisible() && m_editor->property("writingEnabled").toBool(); },
            [this] {
                end();
                write();
            });
    }

    // Two strokes at once (the page keeps the ink while its files are being made). Then Save & Send.
    void write()
    {
        begin(QStringLiteral("write"));
        writeTwoStrokes(m_view);
        end();
        if (!tablet_adapter->property("writingStarted").toBool())
            m_steps.stuck(QStringLiteral("the strokes on the new page"));
        showButtons();
    }

    void tap(const QString &name, QQuickItem *parent)
    {
        if (!tapItem(m_view, parent, name))
            m_steps.stuck(QStringLiteral("%1 to tap").arg(name));
    }

    // Writing hides the editor's buttons; the button in its corner brings them back.
    void showButtons()
    {
        auto *bar = showEditorButtons(m_view, m_editor);
        if (!bar)
            m_steps.stuck(QStringLiteral("the editor's buttons"));
        until(
            QStringLiteral("the editor's buttons"), [bar] { return bar->isVisible(); },
            [this] { saveAndSend(); });
    }

    // Runs the nurse's action that saves the page and says how long the program took over it.
    void timeSave(const std::function<void()> &action)
    {
        const qint64 began = Bench::StallWatch::steadyNs();
        action();
        say(QStringLiteral("SAVE %1 %2").arg(monotonicMs(began), monotonicMs(Bench::StallWatch::steadyNs())));
    }

    // The outcome of Save & Send; a printer being set, the editor first asks whether to print:
    // the nurse does not.
    void saveAndSend()
    {
        begin(QStringLiteral("Save & Send"));
        timeSave([this] { tap(QStringLiteral("saveSendButton"), m_editor); });
        auto *question = m_editor->findChild<QQuickItem *>(QStringLiteral("printQuestion"));
        until(
            QStringLiteral("the outcome of Save & Send or the print question"),
            [this, question] { return m_bubble->isVisible() || (question && question->isVisible()); },
            [this] {
                if (m_bubble->isVisible())
                    return outcome();
                timeSave([this] { QMetaObject::invokeMethod(m_editor, "send", Q_ARG(QVariant, false)); });
                until(
                    QStringLiteral("the outcome of Save & Send"), [this] { return m_bubble->isVisible(); },
                    [this] { outcome(); });
            });
    }

    void outcome()
    {
        end();
        const QString message = m_window->property("text").toString();
        if (!message.contains(QLatin1String("saved")) && !message.contains(QLatin1String("sent")))
            m_steps.stuck(QStringLiteral("a saved page (the editor said: %1)").arg(message));
        tap(QStringLiteral("bubbleSingleButton"), m_bubble);
        until(
            QStringLiteral("the editor closed"), [this] { return !m_editor->isVisible(); },
            [this] { lock(); });
    }

    void lock()
    {
        begin(QStringLiteral("lock"));
        tablet_adapter->lockScreen();
        until(
            QStringLiteral("the lock page"), [] { return tablet_adapter->property("screenLocked").toBool(); },
            [this] {
                end();
                say(QStringLiteral("SYNCS %1").arg(SlowSync::delayedSyncs()));
                m_steps.finish();
            });
    }

    Options m_options;
    View *m_view;
    StepWaiter m_steps;
    std::unique_ptr<FacilityLogin> m_login;
    Bench::StallWatch m_stalls;
    std::unique_ptr<Bench::StackWatchdog> m_watchdog;
    std::unique_ptr<QSocketNotifier> m_input;
    QString m_step;
    qint64 m_stepBegan = 0;
    QElapsedTimer m_idle;
    QQuickItem *m_root = nullptr;
    QObject *m_window = nullptr;
    QQuickItem *m_list = nullptr;
    QQuickItem *m_detail = nullptr;
    QQuickItem *m_editor = nullptr;
    QQuickItem *m_bubble = nullptr;
};

} // namespace

int main(int argc, char *argv[])
{
    const QHash<QString, QString> arguments = namedArguments(argc, argv);
    const auto text = [&arguments](const char *name) { return arguments.value(QLatin1String(name)); };
    Options options;
    options.facility = Facility::fromArguments(arguments);
    options.resident = text("--resident");
    options.stacksMs = text("--stacks").toInt();
    options.holdAt = text("--hold");
    if (options.resident.isEmpty())
        return 2;
    return runWithUser(
        argv, text("--app-dir"), [&options](View *view) { return std::make_unique<Nurse>(view, options); });
}
