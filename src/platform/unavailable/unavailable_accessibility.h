#pragma once

#include "platform/accessibility.h"

namespace tw {

// Linux offers no such control over other applications' menus.
class UnavailableAccessibility final : public Accessibility {
public:
    bool requestTrust() override { return false; }
    std::optional<bool> menuItemChecked(const QString&, const QStringList&) override { return std::nullopt; }
    int pressMenuItem(const QString&, const QStringList&) override { return -1; }
};

} // namespace tw
