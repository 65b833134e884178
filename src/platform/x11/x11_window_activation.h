#pragma once

#include "platform/window_activation.h"

namespace tw {

// Moves the window to the current desktop (_NET_WM_DESKTOP) and sends
// _NET_ACTIVE_WINDOW, on Qt's own connection, so the window manager reads
// both after the map request Qt made for the same window.
class X11WindowActivation final : public WindowActivation {
public:
    void activate(quint64 window) override;
};

} // namespace tw
