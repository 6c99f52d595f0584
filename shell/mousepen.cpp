#include "mousepen.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWindow>

#include <algorithm>

namespace {

// The digitizer position at which the pen handler (penScreenPoint) finds the screen point p of a
// window with the given geometry: the digitizer's axes are a quarter turn from the panel's. The
// half pixel keeps the handler's truncation on p itself.
QPointF digitizerPoint(const QRect &geometry, const QPoint &p)
{
    const double w = geometry.width();
    const double h = geometry.height();
    return QPointF((1.0 - (p.y() + 0.5) / h) * w, (p.x() + 0.5) * h / w);
}

} // namespace

MousePen::MousePen(QWindow *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

bool MousePen::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched != m_window
        || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
            && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick))
        return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    if (mouse->source() != Qt::MouseEventNotSynthesized)
        return false;

    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton || m_penDown)
            return false;
        m_penDown = true;
        sendPen(QEvent::TabletPress, *mouse);
        return true;
    case QEvent::MouseMove:
        if (!m_penDown)
            return false;
        sendPen(QEvent::TabletMove, *mouse);
        return true;
    case QEvent::MouseButtonRelease:
        if (mouse->button() != Qt::LeftButton || !m_penDown)
            return false;
        m_penDown = false;
        sendPen(QEvent::TabletRelease, *mouse);
        return true;
    default:
        // The second press of a double click came as a press already: the pen knows no double click.
        return mouse->button() == Qt::LeftButton;
    }
}

void MousePen::sendPen(QEvent::Type type, const QMouseEvent &mouse)
{
    // The pen never leaves the panel: a mouse dragged off the window writes along its edge.
    const QRect geometry = m_window->geometry();
    const QPoint screen(std::clamp(mouse.globalPos().x(), geometry.left(), geometry.right()),
        std::clamp(mouse.globalPos().y(), geometry.top(), geometry.bottom()));
    const QPointF digitizer = digitizerPoint(geometry, screen);
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent pen(type, digitizer, digitizer, QTabletEvent::Stylus, QTabletEvent::Pen, 1.0, 0, 0, 0, 0, 0,
        mouse.modifiers(), 0, button, buttons);
    QCoreApplication::sendEvent(m_window, &pen);
}
