/*
 * Tests the pen window View, its ink in the shared EPFrameBuffer, its key logging and the relay of
 * input events over a private D-Bus. initTestCase builds one Controller on qGuiApp, a private bus,
 * a service connection that exports the application's adaptors and a client connection where
 * BusListener collects the relayed signals. Each test gets a fresh QQmlEngine and View from init,
 * after the framebuffer is reset and late signals are drained. cleanup destroys both. Pen input
 * goes through pen(), which hands tablet events straight to View::event. The checks look at the
 * view's signals, the framebuffer's recorded updates and pixels, log lines and bus messages.
 */
#include "controller.h"
#include "epframebuffer.h"
#include "logcapture.h"
#include "penevents.h"
#include "privatebus.h"
#include "tabletwindow.h"
#include "view.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTabletEvent>
#include <QTouchDevice>
#include <QtTest>

#include <memory>

namespace {

// The panel rectangle. It is given to every View and is the base for mapping screen points to
// global pen positions.
const QRect Panel(0, 0, 1404, 1872);
// The pen's panel refresh interval as the user sees it, independent of the code's constant.
constexpr qint64 kPenRefreshMs = 20;

QPointF globalFor(const QPoint &p)
{
    return penGlobalFor(Panel, p);
}

QTabletEvent tabletEvent(QEvent::Type type, const QPointF &global)
{
    return penTabletEvent(type, global);
}

// Bounds are inclusive because QRect::bottom() and right() are the last row and column, so exactly
// the rectangle's pixels are checked. It returns at the first non-white pixel.
bool isWhite(const QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// Records the input service's signals as a program on the bus receives them.
class BusListener : public QObject
{
    Q_OBJECT

public:
    // Messages in delivery order, for the whole run; init clears it before each test.
    QList<QDBusMessage> received;

    // Subscribes the take slot to the four input signals on path "/" of the interface, from any
    // sender. The && stops at the first failed connect, so a false result may leave later signals
    // unsubscribed.
    bool listen(QDBusConnection &connection)
    {
        bool ok = true;
        for (const char *member : { "keyEvent", "mouseEvent", "touchEvent", "tabletEvent" })
            ok = ok
                && connection.connect(QString(), QStringLiteral("/"), QStringLiteral("com.olvenra.vardeon"),
                    QString::fromLatin1(member), this, SLOT(take(QDBusMessage)));
        return ok;
    }

    // Demarshals the first argument of message index into Record through its QDBusArgument >>
    // operator. index must be below received.size(), since QList::at does not check it in release
    // builds.
    template<typename Record> Record record(int index) const
    {
        Record value;
        received.at(index).arguments().at(0).value<QDBusArgument>() >> value;
        return value;
    }

public slots:
    void take(const QDBusMessage &message) { received.append(message); }
};

} // namespace

// Slots run in declaration order. init and cleanup run around every test, so each test sees a new
// View but shares the bus, the Controller and the framebuffer singleton.
class TestView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void penMapping_data();
    void penMapping();
    void signalsInOrderWithInk();
    void inkOffSendsOnlyPress();
    void pointsAreRelativeToInkArea();
    void tapRefreshesThreeByThreeWithoutInk();
    void movesAreDrawnAtMostEvery20ms();
    void moveAfter20msIsDrawnAtOnce();
    void refreshRateStaysWithinBudget();
    void strokeIsPaintedIntoFrameBuffer();

    void tabletWindowRunsPenHandler();

    void powerKey_data();
    void powerKey();
    void keyTextNeverLogged();
    void keyCodeLoggedOnlyWithoutText_data();
    void keyCodeLoggedOnlyWithoutText();

    void tabletRecordRoundsPositions();
    void touchRecordKeepsPointOrder();
    void inputSignalsReachTheBusInOrder();
    void recordSignatures_data();
    void recordSignatures();
    void clickableAreasLeaveWithTheWindow();

private:
    void pen(QEvent::Type type, const QPoint &screenPoint);
    // Waits until the listener has count signals, after everything queued went out.
    bool awaitSignals(int count);
    // Returns once every signal relayed so far has reached the listener.
    void settleBus();

    // Root folder for the private bus. It is deleted when the test object goes.
    QTemporaryDir m_deviceRoot;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
    BusListener m_listener;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<Controller> m_controller;
    std::unique_ptr<View> m_view;
    // A process-wide singleton, so its updates and pixels carry over between tests unless init
    // resets them.
    EPFrameBuffer *m_fb = EPFrameBuffer::instance();
};

void TestView::initTestCase()
{
    // One adaptor for the application object, as in the program: QtDBus keeps per-parent
    // relay state that must not outlive its adaptor.
    m_controller = std::make_unique<Controller>(qGuiApp);

    // The application object on a private bus, as start-up registers it, and a program that
    // follows the input signals.
    m_bus = std::make_unique<PrivateBus>(m_deviceRoot.path());
    // The bus's own error text is reported if it failed to start. Every later connection depends
    // on this bus.
    QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
    m_service = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("service")));
    QVERIFY(m_service->isConnected());
    // ExportAdaptors publishes the adaptors attached to qGuiApp, the Controller among them, at
    // "/". This is the object whose signals the listener follows.
    QVERIFY(m_service->registerObject(QStringLiteral("/"), qGuiApp, QDBusConnection::ExportAdaptors));
    // From here on, input the Controller receives is emitted on the service connection.
    m_controller->relayInputOn(*m_service);
    m_client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("client")));
    // Every bus test relies on these subscriptions. A failed one would make awaitSignals time out.
    QVERIFY(m_listener.listen(*m_client));
}

void TestView::settleBus()
{
    // Input still queued in the Controller is sent first, so the pings below come after it on the
    // service connection.
    m_controller->flushInput();
    // The bus keeps the order of one connection's messages: a round trip of the service's
    // connection, then of the listener's, comes back after the signals sent before it.
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"),
        QStringLiteral("Ping"));
    // Blocking calls. Each returns only after the bus has handled everything sent earlier on that
    // connection.
    m_service->call(ping);
    m_client->call(ping);
    // Delivers the signals that arrived during the calls to BusListener::take.
    QCoreApplication::processEvents();
}

bool TestView::awaitSignals(int count)
{
    m_controller->flushInput();
    // Waits up to 10 s for at least count messages, then requires exactly count. A signal the test
    // did not expect also fails.
    return QTest::qWaitFor([&] { return m_listener.received.size() >= count; }, 10000)
        && m_listener.received.size() == count;
}

void TestView::init()
{
    // Clears the framebuffer's pixels and recorded updates so each test measures only its own
    // drawing.
    m_fb->reset();
    // Signals of the previous test may still be on their way: let them arrive, then forget them.
    settleBus();
    // Cleared only after settleBus, so nothing from an earlier test arrives later.
    m_listener.received.clear();
    m_engine = std::make_unique<QQmlEngine>();
    // A fresh View per test starts with ink off and no min point.
    m_view = std::make_unique<View>(m_engine.get(), m_controller.get(), Panel);
}

void TestView::cleanup()
{
    // The view goes before the engine it was built with.
    m_view.reset();
    m_engine.reset();
}

void TestView::pen(QEvent::Type type, const QPoint &screenPoint)
{
    QTabletEvent event = tabletEvent(type, globalFor(screenPoint));
    // Calls View::event directly, without the window system. Screen points are turned into global
    // pen positions by globalFor.
    m_view->event(&event);
}

void TestView::penMapping_data()
{
    QTest::addColumn<QPointF>("global");
    QTest::addColumn<QPoint>("screen");
    QTest::newRow("origin") << QPointF(0, 0) << QPoint(0, 1872);
    QTest::newRow("far corner") << QPointF(1404, 1872) << QPoint(1404, 0);
    QTest::newRow("centre") << QPointF(702, 936) << QPoint(702, 936);
    // A fractional global position must still give a whole screen point.
    QTest::newRow("truncated") << QPointF(100.7, 50.2) << QPoint(37, 1737);
}

void TestView::penMapping()
{
    QFETCH(QPointF, global);
    QFETCH(QPoint, screen);
    QTabletEvent event = tabletEvent(QEvent::TabletPress, global);
    // event_position alone must give the mapping. The same event then drives the signals below.
    QCOMPARE(m_view->event_position(&event), screen);

    QSignalSpy facadeSpy(m_view.get(), &View::penEvent);
    QSignalSpy clickSpy(m_view.get(), &View::penClick);
    // With ink off, a press emits penEvent and penClick with the mapped point.
    m_view->event(&event);
    QCOMPARE(facadeSpy.size(), 1);
    QCOMPARE(facadeSpy.first().at(0).toPoint(), screen);
    QCOMPARE(clickSpy.first().at(0).toPoint(), screen);
}

void TestView::signalsInOrderWithInk()
{
    QStringList order;
    int updatesAtRelease = -1;
    connect(m_view.get(), &View::penEvent, this, [&](QPoint p, QEvent::Type t) {
        // The number is the event type as an int: 92 for TabletPress, 87 for TabletMove, 93 for
        // TabletRelease.
        order << QStringLiteral("tablet %1,%2 %3").arg(p.x()).arg(p.y()).arg(int(t));
        if (t == QEvent::TabletRelease)
            updatesAtRelease = m_fb->updates().size();
    });
    connect(m_view.get(), &View::penMoved, this, [&](QPoint p, QEvent::Type t) {
        order << QStringLiteral("area %1,%2 %3").arg(p.x()).arg(p.y()).arg(int(t));
    });
    connect(m_view.get(), &View::penClick, this,
        [&](QPoint p) { order << QStringLiteral("click %1,%2").arg(p.x()).arg(p.y()); });

    m_view->setInkEnabled(true);
    pen(QEvent::TabletPress, QPoint(10, 20));
    pen(QEvent::TabletMove, QPoint(11, 21));
    pen(QEvent::TabletMove, QPoint(12, 22));
    pen(QEvent::TabletRelease, QPoint(12, 22));

    // With ink on, moves emit penMoved only, the click follows the press directly, and the release
    // reaches penEvent last.
    QCOMPARE(order,
        QStringList({ QStringLiteral("tablet 10,20 92"), QStringLiteral("click 10,20"),
            QStringLiteral("area 11,21 87"), QStringLiteral("area 12,22 87"),
            QStringLiteral("tablet 12,22 93") }));
    // The rest of the stroke is drawn before the release reaches the facade.
    QVERIFY(updatesAtRelease >= 1);
    // No framebuffer update is made after the release signal, so all drawing happened before it.
    QCOMPARE(updatesAtRelease, m_fb->updates().size());
}

void TestView::inkOffSendsOnlyPress()
{
    QSignalSpy tabletSpy(m_view.get(), &View::penEvent);
    QSignalSpy areaSpy(m_view.get(), &View::penMoved);
    QSignalSpy clickSpy(m_view.get(), &View::penClick);

    pen(QEvent::TabletPress, QPoint(100, 100));
    pen(QEvent::TabletMove, QPoint(150, 150));
    pen(QEvent::TabletRelease, QPoint(150, 150));

    QCOMPARE(tabletSpy.size(), 1);
    QCOMPARE(tabletSpy.first().at(1).value<QEvent::Type>(), QEvent::TabletPress);
    QCOMPARE(clickSpy.size(), 1);
    QCOMPARE(areaSpy.size(), 0);
    // With ink off nothing is refreshed or painted around the stroke.
    QVERIFY(m_fb->updates().isEmpty());
    QVERIFY(isWhite(*m_fb->framebuffer(), QRect(90, 90, 70, 70)));
}

void TestView::pointsAreRelativeToInkArea()
{
    m_view->setInkEnabled(true);
    m_view->setMinPoint(QPoint(100, 200));
    QSignalSpy tabletSpy(m_view.get(), &View::penEvent);
    QSignalSpy areaSpy(m_view.get(), &View::penMoved);
    QSignalSpy clickSpy(m_view.get(), &View::penClick);

    pen(QEvent::TabletPress, QPoint(50, 300));
    pen(QEvent::TabletMove, QPoint(60, 310));
    pen(QEvent::TabletRelease, QPoint(60, 310));

    // The facade gets points minus the min point: (50,300) − (100,200) = (−50,100). Negative
    // values are kept.
    QCOMPARE(tabletSpy.at(0).at(0).toPoint(), QPoint(-50, 100));
    // penClick gets the panel point, not shifted by the min point.
    QCOMPARE(clickSpy.at(0).at(0).toPoint(), QPoint(50, 300));
    // (60,310) − (100,200) = (−40,110), the same shift for penMoved and the release.
    QCOMPARE(areaSpy.at(0).at(0).toPoint(), QPoint(-40, 110));
    QCOMPARE(tabletSpy.at(1).at(0).toPoint(), QPoint(-40, 110));
    // The ink itself is drawn where the pen is on the panel.
    QVERIFY(m_fb->updates().last().rect.contains(QPoint(60, 310)));
}

void TestView::tapRefreshesThreeByThreeWithoutInk()
{
    m_view->setInkEnabled(true);
    pen(QEvent::TabletPress, QPoint(500, 600));
    pen(QEvent::TabletRelease, QPoint(500, 600));

    const QVector<EPFrameBuffer::Update> updates = m_fb->updates();
    QCOMPARE(updates.size(), 1);
    // A tap with no move refreshes one 3×3 rectangle centred on the point, from 499 to 501 in x
    // and 599 to 601 in y.
    QCOMPARE(updates.first().rect, QRect(499, 599, 3, 3));
    QCOMPARE(updates.first().waveform, EPFrameBuffer::Mono);
    QCOMPARE(updates.first().mode, EPFrameBuffer::PartialUpdate);
    QCOMPARE(updates.first().sync, false);
    // The 11×11 area around the tap stays white: the tap paints no ink.
    QVERIFY(isWhite(*m_fb->framebuffer(), QRect(495, 595, 11, 11)));
}

void TestView::movesAreDrawnAtMostEvery20ms()
{
    m_view->setInkEnabled(true);
    QElapsedTimer sincePress;
    sincePress.start();
    pen(QEvent::TabletPress, QPoint(100, 100));
    pen(QEvent::TabletMove, QPoint(110, 105));
    // This clock started before the window's, so it shows at least as much time. On a
    // stalled machine the move may have come late enough to be drawn: then the next
    // refresh starts from it.
    const bool firstMoveDrawn = !m_fb->updates().isEmpty();
    // Checked only when less than 20 ms passed. Otherwise a drawn move is allowed and changes the
    // expected rectangles below.
    if (sincePress.elapsed() < kPenRefreshMs)
        QVERIFY(!firstMoveDrawn);

    // Well past the interval, so the next move must be drawn at once.
    QTRY_VERIFY(sincePress.elapsed() > 2 * kPenRefreshMs);
    m_fb->clearUpdates();
    QElapsedTimer sinceRefresh;
    sinceRefresh.start();
    // This move refreshes from the last drawn point. The press at (100,100) gives (99,99) to
    // (121,131), a 1 px margin around all the points. If the first move was already drawn, the
    // rectangle starts at (110,105) instead, which gives (109,104).
    pen(QEvent::TabletMove, QPoint(120, 130));
    // All points since the last refresh go out with this one.
    QCOMPARE(m_fb->updates().size(), 1);
    QCOMPARE(m_fb->updates().first().rect,
        firstMoveDrawn ? QRect(QPoint(109, 104), QPoint(121, 131)) : QRect(QPoint(99, 99), QPoint(121, 131)));

    // Within 20 ms of the refresh above this move should wait. On a slow machine it may be drawn,
    // and secondDrawn records that.
    pen(QEvent::TabletMove, QPoint(90, 140));
    const bool secondMoveDrawn = m_fb->updates().size() > 1;
    if (sinceRefresh.elapsed() < kPenRefreshMs)
        QVERIFY(!secondMoveDrawn);
    m_fb->clearUpdates();

    pen(QEvent::TabletRelease, QPoint(90, 140));
    // The release draws the rest, which continues from the last drawn point.
    QCOMPARE(m_fb->updates().size(), 1);
    QCOMPARE(m_fb->updates().first().rect,
        secondMoveDrawn ? QRect(89, 139, 3, 3) : QRect(QPoint(89, 129), QPoint(121, 141)));
}

// The ink never waits longer than 20 ms: a move that comes 20 ms after the last refresh is drawn.
void TestView::moveAfter20msIsDrawnAtOnce()
{
    m_view->setInkEnabled(true);
    pen(QEvent::TabletPress, QPoint(100, 100));
    // This clock starts after the window's, so it never shows more time than the window's.
    QElapsedTimer sincePress;
    sincePress.start();
    // Turns the event loop until 20 ms have passed since the press, by a clock that started after
    // the view's.
    while (sincePress.elapsed() < kPenRefreshMs)
        QCoreApplication::processEvents();
    m_fb->clearUpdates();
    pen(QEvent::TabletMove, QPoint(140, 100));
    QCOMPARE(m_fb->updates().size(), 1);
    // The move is drawn at once. The refresh spans (100,100) to (140,100) plus 1 px, giving
    // (99,99) to (141,101).
    QCOMPARE(m_fb->updates().first().rect, QRect(QPoint(99, 99), QPoint(141, 101)));
}

void TestView::refreshRateStaysWithinBudget()
{
    m_view->setInkEnabled(true);
    QElapsedTimer clock;
    clock.start();
    pen(QEvent::TabletPress, QPoint(200, 200));
    int moves = 0;
    // Sends moves as fast as possible for about 120 ms.
    while (clock.elapsed() < 120) {
        // Walks along x up to 299 px, then moves down one row, so every point stays on the panel.
        pen(QEvent::TabletMove, QPoint(200 + moves % 300, 200 + moves / 300));
        ++moves;
    }
    const qint64 elapsed = clock.elapsed();
    const int refreshes = m_fb->updates().size();
    QVERIFY2(refreshes >= 1, "moves over more than 20 ms must refresh the panel");
    // At most one refresh per 20 ms plus one. For example, 120 ms allows 120/20 + 1 = 7 updates.
    QVERIFY2(refreshes <= elapsed / kPenRefreshMs + 1,
        qPrintable(
            QStringLiteral("%1 refreshes in %2 ms for %3 moves").arg(refreshes).arg(elapsed).arg(moves)));
}

void TestView::strokeIsPaintedIntoFrameBuffer()
{
    m_view->setInkEnabled(true);
    pen(QEvent::TabletPress, QPoint(300, 400));
    pen(QEvent::TabletMove, QPoint(340, 400));
    pen(QEvent::TabletRelease, QPoint(340, 400));

    const QImage &image = *m_fb->framebuffer();
    // Samples the stroke every 10 px from 300 to 340 on row 400. Each sample must be black.
    for (int x = 300; x <= 340; x += 10)
        QCOMPARE(image.pixel(x, 400), qRgb(0, 0, 0));
    QVERIFY(isWhite(image, QRect(300, 405, 41, 20)));
    // Below the stroke and to the right of its end the panel stays white.
    QVERIFY(isWhite(image, QRect(345, 380, 20, 40)));
    // Every painted pixel lies inside a refreshed rectangle.
    QRect refreshed;
    for (const EPFrameBuffer::Update &u : m_fb->updates())
        refreshed |= u.rect;
    // The union of all refreshed rectangles must cover the painted row with a row on each side, so
    // no ink is left unrefreshed.
    QVERIFY(refreshed.contains(QRect(300, 399, 41, 2)));
}

void TestView::tabletWindowRunsPenHandler()
{
    TabletWindow window;
    window.setGeometry(Panel);
    window.setInkEnabled(true);
    QSignalSpy tabletSpy(&window, &TabletWindow::penEvent);
    QSignalSpy clickSpy(&window, &TabletWindow::penClick);

    QTabletEvent press = tabletEvent(QEvent::TabletPress, globalFor(QPoint(40, 50)));
    // Ignored first, so isAccepted afterwards shows that TabletWindow accepted the event itself.
    press.ignore();
    QCoreApplication::sendEvent(&window, &press);
    QVERIFY(press.isAccepted());
    QTabletEvent release = tabletEvent(QEvent::TabletRelease, globalFor(QPoint(40, 50)));
    QCoreApplication::sendEvent(&window, &release);

    QCOMPARE(clickSpy.size(), 1);
    // The press and the release both reach penEvent. The tap refreshes one 3×3 rectangle.
    QCOMPARE(tabletSpy.size(), 2);
    QCOMPARE(tabletSpy.at(0).at(0).toPoint(), QPoint(40, 50));
    QCOMPARE(m_fb->updates().size(), 1);
    QCOMPARE(m_fb->updates().first().rect, QRect(39, 49, 3, 3));
}

void TestView::powerKey_data()
{
    QTest::addColumn<QList<int>>("events"); // key event types in order
    QTest::addColumn<int>("reports");
    QTest::newRow("press and release") << QList<int> { QEvent::KeyPress, QEvent::KeyRelease } << 1;
    // A release with no press before it reports nothing. A second release or a repeated press
    // still gives one report.
    QTest::newRow("release without press") << QList<int> { QEvent::KeyRelease } << 0;
    QTest::newRow("second release") << QList<int> { QEvent::KeyPress, QEvent::KeyRelease, QEvent::KeyRelease }
                                    << 1;
    QTest::newRow("repeated press") << QList<int> { QEvent::KeyPress, QEvent::KeyPress, QEvent::KeyRelease }
                                    << 1;
}

void TestView::powerKey()
{
    QFETCH(QList<int>, events);
    QFETCH(int, reports);
    QSignalSpy spy(m_view.get(), &View::powerKeyHeld);
    // The window's own clock starts between these two: held at least as long as sincePress,
    // at most as long as beforePress.
    QElapsedTimer beforePress;
    QElapsedTimer sincePress;
    for (int type : events) {
        // beforePress restarts at every press, so in the "repeated press" row the upper bound
        // checks that the hold is timed from the latest press.
        if (type == QEvent::KeyPress)
            beforePress.start();
        else if (sincePress.isValid())
            QTRY_VERIFY(sincePress.elapsed() >= 30);
        QKeyEvent event(QEvent::Type(type), Qt::Key_PowerOff, Qt::NoModifier);
        m_view->event(&event);
        if (type == QEvent::KeyPress)
            sincePress.start();
    }
    QCOMPARE(spy.size(), reports);
    if (reports) {
        // The signal's argument is the held time in milliseconds. It must lie between the two
        // clocks.
        const qint64 elapsed = spy.first().at(0).toLongLong();
        QVERIFY(elapsed >= 30);
        QVERIFY(elapsed <= beforePress.elapsed());
    }
}

void TestView::keyTextNeverLogged()
{
    LogCapture log;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s3cretPIN"));
    m_view->event(&press);
    // Waiting for the bus signal ensures the press was handled, and any log lines about it
    // written.
    QVERIFY(awaitSignals(1));
    // Without any log line the absence check below would prove nothing.
    QVERIFY(!log.messages().isEmpty());
    for (const QString &line : log.messages())
        QVERIFY2(!line.contains(QStringLiteral("s3cret")), qPrintable(line));
    // The text goes to the bus's listeners only.
    QCOMPARE(m_listener.received.first().member(), QStringLiteral("keyEvent"));
    const KeyEvent record = m_listener.record<KeyEvent>(0);
    QCOMPARE(record.type, int(QEvent::KeyPress));
    QCOMPARE(record.key, int(Qt::Key_S));
    QCOMPARE(record.text, QStringLiteral("s3cretPIN"));
    // 1 is QKeyEvent's default repeat count.
    QCOMPARE(record.count, 1);
}

void TestView::keyCodeLoggedOnlyWithoutText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("codeLogged");
    QTest::newRow("PIN digit") << int(Qt::Key_4) << QStringLiteral("4") << false;
    QTest::newRow("letter") << int(Qt::Key_S) << QStringLiteral("s") << false;
    QTest::newRow("shifted letter") << int(Qt::Key_Q) << QStringLiteral("Q") << false;
    QTest::newRow("space") << int(Qt::Key_Space) << QStringLiteral(" ") << false;
    QTest::newRow("power") << int(Qt::Key_PowerOff) << QString() << true;
    QTest::newRow("function") << int(Qt::Key_F1) << QString() << true;
    QTest::newRow("navigation") << int(Qt::Key_Left) << QString() << true;
}

// The codes of text keys spell what was typed: only keys without text show their code.
void TestView::keyCodeLoggedOnlyWithoutText()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, codeLogged);
    LogCapture log;
    // Press, then release, so both log lines are produced.
    for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        m_view->event(&event);
    }
    QStringList lines;
    for (const QString &line : log.messages())
        if (line.startsWith(QStringLiteral("Key event")))
            lines << line;
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).contains(QStringLiteral("KeyPress")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(QStringLiteral("KeyRelease")), qPrintable(lines.at(1)));
    for (const QString &line : lines)
        QVERIFY2(line.contains(QString::number(key)) == codeLogged, qPrintable(line));
}

void TestView::tabletRecordRoundsPositions()
{
    QTabletEvent event(QEvent::TabletMove, QPointF(10.5, 20.4), QPointF(30.6, 40.5), QTabletEvent::Stylus,
        QTabletEvent::Pen, 0.25, 3, 4, 0, 0, 0, Qt::ShiftModifier, 7, Qt::NoButton, Qt::LeftButton);
    const TabletEvent record = TabletEvent::fromEvent(event);
    QCOMPARE(record.type, int(QEvent::TabletMove));
    // Positions are rounded to the nearest integer: 10.5 to 11, 20.4 to 20, 30.6 to 31, 40.5 to
    // 41.
    QCOMPARE(record.pos, QPoint(11, 20));
    QCOMPARE(record.globalPos, QPoint(31, 41));
    QCOMPARE(record.pressure, 0.25);
    QCOMPARE(record.uniqueId, qint64(7));
    QCOMPARE(record.buttons, int(Qt::LeftButton));

    // The bus receives the type alone.
    m_view->event(&event);
    QVERIFY(awaitSignals(1));
    const QDBusMessage message = m_listener.received.first();
    QCOMPARE(message.member(), QStringLiteral("tabletEvent"));
    // On the bus the record carries one int, the event type. The other fields are not sent.
    QCOMPARE(message.signature(), QStringLiteral("(i)"));
    QCOMPARE(m_listener.record<TabletEvent>(0).type, int(QEvent::TabletMove));
}

void TestView::touchRecordKeepsPointOrder()
{
    QTouchDevice device;
    device.setName(QStringLiteral("panel"));
    device.setType(QTouchDevice::TouchScreen);
    QTouchEvent::TouchPoint first(5);
    first.setPos(QPointF(1, 2));
    first.setState(Qt::TouchPointPressed);
    QTouchEvent::TouchPoint second(3);
    second.setPos(QPointF(3, 4));
    second.setState(Qt::TouchPointMoved);
    QTouchEvent event(QEvent::TouchUpdate, &device, Qt::NoModifier,
        Qt::TouchPointPressed | Qt::TouchPointMoved, { first, second });
    // Given straight to the Controller, without the window.
    m_controller->emitableTouchEvent(&event);
    QVERIFY(awaitSignals(1));
    QCOMPARE(m_listener.received.first().member(), QStringLiteral("touchEvent"));
    const TouchEvent record = m_listener.record<TouchEvent>(0);
    QCOMPARE(record.device, QStringLiteral("panel"));
    QCOMPARE(record.touchPoints.size(), 2);
    // Ids 5 then 3 come out in the event's order, not sorted by id.
    QCOMPARE(record.touchPoints.at(0).id, 5);
    QCOMPARE(record.touchPoints.at(0).pos, QPointF(1, 2));
    QCOMPARE(record.touchPoints.at(1).id, 3);
    QCOMPARE(record.touchPoints.at(1).state, int(Qt::TouchPointMoved));
}

// The window hands every input event over without waiting for the bus; the signals arrive in
// the order of the events, a stroke's moves included, however fast they come.
void TestView::inputSignalsReachTheBusInOrder()
{
    m_view->setInkEnabled(true);
    QStringList expected;
    QList<int> tabletTypes;
    pen(QEvent::TabletPress, QPoint(100, 100));
    tabletTypes << QEvent::TabletPress;
    // 200 moves between press and release make 202 tablet signals. With the key and the mouse
    // press, 204 signals in all.
    for (int i = 1; i <= 200; ++i) {
        pen(QEvent::TabletMove, QPoint(100 + i, 100 + i / 2));
        tabletTypes << QEvent::TabletMove;
    }
    pen(QEvent::TabletRelease, QPoint(300, 200));
    tabletTypes << QEvent::TabletRelease;
    for (int i = 0; i < tabletTypes.size(); ++i)
        expected << QStringLiteral("tabletEvent");
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    m_view->event(&key);
    QMouseEvent mouse(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(5, 6), QPointF(7, 8), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    m_view->event(&mouse);
    expected << QStringLiteral("keyEvent") << QStringLiteral("mouseEvent");

    QVERIFY(awaitSignals(expected.size()));
    QStringList members;
    for (const QDBusMessage &message : m_listener.received)
        members << message.member();
    // Every tablet signal comes before the key and the mouse event, in the order they were
    // handled.
    QCOMPARE(members, expected);
    for (int i = 0; i < tabletTypes.size(); ++i)
        QCOMPARE(m_listener.record<TabletEvent>(i).type, tabletTypes.at(i));
    // The mouse event is the last message.
    const MouseEvent record = m_listener.record<MouseEvent>(expected.size() - 1);
    QCOMPARE(record.localPos, QPointF(5, 6));
    QCOMPARE(record.screenPos, QPointF(7, 8));
}

void TestView::recordSignatures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("signature");
    QTest::newRow("key") << qMetaTypeId<KeyEvent>() << "(iiisbi)";
    QTest::newRow("mouse") << qMetaTypeId<MouseEvent>() << "(i(dd)(dd)iii)";
    QTest::newRow("touch point") << qMetaTypeId<TouchPoint>()
                                 << "(ii(dd)(dd)(dd)(dd)(dd)(dd)da(dd)d(dd)(dd)(dd)(dd)(dd)(dd)ix(d)(d))";
    QTest::newRow("touch") << qMetaTypeId<TouchEvent>()
                           << "(iiisa(ii(dd)(dd)(dd)(dd)(dd)(dd)da(dd)d(dd)(dd)(dd)(dd)(dd)(dd)ix(d)(d)))";
    QTest::newRow("tablet") << qMetaTypeId<TabletEvent>() << "(i)";
}

void TestView::recordSignatures()
{
    QFETCH(int, type);
    QFETCH(QString, signature);
    // typeToSignature gives the signature registered with QtDBus for the metatype. Each record's
    // layout must match its row.
    QCOMPARE(QString::fromLatin1(QDBusMetaType::typeToSignature(type)), signature);
}

void TestView::clickableAreasLeaveWithTheWindow()
{
    // Every clickable area connects to the window's pen clicks when made and disconnects when
    // destroyed, also when the window goes with its whole scene (a restart, a logout).
    const QString widgets
        = qEnvironmentVariable("VARDEON_TEST_SOURCE_DIR") + QStringLiteral("/qml/Resources");
    // The widget folder comes from the environment. It must hold RMMouseArea.qml.
    QVERIFY(QFile::exists(widgets + QStringLiteral("/RMMouseArea.qml")));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile scene(folder.filePath(QStringLiteral("scene.qml")));
    QVERIFY(scene.open(QIODevice::WriteOnly));
    // A scene with one area at the top level and one nested in an Item. The import path is a
    // URL-encoded local folder.
    scene.write("import QtQuick 2.11\n"
                "import \""
        + QUrl::fromLocalFile(widgets).toEncoded()
        + "\"\n"
          "Item { width: 200; height: 200\n"
          "    RMMouseArea { anchors.fill: parent }\n"
          "    Item { RMMouseArea { width: 10; height: 10 } }\n"
          "}\n");
    scene.close();
    // The areas reach the view through this context property.
    m_engine->rootContext()->setContextProperty(QStringLiteral("tabletView"), m_view.get());
    m_view->setSource(QUrl::fromLocalFile(scene.fileName()));
    QCOMPARE(m_view->status(), QQuickView::Ready);

    LogCapture log;
    // Destroys the view with its whole scene while log messages are captured.
    m_view.reset();
    // Any warning on teardown, such as a failed disconnect, fails the test and is printed.
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join(QLatin1Char('\n'))));
}

// QTEST_MAIN with QtGui creates the QGuiApplication that qGuiApp refers to in initTestCase.
QTEST_MAIN(TestView)
#include "tst_view.moc"
