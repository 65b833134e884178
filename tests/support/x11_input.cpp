/*
 * Drives an X server over one xcb connection and reads back what the server holds about windows,
 * with a small drag source built on the same connection. Input goes out as XTest events and is
 * followed by a round trip in sync(), so the server has processed it by the time the call returns.
 * The queries each wait for a reply, copy what they need and free it, and a failed reply turns
 * into 0, false or an empty result. FakeDragSource borrows the client: begin() must run before
 * serve(), which answers from the list of targets begin() stored.
 */
#include "support/x11_input.h"

#include "support/child_services.h"

#include <cstdlib>
#include <cstring>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace tw::test {

X11TestClient::X11TestClient(const QString& display) {
    // A null name makes xcb fall back to $DISPLAY. The temporary byte array lives until the end of
    // the whole expression, so the pointer stays valid during the connect.
    c_ = xcb_connect(display.isEmpty() ? nullptr : display.toLocal8Bit().constData(), nullptr);
    // Takes the root of the first screen, whatever screen number the display name carries; all
    // later coordinates and queries refer to it.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

X11TestClient::~X11TestClient() { xcb_disconnect(c_); }

unsigned X11TestClient::atom(const char* name) const {
    // The 0 is only_if_exists: an atom that no client has named yet is created, so a result of 0
    // means the request itself failed.
    auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, strlen(name), name), nullptr);
    const unsigned a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
}

// For motion, detail 0 means that p is an absolute position on the root. Button events happen
// wherever the pointer is, so press() and release() leave p at its default and need a moveTo()
// first.
void X11TestClient::fake(int type, int detail, QPoint p) {
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, root_, p.x(), p.y(), 0);
    sync();
}

void X11TestClient::moveTo(QPoint p) { fake(XCB_MOTION_NOTIFY, 0, p); }
void X11TestClient::press(int button) { fake(XCB_BUTTON_PRESS, button); }
void X11TestClient::release(int button) { fake(XCB_BUTTON_RELEASE, button); }

// Searches the server's keyboard table, which holds keysyms_per_keycode entries for each keycode.
// With min_keycode 8 and 7 entries per key, keycode 10 is i = 2 and its first entry is syms[14].
// Only that first, unshifted entry is compared, so a keysym that needs Shift is not found under
// its key. X keycodes start at 8, which leaves 0 free to mean "no such key".
int X11TestClient::keycodeOf(unsigned keysym) const {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    int code = 0;
    for (int i = 0; i < count && !code; ++i)
        if (syms[i * map->keysyms_per_keycode] == keysym) code = setup->min_keycode + i;
    std::free(map);
    return code;
}

bool X11TestClient::typeKey(unsigned keysym, unsigned heldKeysym) {
    const int code = keycodeOf(keysym);
    const int held = heldKeysym ? keycodeOf(heldKeysym) : 0;
    // Both keys are looked up before anything is sent, so a missing one returns false without
    // leaving the other pressed.
    if (!code || (heldKeysym && !held)) return false;
    if (held) xcb_test_fake_input(c_, XCB_KEY_PRESS, held, XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
    // The held key goes up last, so it covers both the press and the release of the typed key.
    if (held) xcb_test_fake_input(c_, XCB_KEY_RELEASE, held, XCB_CURRENT_TIME, root_, 0, 0, 0);
    sync();
    return true;
}

unsigned X11TestClient::activeWindow() const {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    unsigned window = 0;
    // An absent property, or one of another type, comes back with no value bytes, and the result
    // stays 0. The length 1 in the request counts 32-bit units, which is one window id.
    if (reply && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const unsigned*>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

// Sends a frame extents request for a new, unmapped window and polls until the answer appears on
// it. As the window is new, the property cannot be left over from an earlier call.
bool X11TestClient::waitForWindowManager() {
    const xcb_window_t window = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    // The event goes to clients that selected these masks on the root, which is how a window
    // manager listens for requests.
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    // Waiting for this atom's reply also flushes the event queued just before it.
    const unsigned extents = atom("_NET_FRAME_EXTENTS");
    const bool answered = waitFor(
        [&] {
            auto* reply = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
            // A type of none is how the server reports a property that does not exist yet.
            const bool set = reply && reply->type != XCB_NONE;
            std::free(reply);
            return set;
        },
        5);
    // Runs whether or not an answer came, so the probe window does not linger among the root's
    // children.
    xcb_destroy_window(c_, window);
    sync();
    return answered;
}

// The server handles one client's requests in order, so a reply to this cheap query proves that
// everything sent earlier was processed. The focus itself is of no interest.
void X11TestClient::sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

void X11TestClient::lightenDesktop() {
    const uint32_t grey = 0xbabdb6;
    xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXEL, &grey);
    // A new background pixel does not repaint by itself. Width and height 0 stretch the cleared
    // area to the far edges of the root.
    xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
    sync();
}

std::vector<unsigned> X11TestClient::topLevels() const {
    std::vector<unsigned> windows;
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    if (!tree) return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    // The ids are copied because children points into the reply freed on the next line.
    windows.assign(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    return windows;
}

bool X11TestClient::overrideRedirect(unsigned window) const {
    auto* reply = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool result = reply && reply->override_redirect;
    std::free(reply);
    return result;
}

// The position in a geometry reply is relative to the parent, which may be a window manager's
// frame, so the window's own origin is translated to the root instead. A client at (4, 24) inside
// a borderless frame at (100, 50) gives (104, 74). Should either reply fail, as for a window
// already destroyed, the rectangle is null.
QRect X11TestClient::geometry(unsigned window) const {
    QRect result;
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    auto* t = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
    if (g && t) result = QRect(t->dst_x, t->dst_y, g->width, g->height);
    std::free(g);
    std::free(t);
    return result;
}

QRect X11TestClient::largestWindowOfClass(const QByteArray& instance) const {
    QRect best;
    for (unsigned window : topLevels()) {
        if (!viewable(window)) continue;
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        const QByteArray value = reply ? QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                                    xcb_get_property_value_length(reply))
                                       : QByteArray();
        std::free(reply);
        const QRect frame = geometry(window);
        // WM_CLASS holds instance and class, each ended by a zero byte, so "pcmanfm\0Pcmanfm\0"
        // yields "pcmanfm" as its first piece. Of two equal areas the lower window in the stack
        // wins, as only a larger one replaces best.
        if (value.split('\0').value(0) == instance && frame.width() * frame.height() > best.width() * best.height())
            best = frame;
    }
    return best;
}

std::vector<QRect> X11TestClient::shape(unsigned window, bool input) const {
    std::vector<QRect> rects;
    auto* reply = xcb_shape_get_rectangles_reply(
        c_, xcb_shape_get_rectangles(c_, window, input ? XCB_SHAPE_SK_INPUT : XCB_SHAPE_SK_BOUNDING), nullptr);
    if (!reply) return rects;
    auto* r = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        rects.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
    std::free(reply);
    return rects;
}

bool X11TestClient::viewable(unsigned window) const {
    auto* reply = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}

std::vector<unsigned> X11TestClient::stacking() const {
    std::vector<unsigned> windows;
    auto* reply = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    if (!reply) return windows;
    const xcb_window_t* children = xcb_query_tree_children(reply);
    windows.assign(children, children + xcb_query_tree_children_length(reply));
    std::free(reply);
    return windows;
}

// The window is never mapped; it exists to own the selection and carry the type list. The client
// is kept by reference and must outlive this object.
FakeDragSource::FakeDragSource(X11TestClient& x) : x_(x) {
    window_ = xcb_generate_id(x.connection());
    xcb_create_window(x.connection(), XCB_COPY_FROM_PARENT, window_, x.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
}

void FakeDragSource::begin(const QStringList& types, bool typeList) {
    targets_.clear();
    for (const auto& t : types) targets_.push_back(x_.atom(t.toLatin1().constData()));
    if (typeList)
        xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, window_, x_.atom("XdndTypeList"),
                            XCB_ATOM_ATOM, 32, targets_.size(), targets_.data());
    else
        xcb_delete_property(x_.connection(), window_, x_.atom("XdndTypeList"));
    xcb_set_selection_owner(x_.connection(), window_, x_.atom("XdndSelection"), XCB_CURRENT_TIME);
    x_.sync();
}

void FakeDragSource::serve() {
    // Polling does not block, so the loop ends once no event is waiting. Events of other kinds are
    // taken off the shared connection and dropped.
    while (xcb_generic_event_t* e = xcb_poll_for_event(x_.connection())) {
        // The top bit marks events sent by another client; masking it leaves the plain type.
        if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
            // The property is written before the notify goes out, since the requestor reads it as
            // soon as it is told.
            xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM,
                                32, targets_.size(), targets_.data());
            xcb_selection_notify_event_t n{};
            n.response_type = XCB_SELECTION_NOTIFY;
            n.requestor = r->requestor;
            n.selection = r->selection;
            n.target = r->target;
            n.property = r->property;
            n.time = r->time;
            xcb_send_event(x_.connection(), 0, r->requestor, 0, reinterpret_cast<const char*>(&n));
            // No reply is awaited here, so without a flush the answer could sit in the output
            // buffer.
            xcb_flush(x_.connection());
        }
        std::free(e);
    }
}

} // namespace tw::test
