#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QVector>

class QTabletEvent;

// The not yet drawn part of a pen stroke, painted straight into the e-paper frame buffer
// and refreshed with the fast monochrome waveform on the smallest rectangle that covers it.
// From start() to end() the stroke holds the frame buffer's ink painter open.
class InkStroke
{
public:
    // Refreshes come at most this often while the pen moves; the points in between wait
    // in the stroke and go out with the next refresh.
    static constexpr qint64 DrawIntervalMs = 20;

    InkStroke();
    ~InkStroke();
    InkStroke(const InkStroke &) = delete;
    InkStroke &operator=(const InkStroke &) = delete;

    void start(const QPoint &point);
    // The next point; one equal to the last is no segment and left out.
    void lineTo(const QPoint &point);
    // Strokes the line through the points into the frame buffer, refreshes its rectangle and
    // keeps only the last point, so the next segment continues from it.
    void draw();
    // The pen was lifted: lets go of the painter (what is not drawn yet stays in the stroke).
    void end();
    // One point of a stroke from outside the pen handler: a press starts the path, a move
    // extends and draws it, a release draws the rest.
    void renderPoint(QEvent::Type type, const QPoint &point);

    static QRect update_rectangle(const QPainterPath &path);

private:
    // The points not drawn yet, from the last one drawn; a stroke without a start begins at
    // the origin. The memory is kept from refresh to refresh.
    QVector<QPoint> m_points;
    bool m_holding = false; // holds the ink painter
};

// The pen's screen point: the digitizer's axes turned a quarter turn into the panel's
// portrait coordinates, given the window's geometry.
QPoint penScreenPoint(const QRect &windowGeometry, const QPointF &globalPos);

// What the pen handler keeps from one pen event to the next.
struct PenState
{
    // Started at each refresh of the stroke.
    QElapsedTimer drawDelay;
    // The pen touched down while no page was open for writing (a tap that may open one): nothing
    // it does until it is lifted is ink.
    bool downOffPage = false;
};

// The pen handler shared by the main window and TabletWindow. Window offers minPoint(),
// inkEnabled(), stroke() and the signals penClick(QPoint), penEvent (presses and releases) and
// penMoved (moves), the last two relative to minPoint(); the start-up connects them to the facade.
// Ink is only what the pen draws from a press on a page open for writing.
template<typename Window>
void processPenEvent(Window *window, QEvent::Type type, const QPoint &p, PenState &state);

#include "inkstroke_impl.h"
