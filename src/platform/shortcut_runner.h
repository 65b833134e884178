#pragma once

#include <QString>
#include <optional>

namespace tw {

// Launches a user's automation shortcut by name without waiting for it.
class ShortcutRunner {
public:
    virtual ~ShortcutRunner() = default;
    // None when the launch succeeded, else why it failed.
    virtual std::optional<QString> launch(const QString& name) = 0;
};

} // namespace tw
