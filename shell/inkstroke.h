#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRectF>

class QTabletEvent;

// The not yet drawn part of a pen stroke, painted straight into the e-paper frame buffer
// and refreshed with the fast monochrome waveform on the smallest rectangle that covers it.
// From start() to end() the stroke holds the frame buffer's ink painter open.
class InkStroke
{
public:
    // Refreshes come at most this often while the pen moves; the points in between wait
    // in the path and go out with the next refresh.
    static constexpr qint64 DrawIntervalMs = 20;

    InkStroke() = default;
    ~InkStroke();
    InkStroke(const InkStroke &) = delete;
    InkStroke &operator=(const InkStroke &) = delete;

    void start(const QPoint &point);
    void lineTo(const QPoint &point) { m_path.lineTo(point); }
    // Strokes the path into the frame buffer, refreshes its rectangle and keeps only the
    // current position, so the next segment continues from the last point.
    void draw();
    // The pen was lifted: lets go of the painter (what is not drawn yet stays in the path).
    void end();
    // One point of a stroke from outside the pen handler: a press starts the path, a move
    // extends and draws it, a release draws the rest.
    void renderPoint(QEvent::Type type, const QPoint &point);

    const QPainterPath &path() const { return m_path; }

    static QRect update_rectangle(const QPainterPath &path);

private:
    QPainterPath m_path;
    bool m_holding = false; // holds the ink painter
};

// The pen's screen point: the digitizer's axes turned a quarter turn into the panel's
// portrait coordinates, given the window's geometry.
QPoint penScreenPoint(const QRect &windowGeometry, const QPointF &globalPos);

// The pen handler shared by the main window and TabletWindow. Window offers minPoint(),
// inkEnabled(), stroke() and the signals penClick(QPoint), penEvent (presses and releases) and
// penMoved (moves), the last two relative to minPoint(); the start-up connects them to the facade.
template<typename Window>
void processPenEvent(Window *window, QEvent::Type type, const QPoint &p, QElapsedTimer &drawDelay);

#include "inkstroke_impl.h"
