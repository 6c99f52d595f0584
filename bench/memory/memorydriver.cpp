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
#include "framegate.h"
#include "platformpaths.h"
#include "restartnotifier.h"
#include "startup.h"
#include "tabletadapter.h"
#include "view.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int StuckExitCode = 3;
constexpr int ImageReady = 1; // QQuickImageBase::Ready

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A "Vm..." line of /proc/self/status in kB; -1 without it.
qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Every item under root in the item tree (delegates have no QObject parent to find them by).
void collectItems(QQuickItem *root, QList<QQuickItem *> &items)
{
    for (QQuickItem *child : root->childItems()) {
        items << child;
        collectItems(child, items);
    }
}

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

struct Options
{
    QString pin;
    QStringList residents;
    int cycles = 0;
    QSet<int> report;
};

View *mainWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *view = qobject_cast<View *>(window))
            return view;
    }
    return nullptr;
}

// The user of one run: waits (polling the application's state) for each step's condition and a
// frame drawn after it, then acts.
class ResidentVisitor : public QObject
{
public:
    ResidentVisitor(View *view, Options options)
        : m_options(std::move(options))
    {
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_gate.watch(view, this);
        m_root = view->rootObject();
        m_list = m_root->findChild<QQuickItem *>(QStringLiteral("residentList_page"));
        m_detail = m_root->findChild<QQuickItem *>(QStringLiteral("residentDetailPage"));
        m_pages = m_root->findChild<QObject *>(QStringLiteral("rootPageLoader"));
        if (!m_list || !m_detail || !m_pages)
            stuck(QStringLiteral("the main page has no resident pages"));
        until(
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
        until(
            QStringLiteral("the dashboard after the PIN"),
            [this, tile] {
                return !tablet_adapter->property("screenLocked").toBool() && tile && tile->isVisible();
            },
            [this, tile] {
                say(QStringLiteral("RSS login %1").arg(statusKb("VmRSS")));
                QMetaObject::invokeMethod(tile, "clicked");
                until(
                    QStringLiteral("the resident list"), [this] { return m_list->isVisible(); },
                    [this] { open(); });
            });
    }

    void open()
    {
        const QString code = m_options.residents.at(m_cycle % m_options.residents.size());
        QMetaObject::invokeMethod(m_list, "openResident", Q_ARG(QVariant, code));
        until(
            QStringLiteral("the details of %1 with their order pages").arg(code),
            [this, code] {
                return m_detail->isVisible() && m_list->property("patientCode").toString() == code
                    && tilesShown();
            },
            [this] {
                QMetaObject::invokeMethod(m_list, "closeResident");
                until(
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
        m_poll.stop();
        say(QStringLiteral("PEAK %1").arg(statusKb("VmHWM")));
        say(QStringLiteral("DONE"));
        QCoreApplication::exit(0);
    }

    // The opened resident's order tiles on the screen all show their page image.
    bool tilesShown() const
    {
        int shown = 0;
        for (QQuickItem *tile : itemsNamed(m_detail, QStringLiteral("orderTile"))) {
            if (!tile->isVisible())
                continue;
            const QList<QQuickItem *> image = itemsNamed(tile, QStringLiteral("tilePageImage"));
            if (image.isEmpty() || image.first()->property("status").toInt() != ImageReady)
                return false;
            ++shown;
        }
        return shown > 0;
    }

    void until(const QString &what, std::function<bool()> ready, std::function<void()> then)
    {
        m_what = what;
        m_ready = std::move(ready);
        m_then = std::move(then);
        m_gate.reset();
        m_waited.start();
        m_poll.start();
    }

    void poll()
    {
        // What the user waits for is on the screen: a frame drawn after ready() held.
        const bool ready = m_ready();
        if (!m_gate.passed(ready)) {
            if (!ready && m_waited.elapsed() > 60000)
                stuck(m_what);
            return;
        }
        m_poll.stop();
        auto then = std::move(m_then);
        then();
    }

    void stuck(const QString &what)
    {
        QStringList tiles;
        if (m_detail) {
            for (QQuickItem *image : itemsNamed(m_detail, QStringLiteral("tilePageImage")))
                tiles << QStringLiteral("%1:%2")
                             .arg(image->property("status").toInt())
                             .arg(image->property("source").toString());
        }
        say(QStringLiteral("STUCK %1 (details shown: %2; tiles: %3)")
                .arg(what, m_detail && m_detail->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"),
                    tiles.join(QLatin1Char(' '))));
        std::_Exit(StuckExitCode);
    }

    Options m_options;
    QQuickItem *m_root = nullptr;
    QQuickItem *m_list = nullptr;
    QQuickItem *m_detail = nullptr;
    QObject *m_pages = nullptr;
    QTimer m_poll;
    QElapsedTimer m_waited;
    QString m_what;
    std::function<bool()> m_ready;
    std::function<void()> m_then;
    FrameGate m_gate;
    int m_cycle = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (!std::strcmp(argv[i], "--app-dir"))
            PlatformPaths::setApplicationDir(value);
        else if (!std::strcmp(argv[i], "--pin"))
            options.pin = value;
        else if (!std::strcmp(argv[i], "--residents"))
            options.residents = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (!std::strcmp(argv[i], "--cycles"))
            options.cycles = value.toInt();
        else if (!std::strcmp(argv[i], "--report")) {
            for (const QString &k : value.split(QLatin1Char(',')))
                options.report.insert(k.toInt());
        }
    }
    if (options.residents.isEmpty() || options.cycles < 1)
        return 2;

    std::unique_ptr<ResidentVisitor> visitor;
    QObject keeper;
    QObject::connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, &keeper, [&] {
        // The pages are built once the event loop runs.
        QTimer::singleShot(0, &keeper, [&] {
            View *view = mainWindow();
            if (!view || !view->rootObject()) {
                say(QStringLiteral("STUCK no main window"));
                std::_Exit(StuckExitCode);
            }
            visitor = std::make_unique<ResidentVisitor>(view, options);
        });
    });
    QObject::connect(
        RestartNotifier::instance(), &RestartNotifier::applicationEnding, &keeper, [&] { visitor.reset(); });

    int fakeArgc = 1;
    return runApplication(fakeArgc, argv);
}
