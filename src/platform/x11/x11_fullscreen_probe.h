#pragma once

#include "platform/fullscreen_probe.h"

#include <memory>
#include <set>

namespace tw {

class X11Connection;

// Reads the EWMH window manager's stacking list (_NET_CLIENT_LIST_STACKING,
// else its _NET_CLIENT_LIST in the server's stacking order)
// and each client's _NET_WM_STATE on our own connection. It follows the
// root's and the clients' property, map and configure events, so nothing is
// read while the desktop stands still. Our notch panels are override-redirect
// and never in the manager's list.
class X11FullscreenProbe final : public FullscreenProbe {
    Q_OBJECT
public:
    explicit X11FullscreenProbe(std::shared_ptr<X11Connection> connection, QObject* parent = nullptr);
    ~X11FullscreenProbe() override;

    void start() override;
    std::vector<StackedWindow> stackedWindows() override;

private:
    void handle(const void* event);
    // Adds our events to whatever this connection already listens to there.
    void listenTo(unsigned window, unsigned events);
    // `clients` bottom to top as the server stacks their top-level windows.
    std::vector<unsigned> inServerOrder(std::vector<unsigned> clients);

    std::shared_ptr<X11Connection> connection_;
    int handler_ = -1;
    std::set<unsigned> clients_;
    // Ordered by the server's stacking, for want of the manager's list.
    bool byTree_ = false;
    unsigned supported_ = 0, supportingCheck_ = 0, stacking_ = 0, clientList_ = 0, state_ = 0, fullscreen_ = 0, hidden_ = 0;
};

} // namespace tw
