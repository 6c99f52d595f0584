#include "inkoverlay.h"

#include "epframebuffer.h"

#include <QPainter>
#include <QQuickWindow>

namespace {

// Above the application's root item and everything in it.
constexpr qreal OverlayZ = 1e6;

const QRgb Paper = qRgb(255, 255, 255);

} // namespace

InkOverlay::InkOverlay(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Nothing to draw before the first ink: no window-sized image to fill and no layer to
    // render with every frame of the start.
    setFlag(ItemHasContents, false);
    setZ(OverlayZ);
    // Input goes through to the items below.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    fitParent();
    connect(parent, &QQuickItem::widthChanged, this, &InkOverlay::fitParent);
    connect(parent, &QQuickItem::heightChanged, this, &InkOverlay::fitParent);
    connect(EPFrameBuffer::instance(), &EPFrameBuffer::updateRequested, this, &InkOverlay::takeRefresh);
}

void InkOverlay::fitParent()
{
    setSize(parentItem()->size());
}

QPoint InkOverlay::panelOrigin() const
{
    return window() ? window()->mapFromGlobal(QPoint(0, 0)) : QPoint(0, 0);
}

void InkOverlay::takeRefresh(QRect rect)
{
    const QImage &panel = *EPFrameBuffer::instance()->framebuffer();
    const QRect area = rect & panel.rect();
    if (area.isEmpty())
        return;
    if (m_ink.isNull()) {
        m_ink = QImage(panel.size(), QImage::Format_ARGB32_Premultiplied);
        m_ink.fill(Qt::transparent);
        setFlag(ItemHasContents, true);
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(panel.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(m_ink.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            to[x] = from[x] == Paper ? 0 : (from[x] | 0xff000000u);
    }
    update(area.translated(panelOrigin()));
}

void InkOverlay::clear()
{
    if (!m_ink.isNull())
        m_ink.fill(Qt::transparent);
    EPFrameBuffer::instance()->framebuffer()->fill(Qt::white);
    update();
}

void InkOverlay::paint(QPainter *painter)
{
    painter->drawImage(panelOrigin(), m_ink);
}
