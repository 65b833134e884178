#pragma once

#include "settings/settings_services.h"

#include <QMetaObject>

namespace tw {

class HUDManager;

// The HUD as the settings window sees it. The HUD is made later in the
// start-up sequence; until then the status reads as not intercepting.
class HudStatusAdapter final : public HudStatus {
public:
    void attach(HUDManager* hud);

    bool isIntercepting() const override;
    std::optional<QString> lastError() const override;
    bool hasDisplayBrightness() const override;
    bool hasKeyboardBacklight() const override;
    void start() override;
    void stop() override;

private:
    HUDManager* hud_ = nullptr;
    QMetaObject::Connection follow_;
};

} // namespace tw
