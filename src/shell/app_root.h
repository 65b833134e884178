#pragma once

#include "shell/command_line.h"

#include <QStringList>
#include <memory>

namespace tw {

// The application once its platform is up: what every mode shares, made in
// the order each needs the one before, the services, and the delegate that
// runs them.
class AppRoot {
public:
    explicit AppRoot(LaunchMode mode);
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;
    ~AppRoot();

    // Runs the event loop until the app quits; `arguments` without the
    // program name.
    int run(const QStringList& arguments);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace tw
