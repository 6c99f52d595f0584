/*
 * Connects to the X display named by $DISPLAY, stores the root window and size of its default
 * screen, then samples that screen while the server is grabbed. It counts viewable root children
 * whose WM_CLASS class matches, and checks whether every byte of a whole-screen image is zero.
 * take() calls mappedWindows() and then screenIsBlack(); both rely on the root and size the
 * constructor stored.
 */
#include "screensampler.h"

#include <QList>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

ScreenSampler::ScreenSampler()
{
    int screenNumber = 0;
    // xcb_connect returns a connection object even when it fails, which is why the destructor
    // always disconnects and isConnected() checks it for an error.
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // If the setup has fewer screens than the preferred number, rem reaches zero and m_root stays
    // 0.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    m_root = screens.data->root;
    m_width = screens.data->width_in_pixels;
    m_height = screens.data->height_in_pixels;
}

ScreenSampler::~ScreenSampler()
{
    xcb_disconnect(m_connection);
}

bool ScreenSampler::isConnected() const
{
    // Both checks are needed: the connection can be sound while no screen was found.
    return !xcb_connection_has_error(m_connection) && m_root != 0;
}

ScreenSampler::Sample ScreenSampler::take(const QByteArray &windowClass)
{
    // The display answers no one else meanwhile: the tree, the windows' states and the picture are
    // of one moment, not a window list from before a change and the states from after it.
    xcb_grab_server(m_connection);
    Sample sample;
    sample.windows = mappedWindows(windowClass);
    sample.black = screenIsBlack();
    // xcb buffers requests and ungrab has no reply, so the flush sends it at once instead of
    // leaving the server grabbed.
    xcb_ungrab_server(m_connection);
    xcb_flush(m_connection);
    return sample;
}

int ScreenSampler::mappedWindows(const QByteArray &windowClass)
{
    xcb_query_tree_reply_t *tree
        = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
    if (!tree)
        return 0;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // All questions first, then the answers: one round trip for the whole tree.
    QList<xcb_get_window_attributes_cookie_t> attributes;
    QList<xcb_get_property_cookie_t> classes;
    for (int i = 0; i < count; ++i) {
        attributes << xcb_get_window_attributes(m_connection, children[i]);
        // Reads up to 256 four-byte units of WM_CLASS; a value of another type comes back empty
        // and so never matches.
        classes << xcb_get_property(m_connection, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    }
    int mapped = 0;
    for (int i = 0; i < count; ++i) {
        xcb_get_window_attributes_reply_t *state
            = xcb_get_window_attributes_reply(m_connection, attributes[i], nullptr);
        xcb_get_property_reply_t *property = xcb_get_property_reply(m_connection, classes[i], nullptr);
        if (state && property && state->map_state == XCB_MAP_STATE_VIEWABLE) {
            // "instance\0class\0"
            const QByteArray value(static_cast<const char *>(xcb_get_property_value(property)),
                xcb_get_property_value_length(property));
            // "app\0App\0" splits into "app", "App" and "", so value(1) is "App"; a value without
            // a class part gives an empty array.
            if (value.split('\0').value(1) == windowClass)
                ++mapped;
        }
        // free() of a null reply does nothing, so failed replies need no separate path.
        std::free(state);
        std::free(property);
    }
    std::free(tree);
    return mapped;
}

bool ScreenSampler::screenIsBlack()
{
    xcb_get_image_reply_t *image = xcb_get_image_reply(m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, m_width, m_height, 0x00ffffff),
        nullptr);
    // A failed image request is reported as not black.
    if (!image)
        return false;
    // The plane mask leaves only the colour bits: black is all zero bytes.
    const uint8_t *data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    bool black = true;
    for (int i = 0; i < length && black; ++i)
        black = data[i] == 0;
    std::free(image);
    return black;
}
