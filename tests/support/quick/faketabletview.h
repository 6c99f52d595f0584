#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>

class FakeTabletAdapter;

// Stands in for the main window, the context property "tabletView" of page tests: the ink
// switches the shell sets, and pen taps. A tap does what the window does for a pen press:
// it first tells the facade of the press (which clears its taken-click mark), then emits
// penClick with the point in window coordinates.
class FakeTabletView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QPoint minPoint MEMBER m_minPoint NOTIFY minPointChanged)
    Q_PROPERTY(QPoint maxPoint MEMBER m_maxPoint NOTIFY maxPointChanged)
    Q_PROPERTY(bool inkEnabled MEMBER m_inkEnabled NOTIFY inkEnabledChanged)

public:
    explicit FakeTabletView(FakeTabletAdapter *adapter, QObject *parent = nullptr);

    // A pen press and release at pos (window coordinates, rounded to whole pixels).
    Q_INVOKABLE void tap(const QPointF &pos);
    // Start values again: ink off, both points at the origin.
    Q_INVOKABLE void reset();

signals:
    void penClick(QPoint pos);
    void minPointChanged(QPoint min);
    void maxPointChanged(QPoint max);
    void inkEnabledChanged(bool enabled);

private:
    FakeTabletAdapter *m_adapter;
    QPoint m_minPoint;
    QPoint m_maxPoint;
    bool m_inkEnabled = false;
};
