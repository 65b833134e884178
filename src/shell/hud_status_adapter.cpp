/*
 * Passes status questions and start and stop requests on to a HUDManager that may not exist yet;
 * with none, the answers are false, empty or nullopt.
 */
#include "shell/hud_status_adapter.h"

#include "monitors/hud_manager.h"

namespace tw {

void HudStatusAdapter::attach(HUDManager* hud) {
    // Without this, a second attach() would leave the former HUD still triggering changed().
    disconnect(follow_);
    hud_ = hud;
    if (hud_) follow_ = connect(hud_, &HUDManager::changed, this, &HudStatus::changed);
    emit changed();
}

bool HudStatusAdapter::isIntercepting() const { return hud_ && hud_->isIntercepting(); }

std::optional<QString> HudStatusAdapter::lastError() const { return hud_ ? hud_->lastError() : std::nullopt; }

std::set<MediaKey> HudStatusAdapter::keysLeftOut() const { return hud_ ? hud_->keysLeftOut() : std::set<MediaKey>{}; }
std::set<MediaKey> HudStatusAdapter::keysTaken() const { return hud_ ? hud_->keysTaken() : std::set<MediaKey>{}; }

bool HudStatusAdapter::hasDisplayBrightness() const { return hud_ && hud_->displayBrightnessIsAvailable(); }

bool HudStatusAdapter::hasKeyboardBacklight() const { return hud_ && hud_->keyboardBacklightIsAvailable(); }

void HudStatusAdapter::start() {
    // The reference make_() returns is dropped; hud_ is set only by attach(), which has to run
    // inside make_() for the next line to start anything.
    if (!hud_ && make_) make_();
    if (hud_) hud_->start();
}

void HudStatusAdapter::stop() {
    if (hud_) hud_->stop();
}

} // namespace tw
