/*
 * Plays a dock panel over a plain xcb connection of its own, separate from the application's. The
 * constructor creates the window and marks it as a dock but leaves it unmapped, so a test can
 * reserve space before calling map(). Changes are flushed to the server without waiting; sync() is
 * the step that waits for them.
 */
#include "support/x11_dock.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace tw::test {

X11Dock::X11Dock(QRect geometry, unsigned rgb) : c_(xcb_connect(qgetenv("DISPLAY").constData(), nullptr)) {
    // Takes the first screen of the display, whatever screen number DISPLAY names.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    window_ = xcb_generate_id(c_);
    // The value is used directly as a pixel, so it shows as RGB on a true-colour visual laid out
    // as 0xRRGGBB.
    const uint32_t values[] = {rgb};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, int16_t(geometry.x()), int16_t(geometry.y()),
                      uint16_t(geometry.width()), uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    // Set before the window is ever mapped, because window managers read the type when they start
    // managing a window.
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
    xcb_flush(c_);
}

// Closing the connection makes the server destroy the window along with its struts. A
// `_NET_WORKAREA` is set on the root instead and does not go with it.
X11Dock::~X11Dock() { xcb_disconnect(c_); }

unsigned X11Dock::atom(const char* name) const {
    // The 0 asks the server to create the atom if it does not exist yet. Each call is a round
    // trip; the reply belongs to the caller, and without one the result is 0, which is no atom.
    auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const unsigned value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

// For example, reserveTop(32, 0, 1919) puts 32 at index 2 and the range 0 to 1919 at indexes 8 and
// 9; every other entry stays 0.
void X11Dock::reserveTop(unsigned top, unsigned start, unsigned end) {
    // left, right, top, bottom, then start and end of each edge.
    const uint32_t partial[12] = {0, 0, top, 0, 0, 0, 0, 0, start, end, 0, 0};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                        partial);
    const uint32_t strut[4] = {0, 0, top, 0};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
    xcb_flush(c_);
}

void X11Dock::reserveTopLegacy(unsigned top) {
    // Window managers that know the partial strut prefer it over the old one, so a leftover from
    // reserveTop() would hide the value set here.
    xcb_delete_property(c_, window_, atom("_NET_WM_STRUT_PARTIAL"));
    const uint32_t strut[4] = {0, 0, top, 0};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
    xcb_flush(c_);
}

void X11Dock::map() {
    xcb_map_window(c_, window_);
    xcb_flush(c_);
}

void X11Dock::raise() {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c_);
}

void X11Dock::unmap() {
    xcb_unmap_window(c_, window_);
    xcb_flush(c_);
}

void X11Dock::setWorkArea(QRect area) {
    // A zero or negative width or height counts as empty too, and so removes the property.
    if (area.isEmpty()) {
        xcb_delete_property(c_, root_, atom("_NET_WORKAREA"));
    } else {
        const uint32_t values[4] = {uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()),
                                    uint32_t(area.height())};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32, 4, values);
    }
    xcb_flush(c_);
}

// The server handles a client's requests in order, so a reply to this one means the earlier ones
// are done; its content is thrown away. Other clients, such as a window manager, may still be
// reacting.
void X11Dock::sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

} // namespace tw::test
