#pragma once

#include "penevents.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QWindow>

// What a scripted nurse's hand does on the main window (view): pen strokes through the desktop
// pen translation's input path, and finger taps as the touch screen's synthesized mouse events.

// Two strokes of eight points on the page, at once: the pen's events reach the page before
// sendEvent returns. The ink elements the strokes make (a point's two numbers each).
inline int writeTwoStrokes(QWindow *view)
{
    const auto pen = [view](QEvent::Type type, const QPoint &screenPoint) {
        QTabletEvent event = penTabletEvent(type, penGlobalFor(view->geometry(), screenPoint));
        QCoreApplication::sendEvent(view, &event);
    };
    int elements = 0;
    for (int stroke = 0; stroke < 2; ++stroke) {
        QPoint at(300, 400 + stroke * 200);
        pen(QEvent::TabletPress, at);
        for (int p = 1; p < 7; ++p) {
            at += QPoint(12, 3);
            pen(QEvent::TabletMove, at);
        }
        at += QPoint(12, 3);
        pen(QEvent::TabletRelease, at);
        elements += 2 * 7;
    }
    return elements;
}

// A finger tap on the centre of the visible, enabled item named name inside parent; false when
// there is no such item to tap.
inline bool tapItem(QWindow *view, QQuickItem *parent, const QString &name)
{
    auto *item = parent->findChild<QQuickItem *>(name);
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
        Qt::MouseEventSynthesizedByQt);
    QCoreApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
        Qt::MouseEventSynthesizedByQt);
    QCoreApplication::sendEvent(view, &release);
    return true;
}

// The prescription editor's bar of buttons, which writing hides: the button in the editor's corner
// is tapped to bring it back when it is hidden. None when the editor has no such bar, or its button
// cannot be tapped.
inline QQuickItem *showEditorButtons(QWindow *view, QQuickItem *editor)
{
    auto *bar = editor->findChild<QQuickItem *>(QStringLiteral("bottomBar"));
    if (!bar || (!bar->isVisible() && !tapItem(view, editor, QStringLiteral("toggleUtilsButton"))))
        return nullptr;
    return bar;
}
