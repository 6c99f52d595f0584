// The tablet application (the entry point of the Vardeon program, its pages, facade, order
// manager and device back end) with a scripted user, for the whole-application crash test:
// in every pass it opens blank prescription pages and new admission books as the resident and
// dashboard pages do, writes on them with pen events delivered to the main window, taps
// "Save & Send" and answers the outcome message, one page after another until it is killed.
//
//   appcrashdriver --app-dir DIR --serial N --resident CODE --pin PIN [--restart-after K] [--idle]
//
// --resident CODE    the resident whose pages are written
// --pin PIN          the user's PIN, for the lock page
// --serial N         the first page's number: each page's first stroke starts at a point of its
//                    own, so no two pages of a test carry the same ink
// --restart-after K  the facade restarts the application in place after K saved pages
// --idle             writes nothing, only reports that the application is up
//
// It prints, one line each, flushed at once:
//   READY                  the resident pages are shown (once per pass)
//   SAVED <ink>            the prescription editor reported the page as saved (sent or kept
//                          for sending), with the ink its working file held at "Save & Send"
//   BOOK <ink>             the same for each written page of an admission book, followed by
//   BOOKSAVED              once the book's pages are listed
//   NOTSAVED <message>     the editor reported that the page was not saved
//   STUCK <what>           the application did not get where the user waited for it to go
#include "framegate.h"
#include "inktext.h"
#include "penevents.h"
#include "platformpaths.h"
#include "restartnotifier.h"
#include "startup.h"
#include "tabletadapter.h"
#include "transactionmanager.h"
#include "view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

struct Options
{
    int serial = 0;
    QString resident = QStringLiteral("P1");
    QString pin;
    int restartAfter = -1;
    bool idle = false;
};

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One user of one pass: lives from the start of the event loop to its end.
class ScriptedUser : public QObject
{
public:
    ScriptedUser(View *view, const Options &options, int &serial, int &saved)
        : m_view(view)
        , m_options(options)
        , m_serial(serial)
        , m_saved(saved)
        , m_random(quint32(options.serial) * 7919u + quint32(serial))
    {
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_gate.watch(view, this);
        m_root = view->rootObject();
        m_window = m_root->findChild<QObject *>(QStringLiteral("tabletWindowProperties"));
        m_prescription = m_root->findChild<QQuickItem *>(QStringLiteral("prescriptionEditor"));
        m_admission = m_root->findChild<QQuickItem *>(QStringLiteral("admissionEditor"));
        m_bubble = m_root->findChild<QQuickItem *>(QStringLiteral("notificationBubble"));
        if (!m_window || !m_prescription || !m_admission || !m_bubble) {
            say(QStringLiteral("STUCK the main page has no editors"));
            return;
        }
        // Up once the resident pages are on the screen (the screen then locks itself).
        auto *pages = m_root->findChild<QObject *>(QStringLiteral("rootPageLoader"));
        untilShown(
            QStringLiteral("the resident pages were not shown"),
            [this, pages] {
                return m_view->isExposed() && pages
                    && pages->property("source").toUrl().fileName() == QLatin1String("AppWindow.qml");
            },
            [this] {
                say(QStringLiteral("READY"));
                if (!m_options.idle)
                    nextPage();
            });
    }

private:
    // Waits (polling the application's own state) until ready() holds, then runs then();
    // reports STUCK after timeoutMs.
    void until(
        const QString &what, std::function<bool()> ready, std::function<void()> then, int timeoutMs = 60000)
    {
        m_what = what;
        m_ready = std::move(ready);
        m_then = std::move(then);
        m_waited.start();
        m_timeout = timeoutMs;
        m_gate.reset();
        m_onScreen = false;
        m_poll.start();
    }

    // The same, and then() only once a frame drawn after ready() held is on the screen: what a
    // user sees and taps is laid out (a row places its buttons when the window draws).
    void untilShown(const QString &what, std::function<bool()> ready, std::function<void()> then)
    {
        until(what, std::move(ready), std::move(then));
        m_onScreen = true;
    }

    void poll()
    {
        const bool ready = m_ready();
        if (m_onScreen ? m_gate.passed(ready) : ready) {
            m_poll.stop();
            auto then = std::move(m_then);
            then();
            return;
        }
        if (m_waited.elapsed() > m_timeout) {
            m_poll.stop();
            say(QStringLiteral("STUCK ") + m_what);
        }
    }

    void nextPage()
    {
        if (tablet_adapter->property("screenLocked").toBool()) {
            // The lock page's PIN.
            tablet_adapter->unlockScreen(m_options.pin);
            return until(
                QStringLiteral("the screen did not unlock"),
                [] { return !tablet_adapter->property("screenLocked").toBool(); }, [this] { nextPage(); });
        }
        if (m_options.restartAfter >= 0 && m_saved >= m_options.restartAfter) {
            m_options.restartAfter = -1;
            tablet_adapter->restart();
            return;
        }
        if (m_random.bounded(4) == 0)
            writeAdmissionBook();
        else
            writePrescription();
    }

    // ---- A prescription page: the resident page's "write a new prescription" -----------------

    void writePrescription()
    {
        // The resident is opened as its tile does, then the new page as the resident page does.
        tablet_adapter->getPatientDetails_api(m_options.resident, High);
        const QStringList before = workingInkFiles();
        QMetaObject::invokeMethod(m_window, "writeNewPrescription");
        untilShown(
            QStringLiteral("the prescription editor did not open for writing"),
            [this] {
                return m_prescription->isVisible() && m_prescription->property("writingEnabled").toBool();
            },
            [this, before] {
                // The page's files are made on the pool once it is open.
                const auto opened = [this, before] {
                    QStringList names = workingInkFiles();
                    for (const QString &name : before)
                        names.removeAll(name);
                    return names;
                };
                untilShown(
                    QStringLiteral("the new page has no working ink file of its own"),
                    [opened] { return opened().size() == 1; },
                    [this, opened] {
                        const QString ink = TransactionManager::instance()->dataDir()
                            + QStringLiteral("prescriptionOrders") + QLatin1Char('/') + opened().first();
                        writeOn(ink, 1 + int(m_random.bounded(3)), [this](const QByteArray &written) {
                            saveAndSend(m_prescription, [written](const QString &message, bool saved) {
                                say(saved ? QStringLiteral("SAVED ") + QString::fromUtf8(written.mid(1))
                                          : QStringLiteral("NOTSAVED ") + message);
                            });
                        });
                    });
            });
    }

    QStringList workingInkFiles() const
    {
        return QDir(TransactionManager::instance()->dataDir() + QStringLiteral("prescriptionOrders"))
            .entryList({ QStringLiteral("*.swbin") }, QDir::Files);
    }

    // ---- A new admission book of one to three pages: the dashboard's "new admission" ----------

    void writeAdmissionBook()
    {
        m_bookInks.clear();
        m_bookPages = 1 + int(m_random.bounded(3));
        QMetaObject::invokeMethod(m_window, "createNewAdmission");
        writeBookPage(0);
    }

    void writeBookPage(int index)
    {
        untilShown(
            QStringLiteral("admission page %1 did not open for writing").arg(index + 1),
            [this, index] {
                return m_admission->isVisible() && m_admission->property("writingEnabled").toBool()
                    && m_admission->property("pageIndex").toInt() == index
                    && !m_root->property("loadingIndicatorVisible").toBool()
                    && TransactionManager::instance()->admissionBookPages().size() > index;
            },
            [this, index] {
                const QString ink = TransactionManager::instance()
                                        ->admissionBookPages()
                                        .at(index)
                                        .toObject()
                                        .value(QStringLiteral("operating_ink_File"))
                                        .toString();
                writeOn(ink, 1 + int(m_random.bounded(2)), [this, index](const QByteArray &written) {
                    m_bookInks << written.mid(1);
                    if (index + 1 < m_bookPages) {
                        return showButtons(m_admission, [this, index] {
                            if (tap(QStringLiteral("newPageButton"), m_admission))
                                writeBookPage(index + 1);
                        });
                    }
                    saveAndSend(m_admission, [this](const QString &message, bool saved) {
                        if (!saved)
                            return say(QStringLiteral("NOTSAVED ") + message);
                        for (const QByteArray &ink : qAsConst(m_bookInks))
                            say(QStringLiteral("BOOK ") + QString::fromUtf8(ink));
                        say(QStringLiteral("BOOKSAVED"));
                    });
                });
            });
    }

    // ---- The pen and the buttons ------------------------------------------------------------

    // Writes strokes on the open page, waits until its working ink file holds exactly the points
    // they make (the pen may reach the order manager through a queue), then goes on with that ink.
    void writeOn(const QString &inkFile, int strokes, std::function<void(const QByteArray &)> then)
    {
        const int expected = writeStrokes(strokes);
        until(
            QStringLiteral("the working ink does not hold the %1 points written").arg(expected),
            [inkFile, expected] { return inkElementCount(readAll(inkFile)) == expected; },
            [inkFile, then] { then(readAll(inkFile)); }, 10000);
    }

    // Writes strokes with the pen: each of 4 to 9 points 12 pixels apart. The first stroke
    // starts at a point that only this page uses. Returns the ink elements the strokes make.
    int writeStrokes(int strokes)
    {
        const int serial = m_serial++;
        int elements = 0;
        for (int s = 0; s < strokes; ++s) {
            const int points = 4 + int(m_random.bounded(6));
            QPoint at = s == 0 ? QPoint(200 + (serial % 80) * 10, 300 + (serial / 80 % 120) * 8)
                               : QPoint(200 + int(m_random.bounded(900)), 400 + int(m_random.bounded(1000)));
            pen(QEvent::TabletPress, at);
            for (int p = 1; p < points - 1; ++p) {
                at += QPoint(12, 3);
                pen(QEvent::TabletMove, at);
            }
            at += QPoint(12, 3);
            pen(QEvent::TabletRelease, at);
            elements += 2 * (points - 1);
        }
        return elements;
    }

    void pen(QEvent::Type type, const QPoint &screenPoint)
    {
        QTabletEvent event = penTabletEvent(type, penGlobalFor(m_view->geometry(), screenPoint));
        QCoreApplication::sendEvent(m_view, &event);
    }

    // A finger tap on the centre of the visible, enabled item named name inside parent.
    bool tap(const QString &name, QQuickItem *parent)
    {
        auto *item = parent->findChild<QQuickItem *>(name);
        if (!item || !item->isVisible() || !item->isEnabled()) {
            say(QStringLiteral("STUCK %1 cannot be tapped").arg(name));
            return false;
        }
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // The mouse events Qt makes of a touch (the mouse's own buttons are the pen on a host build).
        QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier, Qt::MouseEventSynthesizedByQt);
        QCoreApplication::sendEvent(m_view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton,
            Qt::NoModifier, Qt::MouseEventSynthesizedByQt);
        QCoreApplication::sendEvent(m_view, &release);
        return true;
    }

    // Writing hides an editor's buttons; the button in its corner brings them back. then() runs
    // once they are on the screen.
    void showButtons(QQuickItem *editor, std::function<void()> then)
    {
        auto *bar = editor->findChild<QQuickItem *>(QStringLiteral("bottomBar"));
        if (!bar)
            return say(QStringLiteral("STUCK the editor has no buttons"));
        if (!bar->isVisible())
            tap(QStringLiteral("toggleUtilsButton"), editor);
        untilShown(
            QStringLiteral("the editor's buttons did not come back"), [bar] { return bar->isVisible(); },
            std::move(then));
    }

    // Taps "Save & Send" and waits for the outcome message; saved tells whether the editor
    // reported the page as saved. Acknowledging the message goes on with the next page.
    void saveAndSend(QQuickItem *editor, std::function<void(const QString &, bool)> outcome)
    {
        showButtons(editor, [this, editor, outcome] {
            if (tap(QStringLiteral("saveSendButton"), editor))
                awaitOutcome(editor, outcome);
        });
    }

    void awaitOutcome(QQuickItem *editor, std::function<void(const QString &, bool)> outcome)
    {
        untilShown(
            QStringLiteral("no outcome of Save & Send"), [this] { return m_bubble->isVisible(); },
            [this, editor, outcome] {
                const QString message = m_window->property("text").toString();
                const bool closes = m_window->property("acceptCallback").isValid()
                    && !m_window->property("acceptCallback").isNull();
                const bool saved = closes
                    && (message.contains(QLatin1String("saved")) || message.contains(QLatin1String("sent")));
                outcome(message, saved);
                if (saved)
                    ++m_saved;
                tap(QStringLiteral("bubbleSingleButton"), m_bubble);
                if (!saved) {
                    // The page stays open with its ink: leave it as the user would.
                    QMetaObject::invokeMethod(editor, "discardAndClose");
                }
                until(
                    QStringLiteral("the editor did not close"), [editor] { return !editor->isVisible(); },
                    [this] { nextPage(); });
            });
    }

    View *m_view;
    Options m_options;
    int &m_serial;
    int &m_saved;
    QRandomGenerator m_random;
    QQuickItem *m_root = nullptr;
    QObject *m_window = nullptr;
    QQuickItem *m_prescription = nullptr;
    QQuickItem *m_admission = nullptr;
    QQuickItem *m_bubble = nullptr;
    QTimer m_poll;
    QElapsedTimer m_waited;
    int m_timeout = 0;
    bool m_onScreen = false;
    FrameGate m_gate;
    QString m_what;
    std::function<bool()> m_ready;
    std::function<void()> m_then;
    QList<QByteArray> m_bookInks;
    int m_bookPages = 0;
};

View *mainWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *view = qobject_cast<View *>(window))
            return view;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--app-dir") && hasValue)
            PlatformPaths::setApplicationDir(QString::fromLocal8Bit(argv[++i]));
        else if (!std::strcmp(argv[i], "--serial") && hasValue)
            options.serial = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--resident") && hasValue)
            options.resident = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--pin") && hasValue)
            options.pin = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--restart-after") && hasValue)
            options.restartAfter = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--idle"))
            options.idle = true;
    }

    int serial = options.serial;
    int saved = 0;
    std::unique_ptr<ScriptedUser> user;
    QObject keeper;
    QObject::connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, &keeper, [&] {
        // The pages are built once the event loop runs.
        QTimer::singleShot(0, [&] {
            View *view = mainWindow();
            if (!view || !view->rootObject())
                return say(QStringLiteral("STUCK no main window"));
            user = std::make_unique<ScriptedUser>(view, options, serial, saved);
            options.restartAfter = -1;
        });
    });
    QObject::connect(
        RestartNotifier::instance(), &RestartNotifier::applicationEnding, &keeper, [&] { user.reset(); });

    int fakeArgc = 1;
    return runApplication(fakeArgc, argv);
}
