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

    // The tertiary note naming what the HUD cannot serve here; empty when
    // every key can be served or the HUD's abilities are not known.
    static QString missingHudNote(bool displayBrightness, bool keyboardBacklight);
    // The note naming the keys another program holds; empty for none.
    static QString heldElsewhereNote(const std::set<MediaKey>& keys);
    // What the page says while the settings cannot be written, for `reason`.
    static QString saveFailureText(const QString& reason);
    // What the page says while no panel shows tray items, and the remedy.
    static QString noTrayHostText();
    static QString noTrayHostRemedy();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One section each, top to bottom.
    void addStartupSection();
    void addSaveFailureRow(FormSection* section);
    void addTrayHostRow(FormSection* startup, const std::function<bool()>& iconOn);
    void addDisplaysSection();
    void addOpeningSection();
    void addGesturesSection();
    void addHudSection();
    void addHudStateRows(FormSection* hud, const std::function<bool()>& hudOn);
    void addPrivacySection();
    void followChanges();
    // The login item changes outside the switch too (a reset): read it
    // whenever the page shows and after a reset.
    void readLoginState();
    SettingsServices& services_;
    bool launchAtLogin_ = false;
    NotificationCenter::Subscription resets_;
    NotificationCenter::Subscription saveFailures_;
};

} // namespace tw
