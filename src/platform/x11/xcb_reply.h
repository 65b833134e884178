#pragma once

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace tw {

// What xcb allocates for its caller to free: replies, errors and events.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

// Waits for the server's answer to `cookie` (`answer` is the request's
// `xcb_…_reply`); null when it sent an error instead.
template <typename T, typename Cookie>
XcbReply<T> xcbReply(xcb_connection_t* c, T* (*answer)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                     Cookie cookie) {
    return XcbReply<T>(answer(c, cookie, nullptr));
}

} // namespace tw
