#pragma once

#include "platform/app_windows.h"

#include <QString>
#include <optional>

struct xcb_connection_t;

namespace tw {

// Iconifies other applications' top-level windows through the window
// manager (ICCCM WM_CHANGE_STATE). A window belongs to an application when
// its WM_CLASS, the StartupWMClass of the application's desktop file, or the
// desktop file its process was launched from (found by _NET_WM_PID in /proc)
// names it. Windows of this process are never touched.
class X11AppWindows final : public AppWindows {
public:
    // An empty name means $DISPLAY. The connection is opened on first use
    // and again after it breaks.
    explicit X11AppWindows(QString displayName = {});
    ~X11AppWindows() override;
    X11AppWindows(const X11AppWindows&) = delete;
    X11AppWindows& operator=(const X11AppWindows&) = delete;

    int hide(const QStringList& applicationIds) override;

private:
    bool ensureConnected();

    QString displayName_;
    xcb_connection_t* connection_ = nullptr;
};

} // namespace tw
