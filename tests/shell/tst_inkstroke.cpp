// The ink drawn into the frame buffer: the pixels and refresh rectangles of a stroke, and the
// frame buffer's painter, which a stroke holds only while the pen is down.
#include "epframebuffer.h"
#include "inkstroke.h"
#include "penevents.h"
#include "view.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

namespace {

const QRect Panel(0, 0, EPFrameBuffer::Width, EPFrameBuffer::Height);

// A stroke as drawn: its points, and after which of them a refresh draws what came so far
// (the release draws the rest).
struct Script
{
    QVector<QPoint> points;
    QVector<int> drawsAfter;
};

// What the panel shows for a script, drawn with a painter of its own per refresh: each
// refresh strokes the points since the last one (from the last point drawn), 2 pixels wide,
// round caps, not antialiased, and asks for the rectangle around them, one pixel wider.
QImage referenceImage(const Script &script, QVector<QRect> *refreshes)
{
    QImage image(Panel.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QVector<int> ends = script.drawsAfter;
    ends.append(script.points.size() - 1);
    int from = 0;
    for (int end : ends) {
        QPainterPath path(script.points.at(from));
        QRect box(script.points.at(from), QSize(1, 1));
        for (int i = from + 1; i <= end; ++i) {
            path.lineTo(script.points.at(i));
            box |= QRect(script.points.at(i), QSize(1, 1));
        }
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(path);
        refreshes->append(box.adjusted(-1, -1, 1, 1));
        from = end;
    }
    return image;
}

QVector<QRect> refreshedRects()
{
    QVector<QRect> rects;
    for (const EPFrameBuffer::Update &update : EPFrameBuffer::instance()->updates())
        rects.append(update.rect);
    return rects;
}

// Handwriting-like points: loops of the given radius drifting to the right.
QVector<QPoint> loops(const QPoint &origin, int count, double radius, double drift)
{
    QVector<QPoint> points;
    for (int i = 0; i < count; ++i)
        points.append(
            origin + QPoint(int(i * drift + radius * std::cos(i * 0.7)), int(radius * std::sin(i * 0.7))));
    return points;
}

bool frameBufferFree()
{
    return !EPFrameBuffer::instance()->framebuffer()->paintingActive();
}

} // namespace

Q_DECLARE_METATYPE(Script)

class TestInkStroke : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void drawnAsWithAPainterPerRefresh_data();
    void drawnAsWithAPainterPerRefresh();
    void withoutStartBeginsAtTheOrigin();
    void twoStrokesAtOnce();
    void painterHeldOnlyWhileThePenIsDown();
    void releaseWithInkOffLetsGo();

private:
    void run(InkStroke &stroke, const Script &script);
};

void TestInkStroke::init()
{
    EPFrameBuffer::instance()->reset();
}

void TestInkStroke::run(InkStroke &stroke, const Script &script)
{
    stroke.start(script.points.first());
    for (int i = 1; i < script.points.size(); ++i) {
        stroke.lineTo(script.points.at(i));
        if (script.drawsAfter.contains(i))
            stroke.draw();
    }
    stroke.draw();
    stroke.end();
}

void TestInkStroke::drawnAsWithAPainterPerRefresh_data()
{
    QTest::addColumn<Script>("script");
    QTest::newRow("tap") << Script { { QPoint(500, 600) }, {} };
    QTest::newRow("straight line, one refresh") << Script { { QPoint(300, 400), QPoint(340, 400) }, {} };
    QTest::newRow("sharp zigzag") << Script { { QPoint(100, 100), QPoint(104, 90), QPoint(108, 100),
                                                  QPoint(112, 90), QPoint(116, 100), QPoint(117, 89),
                                                  QPoint(121, 101), QPoint(118, 95) },
        { 2, 5 } };
    QTest::newRow("loops, a refresh every four points") << Script { loops(QPoint(200, 600), 120, 12, 3),
        { 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 100,
            104, 108, 112, 116 } };
    QTest::newRow("tight loops, uneven refreshes")
        << Script { loops(QPoint(700, 900), 90, 4, 1.5), { 1, 2, 9, 10, 30, 31, 32, 60, 88 } };
    QTest::newRow("points repeated") << Script { { QPoint(50, 50), QPoint(50, 50), QPoint(53, 52),
                                                     QPoint(53, 52), QPoint(53, 52), QPoint(60, 49) },
        { 1, 4 } };
    QTest::newRow("over the panel's edges")
        << Script { { QPoint(-5, 10), QPoint(3, 3), QPoint(10, -4), QPoint(1400, 1870), QPoint(1410, 1880) },
               { 2 } };
}

void TestInkStroke::drawnAsWithAPainterPerRefresh()
{
    QFETCH(Script, script);
    InkStroke stroke;
    run(stroke, script);
    QVector<QRect> refreshes;
    const QImage expected = referenceImage(script, &refreshes);
    QCOMPARE(*EPFrameBuffer::instance()->framebuffer(), expected);
    QCOMPARE(refreshedRects(), refreshes);
    for (const EPFrameBuffer::Update &update : EPFrameBuffer::instance()->updates()) {
        QCOMPARE(update.waveform, EPFrameBuffer::Mono);
        QCOMPARE(update.mode, EPFrameBuffer::PartialUpdate);
        QCOMPARE(update.sync, false);
    }
}

// Points that come without a press join the panel's origin, as a path without a start would.
void TestInkStroke::withoutStartBeginsAtTheOrigin()
{
    InkStroke stroke;
    stroke.lineTo(QPoint(40, 30));
    stroke.lineTo(QPoint(60, 35));
    stroke.draw();
    QVector<QRect> refreshes;
    QCOMPARE(*EPFrameBuffer::instance()->framebuffer(),
        referenceImage(Script { { QPoint(0, 0), QPoint(40, 30), QPoint(60, 35) }, {} }, &refreshes));
    QCOMPARE(refreshedRects(), refreshes);
}

// Two windows' strokes at the same time (the main window and a QML tablet window) both reach
// the panel: the frame buffer takes one painter at a time.
void TestInkStroke::twoStrokesAtOnce()
{
    const Script first { loops(QPoint(200, 300), 12, 6, 3), { 3, 6, 9 } };
    const Script second { loops(QPoint(200, 800), 12, 6, 3), { 3, 6, 9 } };
    InkStroke a;
    InkStroke b;
    a.start(first.points.first());
    b.start(second.points.first());
    for (int i = 1; i < first.points.size(); ++i) {
        a.lineTo(first.points.at(i));
        b.lineTo(second.points.at(i));
        if (first.drawsAfter.contains(i)) {
            a.draw();
            b.draw();
        }
    }
    a.draw();
    a.end();
    QVERIFY(!frameBufferFree());
    b.draw();
    b.end();
    QVERIFY(frameBufferFree());

    QVector<QRect> unused;
    const QImage firstAlone = referenceImage(first, &unused);
    const QImage secondAlone = referenceImage(second, &unused);
    const QImage &panel = *EPFrameBuffer::instance()->framebuffer();
    QCOMPARE(panel.copy(0, 0, Panel.width(), 550), firstAlone.copy(0, 0, Panel.width(), 550));
    QCOMPARE(panel.copy(0, 550, Panel.width(), 550), secondAlone.copy(0, 550, Panel.width(), 550));
}

// The painter is set up once per stroke, not per refresh, and let go when the pen is lifted or
// the stroke is dropped, so that the frame buffer can be painted by others between strokes.
void TestInkStroke::painterHeldOnlyWhileThePenIsDown()
{
    {
        InkStroke stroke;
        // A draw outside a stroke opens the painter for itself only.
        stroke.lineTo(QPoint(20, 20));
        stroke.draw();
        QVERIFY(frameBufferFree());
        stroke.start(QPoint(10, 10));
        QVERIFY(!frameBufferFree());
        stroke.lineTo(QPoint(20, 20));
        stroke.draw();
        QVERIFY(!frameBufferFree());
        stroke.end();
        QVERIFY(frameBufferFree());
        stroke.end(); // a second release lets go of nothing more
        stroke.start(QPoint(30, 30));
        stroke.start(QPoint(40, 40)); // a press without a release in between
        stroke.end();
        QVERIFY(frameBufferFree());
        stroke.start(QPoint(50, 50));
    } // dropped with the pen down
    QVERIFY(frameBufferFree());
    QPainter other;
    QVERIFY(other.begin(EPFrameBuffer::instance()->framebuffer()));
}

// A stroke whose window turned ink off before the release still lets go of the painter.
void TestInkStroke::releaseWithInkOffLetsGo()
{
    QQmlEngine engine;
    View view(&engine, nullptr, Panel);
    view.setInkEnabled(true);
    for (QEvent::Type type : { QEvent::TabletPress, QEvent::TabletMove }) {
        QTabletEvent event = penTabletEvent(type, penGlobalFor(Panel, QPoint(100, 100 + int(type))));
        view.event(&event);
    }
    QVERIFY(!frameBufferFree());
    view.setInkEnabled(false);
    QTabletEvent release = penTabletEvent(QEvent::TabletRelease, penGlobalFor(Panel, QPoint(100, 200)));
    view.event(&release);
    QVERIFY(frameBufferFree());
}

QTEST_MAIN(TestInkStroke)
#include "tst_inkstroke.moc"
