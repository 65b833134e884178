// An application that hangs as a clipboard owner: it takes CLIPBOARD, answers
// TARGETS (UTF8_STRING and text/plain) and never sends the data. Says "ready"
// once it owns the selection and "asked for <target>" for each request it
// leaves unanswered; ends when its standard input closes.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// Creates the atom if the server does not have it yet; gives XCB_NONE when no reply comes.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return atom;
}

} // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return 1;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display name asks for: ":0.1" gives 1, so one step. It stops early
    // if there are fewer screens.
    for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
    const xcb_window_t window = xcb_generate_id(c);
    // Never mapped: a selection needs a window as its owner, and this one serves for nothing else.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t offered[] = {intern(c, "TARGETS"), intern(c, "UTF8_STRING"), intern(c, "text/plain")};
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    // Waiting for this reply also means the server has handled the claim, so "ready" is printed
    // only when the selection is really ours.
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    if (!owner || owner->owner != window) return 1;
    std::free(owner);
    std::printf("ready\n");
    std::fflush(stdout);

    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        // Drains the queue before each poll. Waiting for a reply can read events into xcb's
        // memory, and the socket would then not wake poll for them.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // The top bit marks events sent by another client and is masked off to leave the plain
            // type.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                // The list of what it offers, and then nothing of it.
                if (request->target != offered[0]) {
                    // Only the name is looked up and printed. No notice goes back, not even a
                    // refusal, so the requestor is left waiting.
                    auto* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, request->target), nullptr);
                    if (name) {
                        std::printf("asked for %.*s\n", xcb_get_atom_name_name_length(name),
                                    xcb_get_atom_name_name(name));
                        std::fflush(stdout);
                        std::free(name);
                    }
                } else {
                    // The list goes into the requestor's property before the notice that it is
                    // there: three atoms of 32 bits, TARGETS itself among them.
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                        XCB_ATOM_ATOM, 32, 3, offered);
                    xcb_selection_notify_event_t notify{};
                    notify.response_type = XCB_SELECTION_NOTIFY;
                    notify.time = request->time;
                    notify.requestor = request->requestor;
                    notify.selection = request->selection;
                    notify.target = request->target;
                    notify.property = request->property;
                    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                                   reinterpret_cast<const char*>(&notify));
                    xcb_flush(c);
                }
            }
            std::free(event);
        }
        // A lost connection also ends the drain above with no event, so it is told apart here;
        // polling on would spin on a dead socket.
        if (xcb_connection_has_error(c)) return 1;
        if (::poll(fds, 2, -1) < 0) return 1;
        // Any event on standard input counts, a hang-up included; the read then returns 0 and ends
        // the loop. The X socket needs no check, as the next round drains it anyway.
        if (fds[1].revents) {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
        }
    }
    // Closing the connection destroys the window, and the selection is left without an owner.
    xcb_disconnect(c);
    return 0;
}
