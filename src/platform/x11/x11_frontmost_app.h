#pragma once

#include "platform/frontmost_app.h"

#include <memory>

namespace tw {

class MainQueue;
class X11Connection;

// The window manager's _NET_ACTIVE_WINDOW, named by its WM_CLASS class, else
// by the command of its _NET_WM_PID. Absent without an X server or a window
// manager that publishes the active window.
class X11FrontmostApp final : public FrontmostApp {
public:
    // An empty display name means $DISPLAY.
    explicit X11FrontmostApp(MainQueue& queue, const QString& displayName = {});
    ~X11FrontmostApp() override;
    std::optional<QString> name() const override;

private:
    std::shared_ptr<X11Connection> x11_;
};

} // namespace tw
