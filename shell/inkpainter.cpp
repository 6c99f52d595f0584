/*
 * Keeps one QPainter on the frame buffer image for the whole process. hold() and release() count
 * holders and keep the painter open between them, while stroke() opens it when needed and closes
 * it again if nothing holds it.
 */
#include "inkpainter.h"

#include "epframebuffer.h"

#include <QPen>

InkPainter::InkPainter()
{
    // The frame buffer outlives its painter, to the end of the process.
    EPFrameBuffer::instance();
}

InkPainter *InkPainter::instance()
{
    static InkPainter painter;
    return &painter;
}

bool InkPainter::open()
{
    if (m_painter.isActive())
        return true;
    if (!m_painter.begin(EPFrameBuffer::instance()->framebuffer()))
        return false;
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    return true;
}

void InkPainter::hold()
{
    ++m_holders;
    open();
}

void InkPainter::release()
{
    // A release without a matching hold leaves the count at zero and does not send it negative.
    if (m_holders > 0 && --m_holders == 0 && m_painter.isActive())
        m_painter.end();
}

void InkPainter::stroke(const QVector<QPoint> &points)
{
    if (!open())
        return;
    m_painter.drawPolyline(points.constData(), points.size());
    if (m_holders == 0)
        m_painter.end();
}
