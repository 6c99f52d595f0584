#pragma once

#include "inkstroke.h"

#include <QPoint>
#include <QQuickWindow>
#include <QTabletEvent>

// The ink logic of the main window on a plain Qt Quick window, for QML ("EPaper" 1.0).
class TabletWindow : public QQuickWindow
{
    Q_OBJECT
    Q_PROPERTY(QPoint minPoint READ minPoint WRITE setMinPoint NOTIFY minPointChanged)
    Q_PROPERTY(QPoint maxPoint READ maxPoint WRITE setMaxPoint NOTIFY maxPointChanged)
    Q_PROPERTY(bool inkEnabled READ inkEnabled WRITE setInkEnabled NOTIFY inkEnabledChanged)

public:
    explicit TabletWindow(QWindow *parent = nullptr);

    QPoint minPoint() const { return m_minPoint; }
    QPoint maxPoint() const { return m_maxPoint; }
    bool inkEnabled() const { return m_inkEnabled; }
    InkStroke &stroke() { return m_stroke; }

public slots:
    void setMinPoint(const QPoint &min);
    void setMaxPoint(const QPoint &max);
    void setInkEnabled(bool enabled);
    void onRenderInkPoint(QTabletEvent::Type eventType, QPoint pos);

signals:
    // The pen, relative to minPoint(): presses and releases, and (with ink enabled) moves.
    void penEvent(QPoint point, QEvent::Type type);
    void penMoved(QPoint point, QEvent::Type type);
    void penClick(QPoint pos);
    void minPointChanged(QPoint min);
    void maxPointChanged(QPoint max);
    void inkEnabledChanged(bool enabled);

protected:
    void tabletEvent(QTabletEvent *event) override;

protected slots:
    void draw();

private:
    QPoint m_minPoint;
    QPoint m_maxPoint;
    bool m_inkEnabled = false;
    InkStroke m_stroke;
};
