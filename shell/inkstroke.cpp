/*
 * Buffers the points of a pen stroke that are not drawn yet. draw() paints them through the shared
 * ink painter, asks the panel to refresh their bounding rectangle, then keeps only the last point
 * so the next draw continues the line. start() and end() bracket a stroke with the painter's hold
 * and release, and renderPoint() maps a press, move or release onto them. Also holds the
 * quarter-turn mapping from digitizer to screen coordinates.
 */
#include "inkstroke.h"

#include "epframebuffer.h"
#include "inkpainter.h"

#include <algorithm>
#include <cmath>

InkStroke::InkStroke()
    : m_points { QPoint(0, 0) }
{
}

InkStroke::~InkStroke()
{
    // Lets go of the painter if the stroke was never ended.
    end();
}

void InkStroke::start(const QPoint &point)
{
    m_points.clear();
    m_points.append(point);
    if (!m_holding)
        InkPainter::instance()->hold();
    m_holding = true;
}

void InkStroke::end()
{
    if (m_holding)
        InkPainter::instance()->release();
    m_holding = false;
}

void InkStroke::lineTo(const QPoint &point)
{
    if (point != m_points.constLast())
        m_points.append(point);
}

void InkStroke::draw()
{
    InkPainter::instance()->stroke(m_points);
    int left = m_points.constFirst().x();
    int right = left;
    int top = m_points.constFirst().y();
    int bottom = top;
    for (const QPoint &point : qAsConst(m_points)) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    // The one-pixel margin on each side covers the 2-pixel pen: points from (10,5) to (20,8)
    // refresh the rectangle from (9,4) to (21,9).
    EPFrameBuffer::sendUpdate(QRect(QPoint(left - 1, top - 1), QPoint(right + 1, bottom + 1)),
        EPFrameBuffer::Mono, EPFrameBuffer::PartialUpdate, false);
    const QPoint last = m_points.constLast();
    m_points.resize(1);
    m_points.first() = last;
}

void InkStroke::renderPoint(QEvent::Type type, const QPoint &point)
{
    switch (type) {
    case QEvent::TabletPress:
        start(point);
        break;
    case QEvent::TabletMove:
        lineTo(point);
        draw();
        break;
    case QEvent::TabletRelease:
        draw();
        end();
        break;
    default:
        break;
    }
}

QRect InkStroke::update_rectangle(const QPainterPath &path)
{
    // A path that is only its start point has no control-point rectangle in Qt (it reads
    // as empty at the origin); its rectangle is the point itself.
    const QRectF r = path.isEmpty() ? QRectF(path.currentPosition(), QSizeF(0, 0)) : path.controlPointRect();
    return QRect(QPoint(int(std::floor(r.x())) - 1, int(std::floor(r.y())) - 1),
        QPoint(int(std::ceil(r.x() + r.width())) + 1, int(std::ceil(r.y() + r.height())) + 1));
}

QPoint penScreenPoint(const QRect &windowGeometry, const QPointF &globalPos)
{
    const double w = windowGeometry.right() - windowGeometry.left() + 1;
    const double h = windowGeometry.bottom() - windowGeometry.top() + 1;
    // With w = 100, h = 200 and global (25, 50): x = 50/200*100 = 25 and y = (1 - 25/100)*200 =
    // 150; int() truncates toward zero.
    return QPoint(int(globalPos.y() / h * w), int((1.0 - globalPos.x() / w) * h));
}
