#pragma once

#include "platform/x11/x11_connection.h"

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace tw {

// Where a window that keeps itself above the applications' windows
// belongs among the root's children: right above the topmost of them,
// below the desktop panels (clients of the dock type) above that one, which
// may show over it. A root child counts as an application's window when it
// is viewable and draws (a manager's input-only edge triggers do not) and
// is a client or a client's frame: managed, or override-redirect but
// holding a window with WM_STATE, as icewm, fluxbox and i3 make their
// frames. Menus, tool tips and other unmanaged windows do not count, and
// are left where they are.
class X11StackingPlace {
public:
    explicit X11StackingPlace(xcb_connection_t* c);
    // The window that `window` should be restacked right above, 0 when it
    // is where it belongs (or there is no application window); asks the
    // server, a few round trips for each window that does not count.
    uint32_t restackAbove(uint32_t root, uint32_t window);

private:
    // The window with WM_STATE in the tree of `top`, `top` first, 0 for none.
    uint32_t clientIn(uint32_t top);
    bool isDock(uint32_t window);

    xcb_connection_t* c_;
    AskedAtoms atoms_;
};

} // namespace tw
