#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QRect>

// Shows the ink of the stand-in panel (EPFrameBuffer) over the window on a desktop (host build
// only), so that writing shows as it does on the panel. Each refresh the pen asks of the panel
// copies that rectangle's ink into the overlay; the panel's white is left transparent, so the
// page below shows through. clear() is the application drawing its page again: the ink goes
// from the overlay and from the panel, as the panel loses it when the page is redrawn.
class InkOverlay : public QQuickPaintedItem
{
    Q_OBJECT

public:
    // Covers parent (the window's content item) above everything the application shows.
    explicit InkOverlay(QQuickItem *parent);

    void paint(QPainter *painter) override;

public slots:
    void clear();

private slots:
    void takeRefresh(QRect rect);

private:
    // Where the panel's (screen) coordinates lie in this item.
    QPoint panelOrigin() const;
    void fitParent();

    // The ink, in panel coordinates; transparent where the panel is white. Made with the first
    // refresh: null before.
    QImage m_ink;
};
