/*
 * Keeps the ink area's corners and the ink switch, emitting each new value even when unchanged. It
 * hands ink points and drawing to its InkStroke, and passes each tablet event to processPenEvent
 * with the point mapped into the window's geometry.
 */
#include "tabletwindow.h"

TabletWindow::TabletWindow(QWindow *parent)
    : QQuickWindow(parent)
{
    // The pen signals may be delivered queued.
    qRegisterMetaType<QEvent::Type>("QEvent::Type");
}

void TabletWindow::setMinPoint(const QPoint &min)
{
    m_minPoint = min;
    emit minPointChanged(min);
}

void TabletWindow::setMaxPoint(const QPoint &max)
{
    m_maxPoint = max;
    emit maxPointChanged(max);
}

void TabletWindow::setInkEnabled(bool enabled)
{
    m_inkEnabled = enabled;
    emit inkEnabledChanged(enabled);
}

void TabletWindow::onRenderInkPoint(QTabletEvent::Type eventType, QPoint pos)
{
    m_stroke.renderPoint(eventType, pos);
}

void TabletWindow::draw()
{
    m_stroke.draw();
}

void TabletWindow::tabletEvent(QTabletEvent *event)
{
    // One pen state for every TabletWindow of the process, kept until it exits.
    static PenState pen;
    processPenEvent(this, event->type(), penScreenPoint(geometry(), event->globalPosF()), pen);
    event->accept();
}
