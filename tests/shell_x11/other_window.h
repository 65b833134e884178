/*
 * Maps a plain 300 by 200 window through the test client it is given and hands it the input focus
 * on request. The client is held by reference and used again on destruction, so it has to outlive
 * this object.
 */
#pragma once

#include "support/x11_input.h"

#include <xcb/xcb.h>

namespace tw::test {

// Another application's window, focused the way a window manager would.
class OtherWindow {
public:
    explicit OtherWindow(X11TestClient& x) : x_(x) {
        xcb_connection_t* c = x.connection();
        window_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x.root(), 40, 300, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, window_);
        x.sync();
    }
    ~OtherWindow() {
        xcb_destroy_window(x_.connection(), window_);
        x_.sync();
    }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    void focus() {
        // The X server refuses focus to a window that is not viewable, so the map has to take
        // effect first.
        xcb_set_input_focus(x_.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        x_.sync();
    }
    unsigned id() const { return window_; }

private:
    X11TestClient& x_;
    unsigned window_ = 0;
};

} // namespace tw::test
