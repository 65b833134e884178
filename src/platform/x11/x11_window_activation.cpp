#include "platform/x11/x11_window_activation.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <xcb/xcb.h>

namespace tw {

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The EWMH request `type` about `window`, sent to the manager on `root`.
void request(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type, uint32_t first,
             uint32_t second) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = first;
    event.data.data32[1] = second;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

void X11WindowActivation::activate(quint64 window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window) return;
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr);
    if (!geometry) return;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    // Activating a window on another desktop only marks it as wanting
    // attention under some managers: it is brought to the current one first.
    const xcb_atom_t onDesktop = intern(c, "_NET_WM_DESKTOP");
    const auto cardinal = [c](xcb_window_t w, xcb_atom_t property) -> std::optional<uint32_t> {
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<uint32_t> value;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    };
    const auto current = cardinal(root, intern(c, "_NET_CURRENT_DESKTOP"));
    const auto desktop = cardinal(xcb_window_t(window), onDesktop);
    // A window on every desktop (0xFFFFFFFF) stays so. Source 2: the user asked.
    if (current && desktop != current && desktop != 0xFFFFFFFFu)
        request(c, root, xcb_window_t(window), onDesktop, *current, 2);
    // Source 2 too, so focus-stealing prevention does not leave it iconic.
    request(c, root, xcb_window_t(window), intern(c, "_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace tw
