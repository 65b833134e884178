/*
 * Puts a text on a named X selection and reads it back, playing both sides on one connection
 * opened for the call. The owner window takes the selection and the reader window asks for it; the
 * server passes that request back to this same event loop, where answer writes the text to a
 * property of the reader and notifies it. The notification ends the loop with the property's
 * content.
 */
#include "platform/x11/x11_private_selection.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>

namespace tw {
namespace {

// Closing the connection makes the server destroy both windows and give up the selection, so no
// return path needs its own cleanup.
struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
// Never mapped: the window only serves as selection owner or as holder of the property. An
// input-only window must have depth and border 0, which is what the arguments give.
xcb_window_t makeWindow(xcb_connection_t* c, xcb_window_t root) {
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

// The next event, or none once the deadline has passed.
XcbReply<xcb_generic_event_t> nextEvent(xcb_connection_t* c, const QDeadlineTimer& deadline) {
    for (;;) {
        // Looked at before the deadline, as an event may already have been queued while a reply
        // was awaited; such an event is returned even when the time is up.
        if (auto* event = xcb_poll_for_event(c)) return XcbReply<xcb_generic_event_t>(event);
        if (xcb_connection_has_error(c) || deadline.hasExpired()) return nullptr;
        // The result of the wait does not matter, since the loop looks again either way. It lasts
        // at least 1 ms, as 0 would return at once.
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

// The owner's answer: the text as UTF8_STRING, nothing else.
void answer(xcb_connection_t* c, const xcb_selection_request_event_t& request, xcb_atom_t utf8,
            const QByteArray& text) {
    // Older clients may leave the property out, and by convention the target's name then serves as
    // one. In the notification, no property means the request is refused.
    xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    if (request.target == utf8)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8, uint32_t(text.size()),
                            text.constData());
    else
        property = XCB_ATOM_NONE;
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    // The property is written before this, because the reader fetches it as soon as it is
    // notified. With an empty event mask the event goes to the client that created the window.
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}

} // namespace

std::optional<QByteArray> x11SelectionRoundTrip(const QByteArray& selectionName, const QByteArray& text,
                                                int timeoutMs) {
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the object still has to be released.
    std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, nullptr));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return std::nullopt;
    const xcb_atom_t selection = internAtom(c, selectionName), utf8 = internAtom(c, "UTF8_STRING");
    if (selection == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return std::nullopt;
    const xcb_window_t owner = makeWindow(c, screen->root), reader = makeWindow(c, screen->root);

    xcb_set_selection_owner(c, owner, selection, XCB_CURRENT_TIME);
    // Taking a selection has no reply of its own, so the owner is asked for to learn whether it
    // worked.
    const auto held = xcbReply(c, xcb_get_selection_owner_reply, xcb_get_selection_owner(c, selection));
    if (!held || held->owner != owner) return std::nullopt;
    xcb_convert_selection(c, reader, selection, utf8, selection, XCB_CURRENT_TIME);
    xcb_flush(c);

    const QDeadlineTimer deadline(timeoutMs);
    while (auto event = nextEvent(c, deadline)) {
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            answer(c, *reinterpret_cast<const xcb_selection_request_event_t*>(event.get()), utf8, text);
            break;
        case XCB_SELECTION_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notify->requestor != reader) break;
            if (notify->property == XCB_ATOM_NONE) return std::nullopt;
            // The length is in units of four bytes, so up to 4 MiB are read; the 1 deletes the
            // property once it has been read to its end.
            const auto value =
                xcbReply(c, xcb_get_property_reply,
                         xcb_get_property(c, 1, reader, notify->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20));
            if (!value || value->type != utf8) return std::nullopt;
            // Copies the bytes before the reply is freed. An empty text comes back as an empty
            // array, not as none.
            return QByteArray(static_cast<const char*>(xcb_get_property_value(value.get())),
                              xcb_get_property_value_length(value.get()));
        }
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace tw
