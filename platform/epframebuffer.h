#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QVector>

#include <atomic>
#include <mutex>

// Host stand-in for the e-paper kit's frame buffer: an in-memory panel image (white at
// start, made when first asked for) that the ink is painted on, and a log of every refresh request so tests
// can see which rectangles the panel was asked to redraw. The tablet build links the kit instead.
class EPFrameBuffer : public QObject
{
    Q_OBJECT

public:
    enum WaveformMode { Initialize = 0, Mono = 1, Grayscale = 2, HighQualityGrayscale = 3 };
    Q_ENUM(WaveformMode)
    enum UpdateMode { PartialUpdate = 0, FullUpdate = 1 };
    Q_ENUM(UpdateMode)

    struct Update
    {
        QRect rect;
        WaveformMode waveform;
        UpdateMode mode;
        bool sync;
    };

    static constexpr int Width = 1404;
    static constexpr int Height = 1872;

    static EPFrameBuffer *instance();

    QImage *framebuffer();
    // False until the panel image is first asked for (the panel is all white until then).
    bool hasImage() const { return m_made.load(std::memory_order_acquire); }

    // Asks the panel to redraw rect from the frame-buffer image.
    static void sendUpdate(QRect rect, WaveformMode waveform, UpdateMode mode, bool sync = false);

    // What the stand-in was asked to refresh since the last clearUpdates().
    QVector<Update> updates() const;
    void clearUpdates();
    // Back to a white panel with no recorded updates.
    void reset();

signals:
    // Emitted by sendUpdate() in the thread that asked for the refresh.
    void updateRequested(QRect rect);

private:
    EPFrameBuffer();

    QImage m_image;
    std::once_flag m_making;
    std::atomic<bool> m_made { false };
    mutable QMutex m_mutex;
    QVector<Update> m_updates;
};
