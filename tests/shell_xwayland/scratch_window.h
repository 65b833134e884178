/*
 * Maps a plain grey X window over a connection of its own, waiting until the server has handled
 * each change; the pointer can still be queried after the window is destroyed.
 */
#pragma once

#include <QPoint>
#include <QRect>
#include <cstdlib>
#include <xcb/xcb.h>

namespace tw::test {

// Another client's override-redirect window: the compositor leaves it where it is put.
class ScratchWindow {
public:
    explicit ScratchWindow(QRect geometry) : c_(xcb_connect(nullptr, nullptr)) {
        window_ = xcb_generate_id(c_);
        // Values go in the order of the mask's bits, lowest first: back pixel, then
        // override-redirect.
        const uint32_t values[] = {0x808080, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root,
                          int16_t(geometry.x()), int16_t(geometry.y()), uint16_t(geometry.width()),
                          uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, window_);
        sync();
    }
    // Closing the connection also removes the window if destroy() was not called.
    ~ScratchWindow() { xcb_disconnect(c_); }
    void destroy() {
        xcb_destroy_window(c_, window_);
        sync();
    }
    // Where the X server has the pointer.
    QPoint pointer() const {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root), nullptr);
        // A failed query gives (-1, -1).
        const QPoint p = reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
        std::free(reply);
        return p;
    }

private:
    // The server handles a connection's requests in order, so this reply proves the earlier ones
    // are done.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
};

} // namespace tw::test
