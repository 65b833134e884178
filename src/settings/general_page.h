#pragma once

#include "settings/page_kit.h"
#include "settings/settings_services.h"

namespace tw {

// Start-up, the menu bar item, displays, opening, gestures, the HUD and two
// privacy switches.
class GeneralPage final : public FormPage {
    Q_OBJECT
public:
    explicit GeneralPage(SettingsServices& services);
    void refresh() override;

    // The tertiary note naming what the HUD cannot serve here; empty when
    // every key can be served or the HUD's abilities are not known.
    static QString missingHudNote(bool displayBrightness, bool keyboardBacklight);
    // The note naming the keys another program holds; empty for none.
    static QString heldElsewhereNote(const std::set<MediaKey>& keys);

private:
    SettingsServices& services_;
    bool launchAtLogin_ = false;
    bool loginRead_ = false;
};

} // namespace tw
