// The desktop in place of the panel: the mouse writes as the pen on the main window, and the
// stand-in panel's ink shows over the window until a page is opened or closed.
#include "epframebuffer.h"
#include "facadefixture.h"
#include "filebytes.h"
#include "pagefilesmade.h"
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

// The same page with a drop-down list, a modal dialog and a drawer, each of which filters the
// window's input while it is open. chosen names what a finger chose in them.
const QByteArray PopupScene = R"(import QtQuick 2.11
import QtQuick.Controls 2.4
Rectangle {
    width: 1404
    height: 1872
    color: "#808080"
    property int touchClicks: 0
    property string chosen: ""
    MouseArea {
        objectName: "touchButton"
        x: 600
        y: 1000
        width: 200
        height: 100
        onClicked: parent.touchClicks++
    }
    ComboBox {
        objectName: "list"
        x: 100
        y: 100
        width: 400
        height: 80
        model: ["North", "South", "East"]
        onActivated: chosen = textAt(index)
    }
    Popup {
        id: dialog
        objectName: "dialog"
        modal: true
        x: 400
        y: 300
        width: 600
        height: 400
        Button {
            x: 100
            y: 100
            width: 200
            height: 100
            text: "Confirm"
            onClicked: { chosen = text; dialog.close() }
        }
    }
    Drawer {
        id: drawer
        objectName: "drawer"
        width: 500
        height: 1872
        Button {
            x: 100
            y: 800
            width: 300
            height: 100
            text: "Settings"
            onClicked: { chosen = text; drawer.close() }
        }
    }
}
)";

// The visible item under root whose text is text, in the scene's item tree (popups included).
QQuickItem *itemWithText(QQuickItem *root, const QString &text)
{
    if (root->isVisible() && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = itemWithText(child, text))
            return found;
    }
    return nullptr;
}

QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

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
    void penTapOpeningAPageIsNoInk_data();
    void penTapOpeningAPageIsNoInk();
    void leftClicksArePenTaps_data();
    void leftClicksArePenTaps();
    void otherMouseInputIsNoPen_data();
    void otherMouseInputIsNoPen();
    void touchTapClicksOnceWithoutPen();
    void rightButtonIsTheFinger_data();
    void rightButtonIsTheFinger();
    void popupsTakeTheMouseAsPenAndFinger_data();
    void popupsTakeTheMouseAsPenAndFinger();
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
        awaitPageFilesMade();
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

void TestDesktopPen::penTapOpeningAPageIsNoInk_data()
{
    QTest::addColumn<QList<QPoint>>("tap");
    QTest::newRow("tap") << QList<QPoint> { QPoint(320, 410) };
    QTest::newRow("tap that slides on")
        << QList<QPoint> { QPoint(320, 410), QPoint(340, 420), QPoint(380, 430) };
}

// A pen tap that opens a page for writing ("Write Prescription") is no ink on that page, even
// when the pen slides on before it is lifted: the page's ink is only what the pen draws from a
// press on the open page, through the real facade and order manager.
void TestDesktopPen::penTapOpeningAPageIsNoInk()
{
    QFETCH(QList<QPoint>, tap);
    FacadeFixture fixture;
    QDir().mkpath(fixture.app.filePath(QStringLiteral("conf")));
    QVERIFY(writeFileBytes(fixture.app.filePath(QStringLiteral("conf/Vardeon.cbin")),
        "UUID_CODE::4f1c2a7e-test\nWIFI_MAC_ADDRESS::02:00:00:00:00:01\nSTORE_CODE::S1\n"
        "FACILITY_CODE::F1\nUNIT_CODE::U1\nUSER_CODE::U7\n"));
    TabletAdapter *facade = fixture.start();
    connectViewToFacade(*m_view, *facade);
    const QString meta = QStringLiteral("{\"patient_code\":\"P7\",\"patient_name\":\"Ann "
                                        "Lee\",\"unit_name\":\"North\",\"patient_birth_dt\":\"\"}");
    const QDir pages(fixture.dataDir() + QStringLiteral("prescriptionOrders"));
    const QList<QPoint> points = strokePoints();

    // What the stroke leaves on a page opened beforehand.
    m_view->setInkEnabled(true);
    emit facade->blankPrescriptionViewed(meta, QStringLiteral("RX"));
    awaitPageFilesMade();
    QStringList working = pages.entryList({ QStringLiteral("*.swbin") }, QDir::Files);
    QCOMPARE(working.size(), 1);
    mouseStroke(*m_view, points);
    const QByteArray strokeInk = readFileBytes(pages.filePath(working.first()));
    QVERIFY(!strokeInk.isEmpty());
    facade->discardCurrectPrescriptionOrder();
    m_view->setInkEnabled(false);

    // The tap opens the page as its button does, at once; the panel shows no ink of it.
    const int refreshes = EPFrameBuffer::instance()->updates().size();
    QMetaObject::Connection opener = connect(m_view.get(), &View::penClick, this, [&] {
        emit facade->blankPrescriptionViewed(meta, QStringLiteral("RX"));
        m_view->setInkEnabled(true);
    });
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, tap.first());
    disconnect(opener);
    QVERIFY(m_view->inkEnabled());
    for (int i = 1; i < tap.size(); ++i)
        QTest::mouseMove(m_view.get(), tap.at(i));
    awaitPageFilesMade();
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, tap.last());
    working = pages.entryList({ QStringLiteral("*.swbin") }, QDir::Files);
    QCOMPARE(working.size(), 1);
    QCOMPARE(readFileBytes(pages.filePath(working.first())), QByteArray());
    QCOMPARE(EPFrameBuffer::instance()->updates().size(), refreshes);

    // What the pen then draws on the page is its ink, exactly.
    mouseStroke(*m_view, points);
    QCOMPARE(readFileBytes(pages.filePath(working.first())), strokeInk);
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

void TestDesktopPen::popupsTakeTheMouseAsPenAndFinger_data()
{
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("penTapFirst");
    for (const bool pen : { false, true }) {
        const char *how = pen ? ", after a pen tap on the page" : "";
        QTest::addRow("drop-down list%s", how) << QStringLiteral("list") << QStringLiteral("South") << pen;
        QTest::addRow("dialog%s", how) << QStringLiteral("dialog") << QStringLiteral("Confirm") << pen;
        QTest::addRow("drawer%s", how) << QStringLiteral("drawer") << QStringLiteral("Settings") << pen;
    }
}

// While a popup is open the left button is still the pen and the right one the finger: the
// finger chooses in the popup, a pen tap is the pen's and nothing else, and once the popup is
// closed the page takes the finger again.
void TestDesktopPen::popupsTakeTheMouseAsPenAndFinger()
{
    QFETCH(QString, popup);
    QFETCH(QString, entry);
    QFETCH(bool, penTapFirst);
    const QString scene = m_dir.filePath(QStringLiteral("popups.qml"));
    QVERIFY(writeFileBytes(scene, PopupScene));
    m_view->setSource(QUrl::fromLocalFile(scene));
    QQuickItem *root = m_view->rootObject();
    QVERIFY(root);
    QObject *opened = nullptr;
    if (popup == QLatin1String("list")) {
        // The list opens with a finger's tap.
        auto *list = root->findChild<QQuickItem *>(popup);
        QVERIFY(list);
        QTest::mouseClick(m_view.get(), Qt::RightButton, Qt::NoModifier, centreOf(list));
        opened = list->property("popup").value<QObject *>();
    } else {
        opened = root->findChild<QObject *>(popup);
        QVERIFY(opened);
        QMetaObject::invokeMethod(opened, "open");
    }
    QVERIFY(opened);
    QTRY_VERIFY(opened->property("opened").toBool());

    PenRecorder recorder(*m_view);
    if (penTapFirst) {
        // Beside the popup, where a mouse press would close it.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(1200, 1700));
        QCOMPARE(recorder.events,
            QStringList({ QStringLiteral("pen 1200,1700 92"), QStringLiteral("click 1200,1700 0") }));
        QVERIFY(opened->property("visible").toBool());
    }
    QQuickItem *choice = itemWithText(m_view->contentItem(), entry);
    QVERIFY(choice);
    QTest::mouseClick(m_view.get(), Qt::RightButton, Qt::NoModifier, centreOf(choice));
    QTRY_COMPARE(root->property("chosen").toString(), entry);
    QTRY_VERIFY(!opened->property("visible").toBool());

    QTest::mouseClick(m_view.get(), Qt::RightButton, Qt::NoModifier, OnTheButton);
    QTRY_COMPARE(touchClicks(), 1);
    QCOMPARE(recorder.events.size(), penTapFirst ? 2 : 0);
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
