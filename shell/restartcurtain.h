#pragma once

#include <QImage>
#include <QRect>

struct xcb_connection_t;

// Holds the main window's last frame on an X display while the application object is torn down
// and built again in an in-process restart (desktop build only). The panel keeps its last image
// by itself; a desktop's windows go with the application object's display connection, so this
// window lives on a display connection of its own. It covers the screen from its construction
// until it is destroyed; the next start's windows open above it.
class RestartCurtain
{
public:
    // Shows frame at geometry in a window of the application's name and class. Shows nothing
    // when the application does not run on X or the display is not 24-bit true colour.
    RestartCurtain(const QImage &frame, const QRect &geometry);
    ~RestartCurtain();
    RestartCurtain(const RestartCurtain &) = delete;
    RestartCurtain &operator=(const RestartCurtain &) = delete;

    bool isShown() const { return m_window != 0; }

private:
    void show(const QImage &frame, const QRect &geometry);

    xcb_connection_t *m_connection = nullptr;
    int m_screen = 0;
    unsigned int m_window = 0;
};
