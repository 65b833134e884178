#pragma once

#include "platform/shortcut_runner.h"

namespace tw {

// Linux has no shortcuts tool; every launch fails with this reason.
class UnavailableShortcutRunner final : public ShortcutRunner {
public:
    static QString unavailableMessage() { return QStringLiteral("Shortcuts are not available on this system"); }
    std::optional<QString> launch(const QString&) override { return unavailableMessage(); }
};

} // namespace tw
