#include "platform/FramingWindowManager.h"

#include <QGuiApplication>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace FramingWindowManager {

#if QT_CONFIG(xcb)
namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The window that property of window names, or none; a window that is gone
// gives none as well.
xcb_window_t namedWindow(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), &error);
    xcb_window_t named = XCB_WINDOW_NONE;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32
        && xcb_get_property_value_length(reply) == int(sizeof(xcb_window_t)))
        std::memcpy(&named, xcb_get_property_value(reply), sizeof named);
    std::free(reply);
    std::free(error);
    return named;
}

xcb_connection_t* displayConnection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}
#endif

bool Runs()
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = displayConnection();
    if (!connection)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t check = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
    if (!screen || check == XCB_ATOM_NONE)
        return false;
    // A running window manager names a window of its own on the root window,
    // and that window names itself; one that ended leaves a name behind that
    // points to a window that is gone.
    const xcb_window_t own = namedWindow(connection, screen->root, check);
    return own != XCB_WINDOW_NONE && namedWindow(connection, own, check) == own;
#else
    return false;
#endif
}

std::optional<QMargins> FrameOf(const QWindow* window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = displayConnection();
    // Asking a window for its id would create it.
    if (!connection || !window || !window->handle())
        return std::nullopt;
    // Not there until some window manager has named it on the display.
    static xcb_atom_t extents = XCB_ATOM_NONE;
    if (extents == XCB_ATOM_NONE)
        extents = atomNamed(connection, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    // The window manager sets it on the window when it frames it and takes
    // it away when it lets the window go; a frame of no size is four zeros.
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, xcb_window_t(window->winId()), extents, XCB_ATOM_CARDINAL, 0, 4),
        &error);
    std::optional<QMargins> frame;
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32
        && xcb_get_property_value_length(reply) == int(4 * sizeof(uint32_t))) {
        uint32_t widths[4];
        std::memcpy(widths, xcb_get_property_value(reply), sizeof widths);
        // Left, right, top, bottom.
        frame = QMargins(int(widths[0]), int(widths[2]), int(widths[1]), int(widths[3]));
    }
    std::free(reply);
    std::free(error);
    return frame;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

}
