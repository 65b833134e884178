#include "platform/x11/x11_window_activation.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <optional>
#include <xcb/xcb.h>

namespace tw {

namespace {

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
    const auto geometry = xcbReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, xcb_window_t(window)));
    if (!geometry) return;
    const xcb_window_t root = geometry->root;
    // Activating a window on another desktop only marks it as wanting
    // attention under some managers: it is brought to the current one first.
    const xcb_atom_t onDesktop = internAtom(c, "_NET_WM_DESKTOP");
    const auto cardinal = [c](xcb_window_t w, xcb_atom_t property) -> std::optional<uint32_t> {
        const auto reply =
            xcbReply(c, xcb_get_property_reply, xcb_get_property(c, 0, w, property, XCB_ATOM_CARDINAL, 0, 1));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
        return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    };
    const auto current = cardinal(root, internAtom(c, "_NET_CURRENT_DESKTOP"));
    const auto desktop = cardinal(xcb_window_t(window), onDesktop);
    // A window on every desktop (0xFFFFFFFF) stays so. Source 2: the user asked.
    if (current && desktop != current && desktop != 0xFFFFFFFFu)
        request(c, root, xcb_window_t(window), onDesktop, *current, 2);
    // Source 2 too, so focus-stealing prevention does not leave it iconic.
    request(c, root, xcb_window_t(window), internAtom(c, "_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace tw
