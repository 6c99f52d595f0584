#pragma once

#include <QEvent>
#include <QObject>

class QMouseEvent;
class QWindow;

// On a desktop the mouse stands in for the pen and the finger (host build only). The left button is
// the pen: its press, the moves while it is held and its release on the window are delivered to the
// window as the pen's tablet events at the same screen point, at full pressure, so they take the
// pen's whole path: ink, the pen click on widgets and the input service. The right button is the
// finger, which taps buttons where the pen writes: its events reach the window's items as the left
// button's, as Qt makes them of a touch. Mouse events that Qt or the system made from touch or pen
// input, the middle button and moves without a button pass to the window unchanged.
class MousePen : public QObject
{
    Q_OBJECT

public:
    // Filters window's events from now on, ahead of every filter of the window itself; window owns
    // the filter, which needs the application to exist. Mouse moves are no longer
    // merged by Qt when they come faster than the window takes them.
    explicit MousePen(QWindow *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Down { Nothing, Pen, Finger };

    // The mouse event as the pen's or the finger's, whichever is down.
    void send(QEvent::Type type, const QMouseEvent &mouse);
    void sendPen(QEvent::Type type, const QMouseEvent &mouse);

    QWindow *m_window;
    Down m_down = Down::Nothing;
};
