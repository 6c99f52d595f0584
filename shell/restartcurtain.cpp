#include "restartcurtain.h"

#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

namespace {

// The root visual of screen when its pixels are the bytes of a QImage::Format_RGB32 row:
// 24-bit true colour stored in 32 bits, least significant byte first, red in the high bits.
bool takesRgb32(const xcb_setup_t *setup, const xcb_screen_t *screen)
{
    if (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool fourBytes = false;
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format))
        if (format.data->depth == 24)
            fourBytes = format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
    if (!fourBytes)
        return false;
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
         xcb_depth_next(&depth))
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual))
            if (visual.data->visual_id == screen->root_visual)
                return visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual.data->red_mask == 0xff0000
                    && visual.data->green_mask == 0x00ff00 && visual.data->blue_mask == 0x0000ff;
    return false;
}

void setText(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, const QByteArray &text)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
        uint32_t(text.size()), text.constData());
}

} // namespace

RestartCurtain::RestartCurtain(const QImage &frame, const QRect &geometry)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || frame.isNull() || geometry.isEmpty())
        return;
    m_connection = xcb_connect(nullptr, &m_screen);
    if (xcb_connection_has_error(m_connection)) {
        qWarning() << "RestartCurtain: no connection to the display";
        return;
    }
    show(frame, geometry);
}

RestartCurtain::~RestartCurtain()
{
    if (!m_connection)
        return;
    // The window goes with the connection.
    xcb_disconnect(m_connection);
}

void RestartCurtain::show(const QImage &frame, const QRect &geometry)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < m_screen && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.rem ? screens.data : nullptr;
    if (!screen || !takesRgb32(setup, screen)) {
        qWarning() << "RestartCurtain: the display is not 24-bit true colour";
        return;
    }
    const QImage image = frame.size() == geometry.size()
        ? frame.convertToFormat(QImage::Format_RGB32)
        : frame.scaled(geometry.size()).convertToFormat(QImage::Format_RGB32);
    const uint16_t width = uint16_t(image.width());
    const uint16_t height = uint16_t(image.height());

    // The frame goes into a pixmap that becomes the window's background: the server draws it
    // whenever the window is exposed, with no one answering for this connection.
    const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
    xcb_create_pixmap(m_connection, 24, pixmap, screen->root, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(m_connection);
    xcb_create_gc(m_connection, gc, pixmap, 0, nullptr);
    // A request holds at most the server's maximum length; the frame goes in bands of rows.
    const uint32_t requestBytes = xcb_get_maximum_request_length(m_connection) * 4;
    const int bandRows = std::max<int>(1, int((requestBytes - 64) / uint32_t(image.bytesPerLine())));
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, uint16_t(rows), 0,
            int16_t(top), 0, 24, uint32_t(rows * image.bytesPerLine()), image.constScanLine(top));
    }
    xcb_free_gc(m_connection, gc);

    m_window = xcb_generate_id(m_connection);
    // Not managed by a window manager: no frame, no move, above the closing main window.
    const uint32_t values[] = { pixmap, 1 };
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(geometry.x()),
        int16_t(geometry.y()), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_free_pixmap(m_connection, pixmap);
    // Named like the application's own windows: instance (the program's file name) and class.
    const QByteArray name = QCoreApplication::applicationName().toLocal8Bit();
    const QByteArray instance = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
    setText(m_connection, m_window, XCB_ATOM_WM_CLASS, instance + '\0' + name + '\0');
    setText(m_connection, m_window, XCB_ATOM_WM_NAME, name);
    xcb_map_window(m_connection, m_window);
    // On the screen once the server has answered a question asked after the map.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    if (xcb_connection_has_error(m_connection)) {
        qWarning() << "RestartCurtain: the display refused the window";
        m_window = 0;
    }
}
