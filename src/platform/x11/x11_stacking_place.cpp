/*
 * Finds out whether a window has to be restacked, and above which sibling, from the root's
 * children as the server lists them. restackAbove keeps the shown ones and walks them from the
 * top, using clientIn to find the application's window inside a frame and isDock to recognise
 * panels. Nothing is moved here; the caller gets a window or 0.
 */
#include "platform/x11/x11_stacking_place.h"

#include "platform/x11/xcb_reply.h"

#include <algorithm>
#include <xcb/xcb.h>

namespace tw {

namespace {
// These are indexes into the names the constructor passes to atoms_, so both must keep the same
// order.
enum Atom { wmState, windowType, dockType };
// Frames hold their client a level or two down (i3 one, icewm two).
constexpr int frameDepth = 4;
} // namespace

X11StackingPlace::X11StackingPlace(xcb_connection_t* c)
    : c_(c), atoms_(c, {"WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK"}) {}

uint32_t X11StackingPlace::restackAbove(uint32_t root, uint32_t window) {
    const auto tree = xcbReply(c_, xcb_query_tree_reply, xcb_query_tree(c_, root));
    if (!tree) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // A window that is not a direct child of the root has no place among these siblings.
    if (std::find(children, children + count, window) == children + count) return 0;
    // All requests go out before the first reply is read, so the whole list costs about one round
    // trip.
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    for (int i = 0; i < count; ++i) asked.push_back(xcb_get_window_attributes(c_, children[i]));
    struct Shown {
        xcb_window_t window;
        bool unmanaged;
    };
    std::vector<Shown> shown; // bottom to top, the window itself included
    for (int i = 0; i < count; ++i) {
        const auto attributes = xcbReply(c_, xcb_get_window_attributes_reply, asked[size_t(i)]);
        // The window itself is kept whatever its state, since the walk below needs its position. A
        // child that vanished meanwhile has no attributes and drops out.
        if (children[i] == window ||
            (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
             attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT))
            shown.push_back({children[i], attributes && attributes->override_redirect});
    }
    // From the top down to the first application's window; the window is
    // in place when it came first, or with no desktop panel in between.
    bool passedSelf = false, dockBetween = false;
    // Listed from the bottom, application, panel, window gives the application, as the panel lies
    // between; application, window, panel gives 0; window, application gives the application.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (it->window == window) {
            passedSelf = true;
            continue;
        }
        const uint32_t client = clientIn(it->window);
        if (!client && it->unmanaged) continue;
        // The type is set on the client, not on the manager's frame around it, so the client is
        // asked where there is one.
        if (isDock(client ? client : it->window)) {
            dockBetween = dockBetween || passedSelf;
            continue;
        }
        // The root's child is returned, not the client inside it, because stacking is relative to
        // siblings.
        return !passedSelf || dockBetween ? it->window : 0;
    }
    return 0;
}

uint32_t X11StackingPlace::clientIn(uint32_t top) {
    const xcb_atom_t state = atoms_.get()[wmState];
    std::vector<xcb_window_t> level{top};
    // The count includes top itself, so the search reaches three levels below it.
    for (int depth = 0; depth < frameDepth && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> states;
        std::vector<xcb_query_tree_cookie_t> trees;
        for (xcb_window_t w : level) {
            // Zero length asks for no data: the type in the reply already tells whether the
            // property exists.
            states.push_back(xcb_get_property(c_, 0, w, state, XCB_ATOM_ANY, 0, 0));
            trees.push_back(xcb_query_tree(c_, w));
        }
        xcb_window_t found = XCB_NONE;
        for (size_t i = 0; i < level.size(); ++i) {
            const auto reply = xcbReply(c_, xcb_get_property_reply, states[i]);
            // The loop runs on after a hit so that every reply asked for is collected, as with the
            // trees below; the first hit of a level wins.
            if (!found && reply && reply->type != XCB_ATOM_NONE) found = level[i];
        }
        std::vector<xcb_window_t> next;
        for (auto& cookie : trees) {
            const auto reply = xcbReply(c_, xcb_query_tree_reply, cookie);
            if (!reply || found) continue;
            const xcb_window_t* ws = xcb_query_tree_children(reply.get());
            next.insert(next.end(), ws, ws + xcb_query_tree_children_length(reply.get()));
        }
        if (found) return found;
        level = std::move(next);
    }
    return 0;
}

bool X11StackingPlace::isDock(uint32_t window) {
    const auto& atoms = atoms_.get();
    const auto reply = xcbReply(c_, xcb_get_property_reply,
                                xcb_get_property(c_, 0, window, atoms[windowType], XCB_ATOM_ATOM, 0, 16));
    // A window without the property answers with format 0 and is no dock.
    if (!reply || reply->format != 32) return false;
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes four: 8 bytes are two types. A window may list
    // several, and the dock type counts at any position.
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(types, types + n, atoms[dockType]) != types + n;
}

} // namespace tw
