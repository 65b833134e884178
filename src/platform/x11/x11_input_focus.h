#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace tw {

// Gives a window of ours the X input focus and hands it back afterwards, for
// windows that no window manager ever focuses (override-redirect panels).
// Many window managers (i3 among them) keep their own idea of the focused
// window and never hear of this one: the focus goes back both directly and
// through the window manager (`_NET_ACTIVE_WINDOW`), so that its idea and
// the server's agree again.
class X11InputFocus {
public:
    explicit X11InputFocus(xcb_connection_t* connection) : c_(connection) {}
    X11InputFocus(const X11InputFocus&) = delete;
    X11InputFocus& operator=(const X11InputFocus&) = delete;

    // Focuses `window`, remembering which window had the focus before.
    void take(uint32_t window);
    // Hands the focus back to that window, but only while `window` still
    // has it: a user who clicked elsewhere keeps what they chose. `time` is
    // that of the user's action, 0 for now.
    void giveBack(uint32_t time = 0);
    // A button went down at `time` outside our window. A press on the window
    // the focus came from (or on the bare desktop) gives it back; one on
    // another window leaves the focus to the window manager, which moves it
    // there, unless no window manager runs.
    void giveBackAfterPress(uint32_t time);
    bool isHeld() const { return window_ != 0; }
    // The window that has the X input focus now (0 for none, 1 for the
    // pointer's root).
    static uint32_t focused(xcb_connection_t* connection);

private:
    uint32_t rootWindow() const;
    // The window manager's active window, 0 for none or without one.
    uint32_t activeWindow() const;
    bool managerRuns() const;
    // The child of the root that holds `window` (its frame, under a
    // reparenting window manager); 0 for the root itself or none.
    uint32_t topLevelOf(uint32_t window) const;
    void askManagerToActivate(uint32_t window, uint32_t time);

    xcb_connection_t* c_;
    uint32_t window_ = 0;
    uint32_t previous_ = 0;
    // The window manager's active window when the focus was taken.
    uint32_t previousActive_ = 0;
};

} // namespace tw
