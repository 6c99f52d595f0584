// The tablet application (the entry point of the Vardeon program) with a person at the desktop
// mouse and keyboard, for the walk test: every tap, stroke and key reaches the real window through
// the window system's input path (Qt Test's mouse and key functions on the window), with the
// desktop pen translation the program installs itself. The person only looks at the pages (items
// found by name or text); nothing is done through the facade.
//
//   walkdriver --part configure|use --orders DIR --user NAME --pin PIN
//
// --part configure  a new device: configuration and login, up to the loading page
// --part use        the configured, logged-in device: pages written and sent, a lock, a logout
//                   and a new login
// --orders DIR      the demo care server's orders folder, where each sent page lands as <n>/ink.txt
//
// It prints one line per step as it is done ("STEP <what>"), then "WALKED" and ends with exit
// code 0; or "STUCK <what>" with the names of the items on the screen, and exit code 3.
#include "framegate.h"
#include "inkpoints.h"
#include "restartnotifier.h"
#include "startup.h"
#include "view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int StuckExitCode = 3;

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

struct Options
{
    QString orders;
    QString user;
    QString pin;
    QString part;
};

View *mainWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *view = qobject_cast<View *>(window))
            return view;
    }
    return nullptr;
}

// The visible item under root that matches, depth first in the item tree (popups included).
QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (match(root))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, match))
            return found;
    }
    return nullptr;
}

void listNames(QQuickItem *root, QStringList &names)
{
    if (!root || !root->isVisible())
        return;
    if (!root->objectName().isEmpty())
        names << root->objectName();
    for (QQuickItem *child : root->childItems())
        listNames(child, names);
}

// The segments of one stroke of screen points, as the order manager writes them: each point
// joined to the next.
QByteArray strokeInk(const QList<QPoint> &points, const QPoint &origin)
{
    QByteArray ink;
    for (int i = 0; i + 1 < points.size(); ++i)
        ink += InkPoints::pointBytes(points.at(i) - origin, 720.0f / 1404.0f, 932.0f / 1872.0f)
            + InkPoints::pointBytes(points.at(i + 1) - origin, 720.0f / 1404.0f, 932.0f / 1872.0f);
    return ink;
}

class Person : public QObject
{
public:
    Person()
    {
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, this, [this] {
            // The pages are built once the event loop runs.
            QTimer::singleShot(0, this, [this] {
                m_view = mainWindow();
                if (m_view)
                    m_gate.watch(m_view, this);
                m_poll.start();
            });
        });
        connect(RestartNotifier::instance(), &RestartNotifier::applicationEnding, this, [this] {
            m_poll.stop();
            m_view = nullptr;
            // The wait for the step begins again with the next pass's window.
            m_clock.invalidate();
        });
    }

    // What to do once ready() holds and the screen shows it; stuck after timeoutMs (long enough
    // for an instrumented build on a busy machine).
    void then(
        const QString &what, std::function<bool()> ready, std::function<void()> act, int timeoutMs = 60000)
    {
        m_steps.append({ what, std::move(ready), std::move(act), timeoutMs });
    }

    // ---- What the person sees -------------------------------------------------------------------

    QQuickItem *named(const QString &name) const
    {
        return m_view
            ? findItem(m_view->contentItem(), [&](QQuickItem *i) { return i->objectName() == name; })
            : nullptr;
    }
    QQuickItem *withText(const QString &text) const
    {
        return m_view ? findItem(m_view->contentItem(),
                   [&](QQuickItem *i) { return i->property("text").toString() == text; })
                      : nullptr;
    }
    QQuickItem *within(QQuickItem *parent, const QString &name) const
    {
        return findItem(parent, [&](QQuickItem *i) { return i->objectName() == name; });
    }
    bool shows(const QString &name) const { return named(name) != nullptr; }
    QString page() const
    {
        QObject *loader
            = m_view ? m_view->rootObject()->findChild<QObject *>(QStringLiteral("rootPageLoader")) : nullptr;
        return loader ? loader->property("source").toUrl().fileName() : QString();
    }
    View *view() const { return m_view; }

    // ---- What the person does -------------------------------------------------------------------

    static QPoint centre(const QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // A tap with the pen (the left button) or a finger (the right one) on the item's centre.
    void penTap(QQuickItem *item) { click(Qt::LeftButton, item); }
    void fingerTap(QQuickItem *item) { click(Qt::RightButton, item); }
    void click(Qt::MouseButton button, QQuickItem *item)
    {
        if (!item)
            return stuck(QStringLiteral("nothing to tap"));
        QTest::mouseClick(m_view, button, Qt::NoModifier, centre(item));
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_view, c.toLatin1());
    }
    // A stroke with the pen through the points.
    void stroke(const QList<QPoint> &points)
    {
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, points.first());
        for (int i = 1; i < points.size(); ++i)
            QTest::mouseMove(m_view, points.at(i));
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, points.last());
    }

    void stuck(const QString &what)
    {
        QStringList names;
        if (m_view)
            listNames(m_view->contentItem(), names);
        say(QStringLiteral("STUCK %1 (page %2; shown: %3)").arg(what, page(), names.join(QLatin1Char(' '))));
        std::fflush(stdout);
        std::_Exit(StuckExitCode);
    }

private:
    struct Step
    {
        QString what;
        std::function<bool()> ready;
        std::function<void()> act;
        int timeoutMs;
    };

    void poll()
    {
        if (m_busy || !m_view)
            return;
        if (m_steps.isEmpty()) {
            m_poll.stop();
            say(QStringLiteral("WALKED"));
            QCoreApplication::exit(0);
            return;
        }
        if (!m_clock.isValid())
            m_clock.start();
        Step &step = m_steps.first();
        // What a person sees and taps is laid out: a frame drawn after ready() held is on the screen.
        const bool ready = step.ready();
        if (!m_gate.passed(ready)) {
            if (!ready && m_clock.elapsed() > step.timeoutMs)
                stuck(step.what);
            return;
        }
        const Step done = m_steps.takeFirst();
        m_gate.reset();
        m_clock.invalidate();
        m_busy = true;
        done.act();
        m_busy = false;
        say(QStringLiteral("STEP ") + done.what);
    }

    View *m_view = nullptr;
    QTimer m_poll;
    QElapsedTimer m_clock;
    QList<Step> m_steps;
    FrameGate m_gate;
    bool m_busy = false;
};

// The orders the demo care server received: folder number to ink.
QMap<int, QByteArray> sentInks(const QString &orders)
{
    QMap<int, QByteArray> inks;
    for (const QString &name : QDir(orders).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int n = name.toInt(&number);
        QFile ink(orders + QLatin1Char('/') + name + QStringLiteral("/ink.txt"));
        if (number && ink.open(QIODevice::ReadOnly))
            inks.insert(n, ink.readAll());
    }
    return inks;
}

int count(QQuickItem *item)
{
    return item ? item->property("count").toInt() : 0;
}

// Chooses entry in the drop-down list name with the given button: opens the list, then taps the
// entry. With tapToAsk, a first tap on the list while it is empty asks for its entries (the
// configuration page's store list); other lists fill themselves.
void choose(
    Person &p, const QString &name, const QString &entry, Qt::MouseButton button, bool tapToAsk = false)
{
    if (tapToAsk) {
        p.then(
            QStringLiteral("%1 asked for its entries").arg(name), [&p, name] { return p.shows(name); },
            [&p, name] {
                if (count(p.named(name)) == 0)
                    p.click(Qt::LeftButton, p.named(name));
            });
    }
    p.then(
        QStringLiteral("%1 offers entries").arg(name),
        [&p, name] {
            QQuickItem *list = p.named(name);
            return list && count(list) > 0 && !list->property("popupVisible").toBool();
        },
        [&p, name, button] { p.click(button, p.named(name)); });
    p.then(
        QStringLiteral("%1 shows %2").arg(name, entry), [&p, entry] { return p.withText(entry) != nullptr; },
        [&p, entry, button] { p.click(button, p.withText(entry)); });
    p.then(
        QStringLiteral("%1 chose %2").arg(name, entry),
        [&p, name, entry] {
            QQuickItem *list = p.named(name);
            return list && !list->property("popupVisible").toBool()
                && list->property("currentText").toString() == entry;
        },
        [] {});
}

// The PIN tapped on the lock page's pad.
void unlock(Person &p, const QString &pin)
{
    p.then(
        QStringLiteral("the lock page's pad for %1").arg(pin),
        [&p] { return p.shows(QStringLiteral("pinPad")); },
        [&p, pin] {
            for (const QChar digit : pin)
                p.penTap(p.named(QStringLiteral("pinKey") + digit));
        });
}

// Opens a page for writing with a pen tap on opener, writes on it with the pen, sends it with
// the finger, answers the print question and checks that the demo care server got exactly the
// ink drawn. The page's strokes start at a place of its own (serial).
void writePage(Person &p, const Options &o, const QString &editor, const QString &opener, int serial,
    std::shared_ptr<QString> printer)
{
    auto strokes = std::make_shared<QList<QList<QPoint>>>();
    auto before = std::make_shared<QMap<int, QByteArray>>();
    auto origin = std::make_shared<QPoint>();
    p.then(
        QStringLiteral("%1 tapped with the pen").arg(opener), [&p, opener] { return p.shows(opener); },
        [&p, o, opener, before] {
            *before = sentInks(o.orders);
            p.penTap(p.named(opener));
        });
    p.then(
        QStringLiteral("strokes drawn on %1").arg(editor),
        [&p, editor] {
            QQuickItem *page = p.named(editor);
            return page && page->property("writingEnabled").toBool()
                && !p.view()->rootObject()->property("loadingIndicatorVisible").toBool();
        },
        [&p, serial, strokes, origin] {
            *origin = p.view()->minPoint();
            for (int s = 0; s < 3; ++s) {
                QList<QPoint> points;
                QPoint at(300 + 100 * serial + 40 * s, 500 + 150 * s);
                for (int i = 0; i < 6; ++i, at += QPoint(15, 4 * (i % 3)))
                    points << at;
                p.stroke(points);
                strokes->append(points);
            }
        });
    p.then(
        QStringLiteral("Save & Send on %1 with the finger").arg(editor),
        [&p, editor] {
            QQuickItem *page = p.named(editor);
            return page && p.within(page, QStringLiteral("saveSendButton"));
        },
        [&p, editor] { p.fingerTap(p.within(p.named(editor), QStringLiteral("saveSendButton"))); });
    p.then(
        QStringLiteral("the print question names the printer"),
        [&p] { return p.shows(QStringLiteral("printCopyBox")); },
        [&p, printer] {
            // The question names the printer, the same one on every page.
            const QString question = p.named(QStringLiteral("printCopyBox"))->property("text").toString();
            say(QStringLiteral("PRINT ") + question);
            if (question.endsWith(QLatin1String("\"\"")))
                p.stuck(QStringLiteral("the print question names no printer: ") + question);
            if (printer->isEmpty())
                *printer = question;
            else if (question != *printer)
                p.stuck(QStringLiteral("the print question changed from %1 to %2").arg(*printer, question));
            p.fingerTap(p.named(QStringLiteral("printSubmitButton")));
        });
    p.then(
        QStringLiteral("the outcome of Save & Send"),
        [&p] { return p.shows(QStringLiteral("bubbleSingleButton")); },
        [&p] { p.fingerTap(p.named(QStringLiteral("bubbleSingleButton"))); }, 60000);
    p.then(
        QStringLiteral("the care server has the page's ink"),
        [o, before] { return sentInks(o.orders).size() > before->size(); },
        [&p, o, before, strokes, origin] {
            QByteArray expected;
            for (const QList<QPoint> &points : qAsConst(*strokes))
                expected += strokeInk(points, *origin);
            const QMap<int, QByteArray> now = sentInks(o.orders);
            for (auto it = now.begin(); it != now.end(); ++it) {
                if (before->contains(it.key()))
                    continue;
                say(QStringLiteral("SENT %1 %2").arg(it.key()).arg(QString::fromUtf8(it.value())));
                if (it.value() != expected.mid(1))
                    p.stuck(QStringLiteral("order %1 holds other ink than drawn: %2")
                                .arg(it.key())
                                .arg(QString::fromUtf8(expected.mid(1))));
            }
        },
        60000);
}

// Logs in as the user: chosen from the list, the PIN typed on the desktop keyboard.
void logIn(Person &p, const Options &o)
{
    choose(p, QStringLiteral("userList"), o.user, Qt::LeftButton);
    p.then(
        QStringLiteral("the PIN typed"),
        [&p] {
            QQuickItem *field = p.named(QStringLiteral("passwordField"));
            return field && field->isEnabled();
        },
        [&p, o] {
            p.penTap(p.named(QStringLiteral("passwordField")));
            p.type(o.pin);
            // The field took the keys.
            if (p.named(QStringLiteral("passwordField"))->property("text").toString() != o.pin)
                p.stuck(QStringLiteral("the PIN did not reach the field"));
            // Enter submits (the Submit button waits until the on-screen keyboard is gone).
            QTest::keyClick(p.view(), Qt::Key_Return);
        });
}

// A prescription page for the first resident of the list, from the dashboard.
void prescription(Person &p, const Options &o, int serial, std::shared_ptr<QString> printer)
{
    p.then(
        QStringLiteral("the residents"), [&p] { return p.shows(QStringLiteral("residentTile")); },
        [&p] { p.penTap(p.named(QStringLiteral("residentTile"))); });
    p.then(
        QStringLiteral("a resident"), [&p] { return p.shows(QStringLiteral("residentCard0")); },
        [&p] { p.penTap(p.named(QStringLiteral("residentCard0"))); });
    writePage(p, o, QStringLiteral("prescriptionEditor"), QStringLiteral("writePrescriptionButton"), serial,
        printer);
    p.then(
        QStringLiteral("the dashboard"), [&p] { return p.shows(QStringLiteral("drawerEntry0")); },
        [&p] { p.penTap(p.named(QStringLiteral("drawerEntry0"))); });
}

// The first start of the device: the configuration page's three lists and "Finish", then the
// login, which ends on the loading page (a next start goes to the lock page).
void configure(Person &p, const Options &o)
{
    choose(p, QStringLiteral("storeList"), QStringLiteral("Vardeon Demo Pharmacy"), Qt::LeftButton, true);
    choose(p, QStringLiteral("facilityList"), QStringLiteral("Maple Court Care Home"), Qt::RightButton);
    choose(p, QStringLiteral("unitList"), QStringLiteral("East Wing"), Qt::LeftButton);
    p.then(
        QStringLiteral("Finish"), [&p] { return p.shows(QStringLiteral("finishButton")); },
        [&p] { p.penTap(p.named(QStringLiteral("finishButton"))); });
    logIn(p, o);
    p.then(
        QStringLiteral("the loading page"), [&p] { return p.page() == QLatin1String("LoadingPage.qml"); },
        [] {});
}

// The next start of the configured and logged-in device: the lock page, pages written and sent,
// a lock, a logout and a new login.
void use(Person &p, const Options &o)
{
    auto printer = std::make_shared<QString>();
    unlock(p, o.pin);
    p.then(
        QStringLiteral("unlocked"), [&p] { return !p.shows(QStringLiteral("pinPad")); }, [] {});
    prescription(p, o, 1, printer);

    // An admission page the same way.
    writePage(p, o, QStringLiteral("admissionEditor"), QStringLiteral("admissionTile"), 2, printer);

    // A lock with a wrong PIN, then the right one.
    p.then(
        QStringLiteral("the side menu"), [&p] { return p.shows(QStringLiteral("drawerToggle")); },
        [&p] { p.penTap(p.named(QStringLiteral("drawerToggle"))); });
    p.then(
        QStringLiteral("lock"), [&p] { return p.shows(QStringLiteral("lockButton")); },
        [&p] { p.penTap(p.named(QStringLiteral("lockButton"))); });
    unlock(p, QStringLiteral("0000"));
    p.then(
        QStringLiteral("still locked after a wrong PIN"),
        [&p] {
            QQuickItem *lock = p.named(QStringLiteral("LockPage"));
            return lock && p.shows(QStringLiteral("pinPad"))
                && lock->property("passcode").toString().isEmpty();
        },
        [] {});
    unlock(p, o.pin);
    p.then(
        QStringLiteral("unlocked again"), [&p] { return !p.shows(QStringLiteral("pinPad")); }, [] {});

    // A logout, a new login (its loading page, its lock page), and the print question again.
    p.then(
        QStringLiteral("the profile menu"), [&p] { return p.shows(QStringLiteral("rmPageProfile")); },
        [&p] { p.penTap(p.named(QStringLiteral("rmPageProfile"))); });
    p.then(
        QStringLiteral("Logout"), [&p] { return p.shows(QStringLiteral("rmPageLogout")); },
        [&p] { p.penTap(p.named(QStringLiteral("rmPageLogout"))); });
    p.then(
        QStringLiteral("logout confirmed"), [&p] { return p.shows(QStringLiteral("bubbleAcceptButton")); },
        [&p] { p.penTap(p.named(QStringLiteral("bubbleAcceptButton"))); });
    logIn(p, o);
    p.then(
        QStringLiteral("the lock page after the loading page"),
        [&p] { return p.shows(QStringLiteral("pinPad")); }, [] {}, 200000);
    unlock(p, o.pin);
    p.then(
        QStringLiteral("unlocked after the new login"), [&p] { return !p.shows(QStringLiteral("pinPad")); },
        [] {});
    prescription(p, o, 3, printer);
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (!std::strcmp(argv[i], "--orders"))
            options.orders = value;
        else if (!std::strcmp(argv[i], "--user"))
            options.user = value;
        else if (!std::strcmp(argv[i], "--pin"))
            options.pin = value;
        else if (!std::strcmp(argv[i], "--part"))
            options.part = value;
    }

    Person person;
    // The window has the keyboard's focus, as the desktop gives it to the window shown.
    person.then(
        QStringLiteral("the window has the focus"),
        [&person] {
            if (!person.view()->isActive())
                person.view()->requestActivate();
            return person.view()->isActive();
        },
        [] {});
    if (options.part == QLatin1String("configure"))
        configure(person, options);
    else if (options.part == QLatin1String("use"))
        use(person, options);
    else
        return 2;
    int fakeArgc = 1;
    return runApplication(fakeArgc, argv);
}
