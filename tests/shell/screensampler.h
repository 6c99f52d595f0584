#pragma once

#include <QByteArray>

struct xcb_connection_t;

// Looks at an X display from outside the program on it: which of its top-level windows of one
// class are mapped, and whether the whole screen is black, each look of one moment. Connects to
// $DISPLAY.
class ScreenSampler
{
public:
    ScreenSampler();
    ~ScreenSampler();
    ScreenSampler(const ScreenSampler &) = delete;
    ScreenSampler &operator=(const ScreenSampler &) = delete;

    bool isConnected() const;

    struct Sample
    {
        // Mapped children of the root window whose WM_CLASS class is the one asked for.
        int windows = 0;
        // Every pixel of the screen is black.
        bool black = false;
    };
    Sample take(const QByteArray &windowClass);

private:
    int mappedWindows(const QByteArray &windowClass);
    bool screenIsBlack();

    xcb_connection_t *m_connection = nullptr;
    unsigned int m_root = 0;
    int m_width = 0;
    int m_height = 0;
};
