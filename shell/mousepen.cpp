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
    // The application's filters see an event before the window's own filters do: popups, lists
    // and drawers filter the window's events themselves, and the mouse must be the pen or the
    // finger for them too (a press taken by them first would leave its release to this filter,
    // and Qt Quick would wait for that release for good).
    QCoreApplication::instance()->installEventFilter(this);
    // Every move is a point of the ink. The X11 platform has Qt merge the moves that come faster
    // than the window takes them, and the ink would lose those points.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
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

    const Qt::MouseButton button = mouse->button();
    const bool ours = button == Qt::LeftButton || button == Qt::RightButton;
    switch (type) {
    case QEvent::MouseButtonPress:
        // One of the two at a time, as one hand holds the pen.
        if (ours && m_down == Down::Nothing) {
            m_down = button == Qt::LeftButton ? Down::Pen : Down::Finger;
            send(QEvent::MouseButtonPress, *mouse);
        }
        return ours;
    case QEvent::MouseMove:
        if (m_down == Down::Nothing)
            return false;
        send(QEvent::MouseMove, *mouse);
        return true;
    case QEvent::MouseButtonRelease:
        if ((button == Qt::LeftButton && m_down == Down::Pen)
            || (button == Qt::RightButton && m_down == Down::Finger)) {
            send(QEvent::MouseButtonRelease, *mouse);
            m_down = Down::Nothing;
        }
        return ours;
    default:
        // The second press of a double click came as a press already: the pen knows no double
        // click, a finger does.
        if (button == Qt::RightButton && m_down == Down::Finger)
            send(QEvent::MouseButtonDblClick, *mouse);
        return ours;
    }
}

void MousePen::send(QEvent::Type type, const QMouseEvent &mouse)
{
    if (m_down == Down::Pen) {
        sendPen(type == QEvent::MouseButtonPress     ? QEvent::TabletPress
                : type == QEvent::MouseButtonRelease ? QEvent::TabletRelease
                                                     : QEvent::TabletMove,
            mouse);
        return;
    }
    // The finger: the left button's mouse events as Qt makes them of a touch, marked as made here
    // so that this filter lets them through to the items.
    QMouseEvent finger(type, mouse.localPos(), mouse.windowPos(), mouse.screenPos(),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mouse.modifiers(),
        Qt::MouseEventSynthesizedByApplication);
    QCoreApplication::sendEvent(m_window, &finger);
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
