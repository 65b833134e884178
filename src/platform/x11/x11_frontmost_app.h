#pragma once

#include "platform/frontmost_app.h"
#include "platform/lifetime.h"

#include <QString>
#include <memory>

namespace tw {

class MainQueue;
class X11Connection;

// The window manager's _NET_ACTIVE_WINDOW, named by its WM_CLASS class, else
// by the command of its _NET_WM_PID. Absent without an X server or a window
// manager that publishes the active window.
class X11FrontmostApp final : public FrontmostApp {
public:
    // An empty display name means $DISPLAY. Connects on the queue's next
    // turn, or when first asked before it.
    explicit X11FrontmostApp(MainQueue& queue, const QString& displayName = {});
    ~X11FrontmostApp() override;
    std::optional<QString> name() const override;

private:
    X11Connection& connection() const;

    MainQueue& queue_;
    QString displayName_;
    mutable std::unique_ptr<X11Connection> x11_;
    Lifetime lifetime_;
};

} // namespace tw
