#include "platform/x11/x11_input_focus.h"

#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace tw {

uint32_t X11InputFocus::focused(xcb_connection_t* c) {
    if (!c) return 0;
    auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const uint32_t window = reply ? reply->focus : 0;
    std::free(reply);
    return window;
}

void X11InputFocus::take(uint32_t window) {
    if (!c_ || !window || window_ == window) return;
    const uint32_t before = focused(c_);
    // Taken again from ourselves: the first owner is still the one to go back to.
    if (!window_ || before != window_) previous_ = before == window ? uint32_t(XCB_INPUT_FOCUS_POINTER_ROOT) : before;
    window_ = window;
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(c_);
}

void X11InputFocus::giveBack() {
    if (!c_ || !window_) return;
    const uint32_t ours = std::exchange(window_, 0);
    const uint32_t previous = std::exchange(previous_, 0);
    if (focused(c_) != ours) return;
    // The window may have gone meanwhile: its error comes back here, not to
    // the connection's event queue, and the focus falls to the pointer's root.
    xcb_generic_error_t* error =
        xcb_request_check(c_, xcb_set_input_focus_checked(c_, XCB_INPUT_FOCUS_POINTER_ROOT, previous, XCB_CURRENT_TIME));
    if (error) {
        std::free(error);
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    }
    xcb_flush(c_);
}

} // namespace tw
