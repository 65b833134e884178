#pragma once

#include "settings/page_kit.h"
#include "settings/settings_services.h"

#include <optional>

namespace tw {

// The Bluetooth announcement switch and the paired devices, read-only.
class DevicesPage final : public FormPage {
    Q_OBJECT
public:
    explicit DevicesPage(SettingsServices& services);

    // "80%"; empty without a level or at exactly 0.
    static QString batteryText(std::optional<double> level);

private:
    SettingsServices& services_;
};

} // namespace tw
