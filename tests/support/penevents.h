#pragma once

#include <QPointF>
#include <QRect>
#include <QTabletEvent>

// Pen events as the digitizer delivers them to a window covering the panel.

// A global pen position that a window with the geometry panel maps to exactly the screen pixel p
// (the digitizer's axes are a quarter turn from the panel's portrait coordinates).
inline QPointF penGlobalFor(const QRect &panel, const QPoint &p)
{
    const double w = panel.width();
    const double h = panel.height();
    return QPointF((1.0 - (p.y() + 0.5) / h) * w, (p.x() + 0.5) * h / w);
}

// A stylus event at a global position: the button is down on press and move, up on release.
inline QTabletEvent penTabletEvent(QEvent::Type type, const QPointF &global)
{
    return QTabletEvent(type, global, global, QTabletEvent::Stylus, QTabletEvent::Pen, 0.5, 0, 0, 0, 0, 0,
        Qt::NoModifier, 1, type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
}
