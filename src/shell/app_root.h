#pragma once

#include "platform/linux/json_defaults_store.h"
#include "shell/command_line.h"

#include <QStringList>
#include <memory>

namespace tw {

// The application once its platform is up: what every mode shares, made in
// the order each needs the one before, the services, and the delegate that
// runs them.
class AppRoot {
public:
    // `settingsReadAhead`: the settings file, read while the platform came up.
    explicit AppRoot(LaunchMode mode, std::unique_ptr<JsonDefaultsStore::ReadAhead> settingsReadAhead = {});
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
