#pragma once

#include <QObject>
#include <QQuickWindow>

// For the scripted users of the whole application: tells when what a user waits for is on the
// screen, that is when a frame drawn after the condition first held has been swapped (a row
// places its buttons only when the window draws). Polled with the condition's current value;
// the condition failing in between starts the wait again.
class FrameGate
{
public:
    // Counts the window's frames for as long as context lives.
    void watch(QQuickWindow *window, QObject *context)
    {
        m_window = window;
        QObject::connect(window, &QQuickWindow::frameSwapped, context, [this] { ++m_frames; });
    }

    bool passed(bool ready)
    {
        if (!ready) {
            m_after = -1;
            return false;
        }
        if (m_after < 0) {
            m_after = m_frames;
            m_window->update();
            return false;
        }
        return m_frames > m_after;
    }

    // The next condition waits for a frame of its own.
    void reset() { m_after = -1; }

private:
    QQuickWindow *m_window = nullptr;
    int m_frames = 0; // frames swapped since watch()
    int m_after = -1; // the frames swapped when the condition first held
};
