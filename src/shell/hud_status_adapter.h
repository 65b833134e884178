#pragma once

#include "settings/settings_services.h"

#include <QMetaObject>
#include <functional>

namespace tw {

class HUDManager;

// The HUD as the settings window sees it. The HUD is made on first use: until
// then its status reads as not started, and the page's switch or retry makes
// and starts it.
class HudStatusAdapter final : public HudStatus {
public:
    // How the HUD is made when the page starts it first.
    void makeWith(std::function<HUDManager&()> make) { make_ = std::move(make); }
    // Called once the HUD is made.
    void attach(HUDManager* hud);

    bool isIntercepting() const override;
    std::optional<QString> lastError() const override;
    std::set<MediaKey> keysLeftOut() const override;
    std::set<MediaKey> keysTaken() const override;
    bool hasDisplayBrightness() const override;
    bool hasKeyboardBacklight() const override;
    void start() override;
    void stop() override;

private:
    std::function<HUDManager&()> make_;
    HUDManager* hud_ = nullptr;
    QMetaObject::Connection follow_;
};

} // namespace tw
