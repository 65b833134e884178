#pragma once

#include "platform/desktop_settings.h"

namespace tw {

// GSettings through GIO, read in the process from its backend (dconf's
// database, or what GSETTINGS_BACKEND names), never by running a program.
class GioDesktopSettings final : public DesktopSettings {
public:
    std::optional<QString> gsettingsString(const QString& schema, const QString& key) const override;
};

} // namespace tw
