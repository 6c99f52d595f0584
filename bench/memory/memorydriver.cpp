// The tablet application (the entry point of the Vardeon program with its main window) with a
// user who opens residents' details again and again, for the memory benchmark: after the lock
// page's PIN the dashboard's "Resident" tile, then each resident opened as its card does and
// closed as the detail page's back icon does, every time once its order tiles show their pages.
//
//   memorydriver --app-dir DIR --pin PIN --residents CODE,CODE,... --cycles N --report K,K,...
//
// It prints, one line each, flushed at once:
//   RSS login <kB>          resident memory once the dashboard shows after the PIN
//   RSS <k> <kB>            resident memory after the k-th resident was opened and closed again
//                           (for every k of --report)
//   PEAK <kB>               the highest resident memory of the process (VmHWM)
//   DONE                    after cycle N; the program then ends with exit code 0
//   STUCK <what>            the application did not get where the user waited for it to go
//                           (exit code 3)
#include "scripteduser.h"
#include "tabletadapter.h"
#include "view.h"

#include <QQuickItem>

#include <memory>

using namespace ScriptedUser;

namespace {

struct Options
{
    QString pin;
    QStringList residents;
    int cycles = 0;
    QSet<int> report;
};

// The user of one run: waits for each step's condition and a frame drawn after it, then acts.
class ResidentVisitor : public QObject
{
public:
    ResidentVisitor(View *view, Options options)
        : m_options(std::move(options))
        , m_steps(view, [this] { return shownDetails(); })
    {
        m_root = view->rootObject();
        m_list = m_root->findChild<QQuickItem *>(QStringLiteral("residentList_page"));
        m_detail = m_root->findChild<QQuickItem *>(QStringLiteral("residentDetailPage"));
        m_pages = m_root->findChild<QObject *>(QStringLiteral("rootPageLoader"));
        if (!m_list || !m_detail || !m_pages)
            m_steps.stuck(QStringLiteral("the main page has no resident pages"));
        m_steps.until(
            QStringLiteral("the lock page"),
            [this] {
                return m_pages->property("source").toUrl().fileName() == QLatin1String("AppWindow.qml");
            },
            [this] { unlock(); });
    }

private:
    void unlock()
    {
        if (tablet_adapter->property("screenLocked").toBool())
            tablet_adapter->unlockScreen(m_options.pin);
        auto *tile = m_root->findChild<QQuickItem *>(QStringLiteral("residentTile"));
        m_steps.until(
            QStringLiteral("the dashboard after the PIN"),
            [this, tile] {
                return !tablet_adapter->property("screenLocked").toBool() && tile && tile->isVisible();
            },
            [this, tile] {
                say(QStringLiteral("RSS login %1").arg(statusKb("VmRSS")));
                QMetaObject::invokeMethod(tile, "clicked");
                m_steps.until(
                    QStringLiteral("the resident list"), [this] { return m_list->isVisible(); },
                    [this] { open(); });
            });
    }

    void open()
    {
        const QString code = m_options.residents.at(m_cycle % m_options.residents.size());
        m_steps.openResident(m_list, m_detail, code, [this] {
            QMetaObject::invokeMethod(m_list, "closeResident");
            m_steps.until(
                QStringLiteral("the resident list again"),
                [this] { return !m_detail->isVisible() && m_list->isVisible(); }, [this] { closed(); });
        });
    }

    void closed()
    {
        ++m_cycle;
        if (m_options.report.contains(m_cycle))
            say(QStringLiteral("RSS %1 %2").arg(m_cycle).arg(statusKb("VmRSS")));
        if (m_cycle < m_options.cycles)
            return open();
        m_steps.finish();
    }

    // What the detail page shows, for a STUCK line.
    QString shownDetails() const
    {
        QStringList tiles;
        if (m_detail) {
            for (QQuickItem *image : itemsNamed(m_detail, QStringLiteral("tilePageImage")))
                tiles << QStringLiteral("%1:%2")
                             .arg(image->property("status").toInt())
                             .arg(image->property("source").toString());
        }
        return QStringLiteral(" (details shown: %1; tiles: %2)")
            .arg(m_detail && m_detail->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"),
                tiles.join(QLatin1Char(' ')));
    }

    Options m_options;
    QQuickItem *m_root = nullptr;
    QQuickItem *m_list = nullptr;
    QQuickItem *m_detail = nullptr;
    QObject *m_pages = nullptr;
    StepWaiter m_steps;
    int m_cycle = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    const QHash<QString, QString> arguments = namedArguments(argc, argv);
    Options options;
    options.pin = arguments.value(QStringLiteral("--pin"));
    options.residents
        = arguments.value(QStringLiteral("--residents")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    options.cycles = arguments.value(QStringLiteral("--cycles")).toInt();
    options.report = reportedCycles(arguments.value(QStringLiteral("--report")));
    if (options.residents.isEmpty() || options.cycles < 1)
        return 2;

    return runWithUser(argv, arguments.value(QStringLiteral("--app-dir")),
        [&options](View *view) { return std::make_unique<ResidentVisitor>(view, options); });
}
