// The desktop in place of the panel: the mouse writes as the pen on the main window, and the
// stand-in panel's ink shows over the window until a page is opened or closed.
#include "epframebuffer.h"
#include "facadefixture.h"
#include "filebytes.h"
#include "penevents.h"
#include "startup.h"
#include "view.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QRect Panel(0, 0, 1404, 1872);
const QRgb PageGrey = qRgb(0x80, 0x80, 0x80);
const QRgb Ink = qRgb(0, 0, 0);

// A grey page with a touch button (a plain mouse area, as touch reaches it) that counts clicks.
const QByteArray Scene = R"(import QtQuick 2.11
Rectangle {
    width: 1404
    height: 1872
    color: "#808080"
    property int touchClicks: 0
    property int doubleClicks: 0
    MouseArea {
        objectName: "touchButton"
        x: 600
        y: 1000
        width: 200
        height: 100
        onClicked: parent.touchClicks++
        onDoubleClicked: parent.doubleClicks++
    }
}
)";

const QPoint OnTheButton(700, 1050);

// What the window handed on from the pen, in order: facade events, ink-area moves and pen clicks.
class PenRecorder : public QObject
{
    Q_OBJECT

public:
    explicit PenRecorder(View &view)
    {
        connect(&view, &View::penEvent, this, [this](QPoint p, QEvent::Type t) { note("pen", p, t); });
        connect(&view, &View::penMoved, this, [this](QPoint p, QEvent::Type t) { note("move", p, t); });
        connect(&view, &View::penClick, this, [this](QPoint p) { note("click", p, QEvent::None); });
    }

    QStringList events;

private:
    void note(const char *what, const QPoint &p, QEvent::Type type)
    {
        events << QStringLiteral("%1 %2,%3 %4").arg(QLatin1String(what)).arg(p.x()).arg(p.y()).arg(int(type));
    }
};

QList<QPoint> strokePoints()
{
    QList<QPoint> points;
    for (int i = 0; i <= 20; ++i)
        points << QPoint(300 + 7 * i, 400 + (i % 4) * 5);
    return points;
}

void mouseStroke(QWindow &window, const QList<QPoint> &points)
{
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, points.first());
    for (int i = 1; i < points.size(); ++i)
        QTest::mouseMove(&window, points.at(i));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, points.last());
}

void tabletStroke(View &view, const QList<QPoint> &points)
{
    auto pen = [&view](QEvent::Type type, const QPoint &p) {
        QTabletEvent event = penTabletEvent(type, penGlobalFor(Panel, p));
        QCoreApplication::sendEvent(&view, &event);
    };
    pen(QEvent::TabletPress, points.first());
    for (int i = 1; i < points.size(); ++i)
        pen(QEvent::TabletMove, points.at(i));
    pen(QEvent::TabletRelease, points.last());
}

} // namespace

class TestDesktopPen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mouseStrokeWritesThePensInk();
    void leftClicksArePenTaps_data();
    void leftClicksArePenTaps();
    void otherMouseInputIsNoPen_data();
    void otherMouseInputIsNoPen();
    void touchTapClicksOnceWithoutPen();
    void rightButtonIsTheFinger_data();
    void rightButtonIsTheFinger();
    void overlayShowsInkUntilThePageIsDrawnAgain();
    void noMouseMoveIsMerged();

private:
    int touchClicks() const { return m_view->rootObject()->property("touchClicks").toInt(); }
    // Whether the window, as the screen has it, shows colour at every point.
    bool shows(const QList<QPoint> &points, QRgb colour) const
    {
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(m_view->winId()).toImage();
        return std::all_of(
            points.begin(), points.end(), [&](const QPoint &p) { return shown.pixel(p) == colour; });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<View> m_view;
};

void TestDesktopPen::init()
{
    EPFrameBuffer::instance()->reset();
    QVERIFY(m_dir.isValid());
    const QString scene = m_dir.filePath(QStringLiteral("scene.qml"));
    QVERIFY(writeFileBytes(scene, Scene));
    m_engine = std::make_unique<QQmlEngine>();
    m_view = std::make_unique<View>(m_engine.get(), nullptr, Panel);
    connectDesktopPen(*m_view);
    m_view->setSource(QUrl::fromLocalFile(scene));
    QVERIFY(m_view->rootObject());
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestDesktopPen::cleanup()
{
    m_view.reset();
    m_engine.reset();
}

// The same points written with the mouse and with the pen leave the same ink in the open page,
// through the real facade and order manager, and the window hands on the same pen events.
void TestDesktopPen::mouseStrokeWritesThePensInk()
{
    FacadeFixture fixture;
    QDir().mkpath(fixture.app.filePath(QStringLiteral("conf")));
    QVERIFY(writeFileBytes(fixture.app.filePath(QStringLiteral("conf/Vardeon.cbin")),
        "UUID_CODE::4f1c2a7e-test\nWIFI_MAC_ADDRESS::02:00:00:00:00:01\nSTORE_CODE::S1\n"
        "FACILITY_CODE::F1\nUNIT_CODE::U1\nUSER_CODE::U7\n"));
    TabletAdapter *facade = fixture.start();
    connectViewToFacade(*m_view, *facade);
    m_view->setInkEnabled(true);
    const QString meta = QStringLiteral("{\"patient_code\":\"P7\",\"patient_name\":\"Ann "
                                        "Lee\",\"unit_name\":\"North\",\"patient_birth_dt\":\"\"}");
    const QDir pages(fixture.dataDir() + QStringLiteral("prescriptionOrders"));
    // Opens a blank page, writes the stroke and returns the page's working ink.
    auto writeOnANewPage = [&](const std::function<void()> &write) {
        emit facade->blankPrescriptionViewed(meta, QStringLiteral("RX"));
        const QStringList working = pages.entryList({ QStringLiteral("*.swbin") }, QDir::Files);
        if (working.size() != 1)
            return QByteArray("no single working ink file: ") + working.join(QLatin1Char(' ')).toUtf8();
        write();
        const QByteArray ink = readFileBytes(pages.filePath(working.first()));
        facade->discardCurrectPrescriptionOrder();
        return ink;
    };

    const QList<QPoint> points = strokePoints();
    auto byMouse = std::make_unique<PenRecorder>(*m_view);
    const QByteArray mouseInk = writeOnANewPage([&] { mouseStroke(*m_view, points); });
    const QStringList mouseEvents = byMouse->events;
    byMouse.reset();
    PenRecorder byPen(*m_view);
    const QByteArray penInk = writeOnANewPage([&] { tabletStroke(*m_view, points); });

    QVERIFY(!penInk.isEmpty());
    QCOMPARE(mouseInk, penInk);
    QCOMPARE(mouseEvents.size(), points.size() + 2);
    QCOMPARE(mouseEvents, byPen.events);
    // The window's QML saw no mouse press.
    QCOMPARE(touchClicks(), 0);
}

void TestDesktopPen::leftClicksArePenTaps_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("taps");
    QTest::newRow("click") << false << 1;
    // The second press of a double click is a second tap, nothing more.
    QTest::newRow("double click") << true << 2;
}

// On the panel a pen tap reaches widgets as the window's pen click (the pen's press), not as a
// mouse click: a touch-only area under it stays untouched.
void TestDesktopPen::leftClicksArePenTaps()
{
    QFETCH(bool, doubleClick);
    QFETCH(int, taps);
    PenRecorder recorder(*m_view);
    if (doubleClick)
        QTest::mouseDClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, OnTheButton);
    else
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, OnTheButton);

    QStringList expected;
    for (int i = 0; i < taps; ++i)
        expected << QStringLiteral("pen 700,1050 92") << QStringLiteral("click 700,1050 0");
    // Without ink (no page open for writing) the pen's release goes nowhere, as on the panel.
    QCOMPARE(recorder.events, expected);
    QCOMPARE(touchClicks(), 0);
    QCOMPARE(m_view->rootObject()->property("doubleClicks").toInt(), 0);
}

void TestDesktopPen::otherMouseInputIsNoPen_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left, made by Qt from touch")
        << int(Qt::LeftButton) << int(Qt::MouseEventSynthesizedByQt) << 1;
    // Qt Quick takes the touch itself and drops the system's mouse copy of it.
    QTest::newRow("left, made by the system from touch")
        << int(Qt::LeftButton) << int(Qt::MouseEventSynthesizedBySystem) << 0;
    QTest::newRow("left, made by an application")
        << int(Qt::LeftButton) << int(Qt::MouseEventSynthesizedByApplication) << 1;
    // Mouse areas take the left button only.
    QTest::newRow("middle") << int(Qt::MiddleButton) << int(Qt::MouseEventNotSynthesized) << 0;
}

// Mouse input that is not the desktop's own left or right button goes to the window's items
// unchanged, exactly once, and never becomes pen input.
void TestDesktopPen::otherMouseInputIsNoPen()
{
    QFETCH(int, button);
    QFETCH(int, source);
    QFETCH(int, clicks);
    m_view->setInkEnabled(true);
    PenRecorder recorder(*m_view);
    const auto send = [&](QEvent::Type type, const QPoint &p, Qt::MouseButtons buttons) {
        QMouseEvent event(type, p, p, m_view->mapToGlobal(p),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButton(button), buttons, Qt::NoModifier,
            Qt::MouseEventSource(source));
        QCoreApplication::sendEvent(m_view.get(), &event);
    };
    send(QEvent::MouseButtonPress, OnTheButton, Qt::MouseButtons(button));
    send(QEvent::MouseMove, OnTheButton + QPoint(5, 5), Qt::MouseButtons(button));
    send(QEvent::MouseButtonRelease, OnTheButton + QPoint(5, 5), Qt::NoButton);
    // A move without a button held is no pen either.
    QTest::mouseMove(m_view.get(), OnTheButton + QPoint(20, 20));

    QCOMPARE(recorder.events, QStringList());
    QCOMPARE(EPFrameBuffer::instance()->updates().size(), 0);
    QCOMPARE(touchClicks(), clicks);
}

// A finger's tap, with every mouse event Qt makes of it, clicks a touch area once and is no pen.
void TestDesktopPen::touchTapClicksOnceWithoutPen()
{
    QTouchDevice *device = QTest::createTouchDevice();
    PenRecorder recorder(*m_view);
    QTest::touchEvent(m_view.get(), device).press(0, OnTheButton, m_view.get());
    QTest::touchEvent(m_view.get(), device).release(0, OnTheButton, m_view.get());
    QTRY_COMPARE(touchClicks(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(touchClicks(), 1);
    QCOMPARE(recorder.events, QStringList());
}

void TestDesktopPen::rightButtonIsTheFinger_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("doubleClicks");
    QTest::newRow("click") << false << 1 << 0;
    QTest::newRow("double click") << true << 1 << 1;
}

// Where the pen writes (a page open for writing), buttons are tapped with a finger: the right
// button taps and drags as a finger does, exactly once, and writes nothing.
void TestDesktopPen::rightButtonIsTheFinger()
{
    QFETCH(bool, doubleClick);
    QFETCH(int, clicks);
    QFETCH(int, doubleClicks);
    m_view->setInkEnabled(true);
    PenRecorder recorder(*m_view);
    if (doubleClick)
        QTest::mouseDClick(m_view.get(), Qt::RightButton, Qt::NoModifier, OnTheButton);
    else
        QTest::mouseClick(m_view.get(), Qt::RightButton, Qt::NoModifier, OnTheButton);
    // A drag over the page.
    QTest::mousePress(m_view.get(), Qt::RightButton, Qt::NoModifier, QPoint(300, 400));
    QTest::mouseMove(m_view.get(), QPoint(340, 420));
    QTest::mouseRelease(m_view.get(), Qt::RightButton, Qt::NoModifier, QPoint(340, 420));

    QCOMPARE(touchClicks(), clicks);
    QCOMPARE(m_view->rootObject()->property("doubleClicks").toInt(), doubleClicks);
    QCOMPARE(recorder.events, QStringList());
    QCOMPARE(EPFrameBuffer::instance()->updates().size(), 0);
}

void TestDesktopPen::overlayShowsInkUntilThePageIsDrawnAgain()
{
    const QList<QPoint> stroke { QPoint(300, 400), QPoint(320, 400), QPoint(340, 400) };
    m_view->setInkEnabled(true);
    mouseStroke(*m_view, stroke);
    // The window shows the ink with its next frame.
    QTRY_VERIFY(shows(stroke, Ink));
    // Beside the ink the page shows through.
    QVERIFY(shows({ QPoint(320, 410), QPoint(350, 400), QPoint(290, 400) }, PageGrey));

    // The page is closed: the ink goes with it.
    m_view->setInkEnabled(false);
    QTRY_VERIFY(shows(stroke, PageGrey));

    // On the next page, a stroke refreshing the old stroke's place does not bring its ink back.
    m_view->setInkEnabled(true);
    mouseStroke(*m_view, { QPoint(300, 380), QPoint(340, 420) });
    QTRY_VERIFY(shows({ QPoint(320, 400) }, Ink));
    QVERIFY(shows({ QPoint(302, 400), QPoint(338, 400) }, PageGrey));
}

// Every mouse move is a point of the ink: no move is merged into the next one when the window is
// busy, also where the platform has Qt merge them (X11 does).
void TestDesktopPen::noMouseMoveIsMerged()
{
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
    View view(m_engine.get(), nullptr, Panel);
    connectDesktopPen(view);
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
}

QTEST_MAIN(TestDesktopPen)
#include "tst_desktoppen.moc"
