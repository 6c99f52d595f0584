#pragma once

#include <QEvent>
#include <QObject>

class QMouseEvent;
class QWindow;

// On a desktop the mouse stands in for the pen (host build only). The left button's press, the
// moves while it is held and its release on the window are delivered to the window as the pen's
// tablet events at the same screen point, at full pressure, so they take the pen's whole path:
// ink, the pen click on widgets and the input service. Mouse events that Qt made from touch or
// pen input, the other buttons and moves without a button pass to the window unchanged.
class MousePen : public QObject
{
    Q_OBJECT

public:
    // Filters window's events from now on; window owns the filter.
    explicit MousePen(QWindow *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendPen(QEvent::Type type, const QMouseEvent &mouse);

    QWindow *m_window;
    bool m_penDown = false;
};
