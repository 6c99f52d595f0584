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
//   Save & Send     the button, once written on, until the outcome shows
//   lock            the lock, until the lock page shows
//
//   slowdiskdriver --app-dir DIR --store S --care-home H --unit U --user NAME --pin PIN
//                  --resident-count N --resident CODE [--stacks MS] [--hold-unlock 1]
//                  [--hold-new-page 1]
//
// --stacks MS: whenever the GUI thread stays away from its event loop that long in a step (and
// every such time again while it stays away), its stack goes to standard error.
// --hold-unlock 1: once the unlock step has begun, the nurse says HOLD and enters the PIN when a
// line (or the end) comes on standard input: the benchmark changes the disk meanwhile.
// --hold-new-page 1: the same once the new page step has begun, before the nurse asks for the page.
//
// One line each, flushed:
//   STEP <name> <longest> <cpu> <blocked>   the step's longest pass of the GUI thread away from
//                                           its event loop (ms), the CPU time it used in that
//                                           pass, and the time the thread was blocked in the
//                                           whole step (ms, see StallWatch); names with '_'
//   SYNCS <n>                               the syncs delayed in the whole run
//   HOLD                                    the unlock's PIN (or the new page) waits for a line on
//                                           standard input
//   DONE                                    the last step is done; the program ends with 0
//   STUCK <what>                            the application did not get where the nurse waited
#include "facilitylogin.h"
#include "pagesender.h"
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

struct Options
{
    Facility facility;
    QString resident;
    int stacksMs = 0;
    bool holdUnlock = false;
    bool holdNewPage = false;
};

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
        m_stalls.start();
        if (m_watchdog)
            m_watchdog->watching = true;
    }

    void end()
    {
        if (m_watchdog)
            m_watchdog->watching = false;
        const Bench::StallWatch::Longest stall = m_stalls.stop();
        say(QStringLiteral("STEP %1 %2 %3 %4")
                .arg(QString(m_step).replace(QLatin1Char(' '), QLatin1Char('_')))
                .arg(stall.wallMs, 0, 'f', 1)
                .arg(stall.cpuInLongestMs, 0, 'f', 1)
                .arg(stall.blockedTotalMs, 0, 'f', 1));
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
        m_login->logIn(
            QStringLiteral("the residents, their order pages and the paper types after the login"),
            [this] { return callsSettled(); },
            [this] {
                end();
                unlock();
            });
    }

    void unlock()
    {
        m_list = m_root->findChild<QQuickItem *>(QStringLiteral("residentList_page"));
        m_detail = m_root->findChild<QQuickItem *>(QStringLiteral("residentDetailPage"));
        m_editor = m_root->findChild<QQuickItem *>(QStringLiteral("prescriptionEditor"));
        auto *tile = m_root->findChild<QQuickItem *>(QStringLiteral("residentTile"));
        if (!m_list || !m_detail || !m_editor || !tile)
            m_steps.stuck(QStringLiteral("the pages of the main window"));
        m_sender = std::make_unique<PageSender>(m_steps, m_view, kStepTimeoutMs);
        // Begun before the hold: a pass that keeps the PIN from going in counts for the unlock.
        begin(QStringLiteral("unlock"));
        if (m_options.holdUnlock)
            hold([this, tile] { enterPin(tile); });
        else
            enterPin(tile);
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
        if (m_options.holdNewPage)
            hold([this] { askForNewPage(); });
        else
            askForNewPage();
    }

    void askForNewPage()
    {
        m_sender->askForNewPage([this] {
            end();
            m_sender->write([this] {
                m_sender->saveAndSend(
                    [this] { begin(QStringLiteral("Save & Send")); }, [this] { end(); }, [this] { lock(); });
            });
        });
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
    QElapsedTimer m_idle;
    std::unique_ptr<PageSender> m_sender;
    QQuickItem *m_root = nullptr;
    QQuickItem *m_list = nullptr;
    QQuickItem *m_detail = nullptr;
    QQuickItem *m_editor = nullptr;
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
    options.holdUnlock = text("--hold-unlock").toInt() == 1;
    options.holdNewPage = text("--hold-new-page").toInt() == 1;
    if (options.resident.isEmpty())
        return 2;
    return runWithUser(
        argv, text("--app-dir"), [&options](View *view) { return std::make_unique<Nurse>(view, options); });
}
