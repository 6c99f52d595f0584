#pragma once

#include "inkstroke.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QQuickView>
#include <QRect>

class Controller;
class QQmlEngine;
class QTabletEvent;

// The one window of the application. It sees every input event before the QML scene:
// relays it to the D-Bus input service, turns pen events into the facade's ink signals and
// draws the ink straight into the e-paper frame buffer, emits pen clicks for the QML
// widgets and times the power key.
class View : public QQuickView
{
    Q_OBJECT
    Q_PROPERTY(QPoint minPoint READ minPoint WRITE setMinPoint NOTIFY minPointChanged)
    Q_PROPERTY(QPoint maxPoint READ maxPoint WRITE setMaxPoint NOTIFY maxPointChanged)
    Q_PROPERTY(bool inkEnabled READ inkEnabled WRITE setInkEnabled NOTIFY inkEnabledChanged)

public:
    View(QQmlEngine *engine, Controller *controller, QRect screen);
    ~View() override;

    QPoint minPoint() const { return m_minPoint; }
    QPoint maxPoint() const { return m_maxPoint; }
    bool inkEnabled() const { return m_inkEnabled; }
    InkStroke &stroke() { return m_stroke; }

    QPoint event_position(const QTabletEvent *event) const;
    void processTabletEvent(QTabletEvent *event);
    static QRect update_rectangle(const QPainterPath &path) { return InkStroke::update_rectangle(path); }
    static double area(const QRect &rect) { return double(rect.width()) * rect.height(); }

    // Refreshes the frame-buffer snapshot and asks the QML item "background" to reload.
    void reloadBackground();

public slots:
    bool event(QEvent *e) override;
    void setMinPoint(const QPoint &min);
    void setMaxPoint(const QPoint &max);
    void setInkEnabled(bool enabled);
    void onRenderInkPoint(QTabletEvent::Type eventType, QPoint pos);

signals:
    // The pen on the ink area, relative to minPoint(): presses and releases, and (with ink
    // enabled) moves. The start-up connects them to the facade's epaper_tablet_event and
    // imageAreaClicked.
    void penEvent(QPoint point, QEvent::Type type);
    void penMoved(QPoint point, QEvent::Type type);
    // The power key was released after being held this many milliseconds.
    void powerKeyHeld(qint64 elapsed);
    void penClick(QPoint pos);
    void minPointChanged(QPoint min);
    void maxPointChanged(QPoint max);
    void inkEnabledChanged(bool enabled);
    void aboutToQuit();
    void imageChanged();

protected slots:
    void draw();

private:
    Controller *m_controller;
    QPoint m_minPoint;
    QPoint m_maxPoint;
    bool m_inkEnabled = false;
    QElapsedTimer m_powerKeyTimer;
    InkStroke m_stroke;
};
