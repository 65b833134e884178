#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace tw {

// Gives a window of ours the X input focus and hands it back afterwards, for
// windows that no window manager ever focuses (override-redirect panels).
class X11InputFocus {
public:
    explicit X11InputFocus(xcb_connection_t* connection) : c_(connection) {}
    X11InputFocus(const X11InputFocus&) = delete;
    X11InputFocus& operator=(const X11InputFocus&) = delete;

    // Focuses `window`, remembering which window had the focus before.
    void take(uint32_t window);
    // Hands the focus back to that window, but only while `window` still
    // has it: a user who clicked elsewhere keeps what they chose.
    void giveBack();
    bool isHeld() const { return window_ != 0; }
    // The window that has the X input focus now (0 for none, 1 for the
    // pointer's root).
    static uint32_t focused(xcb_connection_t* connection);

private:
    xcb_connection_t* c_;
    uint32_t window_ = 0;
    uint32_t previous_ = 0;
};

} // namespace tw
