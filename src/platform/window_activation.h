#pragma once

#include <QtGlobal>

namespace tw {

// Hands a top-level window of ours to the user the way a taskbar click does:
// out of the iconic state, raised and focused by the window manager.
class WindowActivation {
public:
    virtual ~WindowActivation() = default;
    // `window` is the native window id.
    virtual void activate(quint64 window) = 0;
};

} // namespace tw
