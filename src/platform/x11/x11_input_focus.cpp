#include "platform/x11/x11_input_focus.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <utility>
#include <xcb/xcb.h>

namespace tw {

uint32_t X11InputFocus::focused(xcb_connection_t* c) {
    if (!c) return 0;
    const auto reply = xcbReply(c, xcb_get_input_focus_reply, xcb_get_input_focus(c));
    return reply ? reply->focus : 0;
}

uint32_t X11InputFocus::rootWindow() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

namespace {
// The first window a root property names, 0 for none.
uint32_t windowProperty(xcb_connection_t* c, uint32_t root, uint32_t property) {
    const auto reply =
        xcbReply(c, xcb_get_property_reply, xcb_get_property(c, 0, root, property, XCB_ATOM_WINDOW, 0, 1));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}
} // namespace

uint32_t X11InputFocus::activeWindow() const {
    return windowProperty(c_, rootWindow(), internAtom(c_, "_NET_ACTIVE_WINDOW"));
}

bool X11InputFocus::managerRuns() const {
    return windowProperty(c_, rootWindow(), internAtom(c_, "_NET_SUPPORTING_WM_CHECK")) != 0;
}

uint32_t X11InputFocus::topLevelOf(uint32_t window) const {
    const uint32_t root = rootWindow();
    // 0 and 1 stand for no focus and the pointer's root.
    while (window > XCB_INPUT_FOCUS_POINTER_ROOT && window != root) {
        const auto tree = xcbReply(c_, xcb_query_tree_reply, xcb_query_tree(c_, window));
        if (!tree) return 0;
        const uint32_t parent = tree->parent;
        if (parent == root) return window;
        window = parent;
    }
    return 0;
}

void X11InputFocus::askManagerToActivate(uint32_t window, uint32_t time) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(c_, "_NET_ACTIVE_WINDOW");
    // Source 2: the user's own doing (a key, a click), which no
    // focus-stealing prevention holds back.
    event.data.data32[0] = 2;
    event.data.data32[1] = time;
    xcb_send_event(c_, 0, rootWindow(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

void X11InputFocus::take(uint32_t window) {
    if (!c_ || !window || window_ == window) return;
    const uint32_t before = focused(c_);
    // Taken again from ourselves: the first owner is still the one to go back to.
    if (!window_ || before != window_) {
        previous_ = before == window ? uint32_t(XCB_INPUT_FOCUS_POINTER_ROOT) : before;
        previousActive_ = activeWindow();
    }
    window_ = window;
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(c_);
}

void X11InputFocus::giveBack(uint32_t time) {
    if (!c_ || !window_) return;
    const uint32_t ours = std::exchange(window_, 0);
    const uint32_t previous = std::exchange(previous_, 0);
    const uint32_t active = std::exchange(previousActive_, 0);
    if (focused(c_) != ours) return;
    // The window may have gone meanwhile: its error comes back here, not to
    // the connection's event queue, and the focus falls to the pointer's root.
    const XcbReply<xcb_generic_error_t> error{xcb_request_check(
        c_, xcb_set_input_focus_checked(c_, XCB_INPUT_FOCUS_POINTER_ROOT, previous, XCB_CURRENT_TIME))};
    if (error) {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    } else if (active && previous > XCB_INPUT_FOCUS_POINTER_ROOT && topLevelOf(active) == topLevelOf(previous) &&
               managerRuns()) {
        // The manager still takes that window for the focused one: without
        // being told, a click on it would change nothing.
        askManagerToActivate(active, time);
    }
    xcb_flush(c_);
}

void X11InputFocus::giveBackAfterPress(uint32_t time) {
    if (!c_ || !window_) return;
    const auto pointer = xcbReply(c_, xcb_query_pointer_reply, xcb_query_pointer(c_, rootWindow()));
    const uint32_t pressed = pointer ? pointer->child : 0;
    if (pressed && pressed != topLevelOf(previous_) && managerRuns()) {
        // Asking for the old window now could undo the manager's answer to
        // this very click.
        window_ = previous_ = previousActive_ = 0;
        return;
    }
    giveBack(time);
}

} // namespace tw
