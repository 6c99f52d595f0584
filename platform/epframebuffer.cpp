/*
 * Keeps one process-wide panel image, made white on its first request, and a mutex-guarded list of
 * refresh requests that sendUpdate appends to and tests read or clear.
 */
#include "epframebuffer.h"

#include <QMutexLocker>

EPFrameBuffer::EPFrameBuffer() = default;

QImage *EPFrameBuffer::framebuffer()
{
    // Ten megabytes touched for the first time cost a start much: made for the first ink.
    std::call_once(m_making, [this] {
        m_image = QImage(Width, Height, QImage::Format_RGB32);
        m_image.fill(Qt::white);
        m_made.store(true, std::memory_order_release);
    });
    return &m_image;
}

EPFrameBuffer *EPFrameBuffer::instance()
{
    static EPFrameBuffer frameBuffer;
    return &frameBuffer;
}

void EPFrameBuffer::sendUpdate(QRect rect, WaveformMode waveform, UpdateMode mode, bool sync)
{
    EPFrameBuffer *fb = instance();
    {
        // The lock is released before the signal is emitted, so a directly connected slot can call
        // updates() or clearUpdates() without waiting on the same mutex.
        QMutexLocker locker(&fb->m_mutex);
        fb->m_updates.append(Update { rect, waveform, mode, sync });
    }
    emit fb->updateRequested(rect);
}

QVector<EPFrameBuffer::Update> EPFrameBuffer::updates() const
{
    QMutexLocker locker(&m_mutex);
    return m_updates;
}

void EPFrameBuffer::clearUpdates()
{
    QMutexLocker locker(&m_mutex);
    m_updates.clear();
}

void EPFrameBuffer::reset()
{
    clearUpdates();
    // Checking hasImage first keeps reset from making the large image only to paint it white.
    if (hasImage())
        m_image.fill(Qt::white);
}
