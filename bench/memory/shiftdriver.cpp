// The tablet application (the entry point of the Vardeon program with its main window) with a
// nurse working a shift, for the shift memory benchmark: she configures the new device for her
// care home and unit, logs in with her PIN, waits for the residents, unlocks the main window and
// opens the resident list. There she searches (one keystroke on the on-screen keyboard), clears the search,
// filters by unit, changes the sort order and turns the page, --list-rounds times each. Then she opens
// residents one after another as their cards do, opens each one's newest order page in the editor as its tile
// does, leaves the editor by its exit button, writes two strokes on a new page for the resident and sends it
// with Save & Send (to the care server), and closes the resident by the back icon; every step once it shows
// on the screen.
//
//   shiftdriver --app-dir DIR --store S --care-home H --unit U --user NAME --pin PIN
//               --resident-count N --residents CODE,CODE,... --list-rounds N --cycles N --report K,K,...
//
// Each memory reading follows a garbage collection of the QML engine. One line each, flushed:
//   RSS login <kB>          once the dashboard shows after the PIN
//   RSS lists <kB>          after the list operations, the list back to all units, default order
//   RSS <k> <kB>            after the k-th resident was opened and closed (each k of --report)
//   PEAK <kB>               the highest resident memory of the process (VmHWM)
//   DONE                    after cycle N; the program then ends with exit code 0
//   STUCK <what>            the application did not get where the user waited for it to go
#include "facilitylogin.h"
#include "pagesender.h"
#include "scripteduser.h"
#include "tabletadapter.h"
#include "view.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QTimer>

#include <memory>

using namespace ScriptedUser;

namespace {

struct Options
{
    Facility facility;
    QStringList residents;
    int listRounds = 0;
    int cycles = 0;
    QSet<int> report;
};

// A minute for each step of the configuration and the login, as for every other step.
constexpr int kStepTimeoutMs = 60000;

const QStringList kUnitChoices { QStringLiteral("East Wing"), QStringLiteral("West Wing"),
    QStringLiteral("All Units") };
const QStringList kSortOrders { QStringLiteral("Name (A-Z)"), QStringLiteral("Name (Z-A)"),
    QStringLiteral("Room# (0-9)"), QStringLiteral("Room# (9-0)"), QStringLiteral("Default") };
const QString kKeys = QStringLiteral("aeilmnorst");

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
        if (!pages)
            m_steps.stuck(QStringLiteral("the main window has no page loader"));
        m_login = std::make_unique<FacilityLogin>(m_steps, pages, m_options.facility, kStepTimeoutMs);
        m_login->awaitConfigurationPage([this] {
            m_login->configure([this] {
                m_login->logIn(QStringLiteral("the residents and paper types after the login"), nullptr,
                    [this] { unlock(); });
            });
        });
    }

private:
    qint64 reading()
    {
        m_view->engine()->collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return statusKb("VmRSS");
    }

    void unlock()
    {
        if (tablet_adapter->property("screenLocked").toBool())
            tablet_adapter->unlockScreen(m_options.facility.pin);
        m_list = m_root->findChild<QQuickItem *>(QStringLiteral("residentList_page"));
        m_detail = m_root->findChild<QQuickItem *>(QStringLiteral("residentDetailPage"));
        auto *tile = m_root->findChild<QQuickItem *>(QStringLiteral("residentTile"));
        if (!m_list || !m_detail || !tile)
            m_steps.stuck(QStringLiteral("the resident pages of the main window"));
        m_search = m_list->findChild<QQuickItem *>(QStringLiteral("residentSearchField"));
        m_grid = m_list->findChild<QQuickItem *>(QStringLiteral("residentGrid"));
        if (!m_search || !m_grid)
            m_steps.stuck(QStringLiteral("the resident list's search and grid"));
        m_sender = std::make_unique<PageSender>(m_steps, m_view, kStepTimeoutMs);
        m_steps.until(
            QStringLiteral("the dashboard after the PIN"),
            [this, tile] { return !tablet_adapter->property("screenLocked").toBool() && tile->isVisible(); },
            [this, tile] {
                say(QStringLiteral("RSS login %1").arg(reading()));
                QMetaObject::invokeMethod(tile, "clicked");
                m_steps.until(
                    QStringLiteral("the resident list"), [this] { return m_list->isVisible(); },
                    [this] { listRound(); });
            });
    }

    // One round of the list operations, each shown before the next.
    void listRound()
    {
        if (m_round == m_options.listRounds) {
            QMetaObject::invokeMethod(m_list, "chooseUnit", Q_ARG(QVariant, QStringLiteral("All Units")));
            tablet_adapter->setResidentSortingCriteria(QStringLiteral("Default"));
            return shown(QStringLiteral("the whole list"), [this] {
                say(QStringLiteral("RSS lists %1").arg(reading()));
                open();
            });
        }
        const int r = m_round++;
        typeKey(kKeys.at(r % kKeys.size()));
        m_steps.until(
            QStringLiteral("the search"), [this] { return !m_search->property("text").toString().isEmpty(); },
            [this, r] {
                QMetaObject::invokeMethod(m_search, "clear");
                shown(QStringLiteral("the cleared search"), [this, r] {
                    QMetaObject::invokeMethod(
                        m_list, "chooseUnit", Q_ARG(QVariant, kUnitChoices.at(r % kUnitChoices.size())));
                    shown(QStringLiteral("the unit"), [this, r] {
                        tablet_adapter->setResidentSortingCriteria(kSortOrders.at(r % kSortOrders.size()));
                        shown(QStringLiteral("the sort order"), [this] {
                            turnPage();
                            shown(QStringLiteral("the page turned"), [this] { listRound(); });
                        });
                    });
                });
            });
    }

    // A key of the on-screen keyboard: its key press, posted to the window's focus object, the
    // search field.
    void typeKey(QChar key)
    {
        if (!m_search->hasActiveFocus())
            m_search->forceActiveFocus();
        const int code = Qt::Key_A + (key.toLatin1() - 'a');
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(key));
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(key));
        QCoreApplication::sendEvent(m_view, &press);
        QCoreApplication::sendEvent(m_view, &release);
    }

    void turnPage()
    {
        for (const char *name : { "gridRightArrow", "gridLeftArrow" }) {
            auto *arrow = m_grid->findChild<QQuickItem *>(QLatin1String(name));
            if (arrow && arrow->property("active").toBool()) {
                QMetaObject::invokeMethod(arrow, "clicked");
                return;
            }
        }
    }

    // A frame drawn after the step.
    void shown(const QString &what, std::function<void()> then)
    {
        m_steps.until(
            what, [] { return true; }, std::move(then));
    }

    void open()
    {
        const QString code = m_options.residents.at(m_cycle % m_options.residents.size());
        m_steps.openResident(m_list, m_detail, code, [this] { openNewestPage(); });
    }

    void openNewestPage()
    {
        QMetaObject::invokeMethod(m_detail, "openOrder", Q_ARG(QVariant, 0));
        m_steps.until(
            QStringLiteral("the newest order page in the editor"),
            [this] {
                QQuickItem *editor = m_root->findChild<QQuickItem *>(QStringLiteral("prescriptionEditor"));
                if (!editor || !editor->isVisible() || m_list->property("awaitingEditor").toBool())
                    return false;
                auto *form = editor->findChild<QQuickItem *>(QStringLiteral("_prescriptionBackground"));
                return form && form->property("status").toInt() == ImageReady;
            },
            [this] {
                QQuickItem *editor = m_root->findChild<QQuickItem *>(QStringLiteral("prescriptionEditor"));
                QMetaObject::invokeMethod(editor, "exitEditor");
                m_steps.until(
                    QStringLiteral("the details again"),
                    [this, editor] { return !editor->isVisible() && m_detail->isVisible(); },
                    [this] { sendNewPage(); });
            });
    }

    // A new page for the resident, written on and sent; then the resident closed.
    void sendNewPage()
    {
        m_sender->askForNewPage([this] {
            m_sender->write([this] {
                m_sender->saveAndSend([] {}, [] {},
                    [this] {
                        m_steps.until(
                            QStringLiteral("the details after Save & Send"),
                            [this] { return m_detail->isVisible(); }, [this] { closeResident(); });
                    });
            });
        });
    }

    void closeResident()
    {
        QMetaObject::invokeMethod(m_list, "closeResident");
        m_steps.until(
            QStringLiteral("the resident list again"),
            [this] { return !m_detail->isVisible() && m_list->isVisible(); }, [this] { closed(); });
    }

    void closed()
    {
        ++m_cycle;
        if (m_options.report.contains(m_cycle))
            say(QStringLiteral("RSS %1 %2").arg(m_cycle).arg(reading()));
        if (m_cycle < m_options.cycles)
            return open();
        m_steps.finish();
    }

    Options m_options;
    View *m_view;
    StepWaiter m_steps;
    std::unique_ptr<FacilityLogin> m_login;
    std::unique_ptr<PageSender> m_sender;
    QQuickItem *m_root = nullptr;
    QQuickItem *m_list = nullptr;
    QQuickItem *m_detail = nullptr;
    QQuickItem *m_search = nullptr;
    QQuickItem *m_grid = nullptr;
    int m_round = 0;
    int m_cycle = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    const QHash<QString, QString> arguments = namedArguments(argc, argv);
    const auto text = [&arguments](const char *name) { return arguments.value(QLatin1String(name)); };
    Options options;
    options.facility = Facility::fromArguments(arguments);
    options.residents = text("--residents").split(QLatin1Char(','), Qt::SkipEmptyParts);
    options.listRounds = text("--list-rounds").toInt();
    options.cycles = text("--cycles").toInt();
    options.report = reportedCycles(text("--report"));
    if (options.residents.isEmpty() || options.cycles < 1)
        return 2;

    return runWithUser(
        argv, text("--app-dir"), [&options](View *view) { return std::make_unique<Nurse>(view, options); });
}
