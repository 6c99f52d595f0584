/*
 * Tap converts pos to whole pixels, sends the adapter a press offset by minPoint, then emits
 * penClick; reset writes properties through setProperty, firing change signals where values
 * differ.
 */
#include "faketabletview.h"

#include "faketabletadapter.h"

FakeTabletView::FakeTabletView(FakeTabletAdapter *adapter, QObject *parent)
    : QObject(parent)
    , m_adapter(adapter)
{
}

void FakeTabletView::tap(const QPointF &pos)
{
    const QPoint point = pos.toPoint();
    emit m_adapter->epaper_tablet_event(point - m_minPoint, QEvent::TabletPress);
    emit penClick(point);
}

void FakeTabletView::reset()
{
    setProperty("minPoint", QPoint());
    setProperty("maxPoint", QPoint());
    setProperty("inkEnabled", false);
}
