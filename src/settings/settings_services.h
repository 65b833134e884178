#pragma once

#include "settings/settings_navigation.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tw {

class Screens;
class Settings;
class SettingsPage;

// The HUD's published state as the General page shows it; the HUD manager
// implements it.
class HudStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isIntercepting() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    virtual bool hasDisplayBrightness() const = 0;
    virtual bool hasKeyboardBacklight() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void changed();
};

// What the pages act on besides the store. A missing part leaves its rows in
// their "unknown" state.
struct SettingsServices {
    Settings& settings;
    // The login item's state, and its change returning the state read back.
    std::function<bool()> loginEnabled;
    std::function<bool(bool)> setLoginEnabled;
    HudStatus* hud = nullptr;
    const Screens* screens = nullptr;
};

// The page of a tab, or none for a page this build does not have yet.
SettingsPage* makeSettingsPage(SettingsTab tab, SettingsServices& services);

} // namespace tw
