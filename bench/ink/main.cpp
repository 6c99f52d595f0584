// Cost of handling one pen move in the main window (mapping, the facade's signal with a
// receiver, ink painted into the frame buffer) against painting the same segments straight
// into an image of the same size with QPainter, measured in the same run.
#include "controller.h"
#include "epframebuffer.h"
#include "platformpaths.h"
#include "qtenvironment.h"
#include "view.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Moves = 10000;
constexpr int Rounds = 7;
const QRect Panel(0, 0, EPFrameBuffer::Width, EPFrameBuffer::Height);

// Handwriting-like screen points: small loops drifting across the page.
QVector<QPoint> strokePoints()
{
    QVector<QPoint> points;
    points.reserve(Moves + 1);
    for (int i = 0; i <= Moves; ++i) {
        const double t = i * 0.05;
        const double x = 100 + std::fmod(i * 0.12, 1200.0) + 15 * std::cos(t);
        const double y = 200 + (i / 10000.0) * 1400 + 15 * std::sin(t);
        points.append(QPoint(int(x), int(y)));
    }
    return points;
}

// The global pen position that the window maps to the screen point p.
QPointF globalFor(const QPoint &p)
{
    const double w = Panel.width();
    const double h = Panel.height();
    return QPointF((1.0 - (p.y() + 0.5) / h) * w, (p.x() + 0.5) * h / w);
}

std::unique_ptr<QTabletEvent> penEvent(QEvent::Type type, const QPointF &global)
{
    return std::make_unique<QTabletEvent>(type, global, global, QTabletEvent::Stylus, QTabletEvent::Pen, 0.5,
        0, 0, 0, 0, 0, Qt::NoModifier, 1, Qt::LeftButton, Qt::LeftButton);
}

// Stands for the order manager: takes every point it is given.
class PointSink : public QObject
{
public:
    qint64 sum = 0;
    void take(QPoint p, QEvent::Type) { sum += p.x() + p.y(); }
};

qint64 viewRun(View &view, const std::vector<std::unique_ptr<QTabletEvent>> &events)
{
    EPFrameBuffer::instance()->reset();
    QElapsedTimer timer;
    timer.start();
    for (const std::unique_ptr<QTabletEvent> &event : events)
        view.event(event.get());
    return timer.nsecsElapsed();
}

qint64 directRun(QImage &image, const QVector<QPoint> &points)
{
    image.fill(Qt::white);
    const QPen pen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap);
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i < points.size(); ++i) {
        QPainter painter(&image);
        painter.setPen(pen);
        painter.drawLine(points[i - 1], points[i]);
    }
    return timer.nsecsElapsed();
}

qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    setupQtEnvironment();
    QGuiApplication app(argc, argv);
    // Nothing of the run may land in the build folder.
    QTemporaryDir programDir;
    PlatformPaths::setApplicationDir(programDir.path());

    QQmlEngine engine;
    Controller controller(&app);
    View view(&engine, &controller, Panel);
    view.setInkEnabled(true);
    // The window's pen signals with a receiver, as the facade has them in the application.
    PointSink sink;
    QObject::connect(&view, &View::penMoved, &sink, &PointSink::take);
    QObject::connect(&view, &View::penEvent, &sink, &PointSink::take);

    const QVector<QPoint> points = strokePoints();
    std::vector<std::unique_ptr<QTabletEvent>> events;
    events.push_back(penEvent(QEvent::TabletPress, globalFor(points.first())));
    for (int i = 1; i < points.size(); ++i)
        events.push_back(penEvent(QEvent::TabletMove, globalFor(points[i])));
    events.push_back(penEvent(QEvent::TabletRelease, globalFor(points.last())));

    QImage image(Panel.size(), QImage::Format_RGB32);
    QVector<qint64> viewTimes;
    QVector<qint64> directTimes;
    for (int round = 0; round < Rounds; ++round) {
        viewTimes.append(viewRun(view, events));
        directTimes.append(directRun(image, points));
    }
    const qint64 viewNs = median(viewTimes);
    const qint64 directNs = median(directTimes);
    const double ratio = double(viewNs) / double(directNs);

    std::printf("ink: %d pen moves, median of %d rounds\n", Moves, Rounds);
    std::printf("  main window (map, signal, ink, refresh): %8.3f ms  %6.0f ns/move  (%d refreshes)\n",
        viewNs / 1e6, double(viewNs) / Moves, int(EPFrameBuffer::instance()->updates().size()));
    std::printf("  QPainter segments straight into image:   %8.3f ms  %6.0f ns/move\n", directNs / 1e6,
        double(directNs) / Moves);
    std::printf("  ratio %.2fx (target at most 1.50x) %s\n", ratio, ratio <= 1.5 ? "ok" : "OVER TARGET");
    return sink.sum == 0 ? 1 : 0;
}
