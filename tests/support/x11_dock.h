#pragma once

#include <QRect>
#include <QString>

struct xcb_connection_t;

namespace tw::test {

// A desktop panel as another program makes one: a dock window of a second
// X client that reserves the top edge with its struts.
class X11Dock {
public:
    // On $DISPLAY, `geometry` in root pixels, filled with `rgb`.
    explicit X11Dock(QRect geometry, unsigned rgb = 0x202020);
    ~X11Dock();
    unsigned window() const { return window_; }

    // `_NET_WM_STRUT_PARTIAL` (with `_NET_WM_STRUT`) reserving `top` pixels
    // from x `start` to `end`, inclusive.
    void reserveTop(unsigned top, unsigned start, unsigned end);
    // Only the old `_NET_WM_STRUT`, across the whole width.
    void reserveTopLegacy(unsigned top);
    void map();
    void unmap();
    // Asks to go on top, as a hiding panel does when it shows again.
    void raise();
    // Sets the root's `_NET_WORKAREA` (one desktop), as a shell drawing its
    // own bar does; an empty rectangle removes it.
    void setWorkArea(QRect area);
    // Waits until the server has handled everything sent so far.
    void sync();

private:
    unsigned atom(const char* name) const;
    xcb_connection_t* c_ = nullptr;
    unsigned root_ = 0, window_ = 0;
};

} // namespace tw::test
