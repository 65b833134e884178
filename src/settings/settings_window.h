#pragma once

#include "platform/notification_center.h"
#include "settings/settings_navigation.h"

#include <QPointer>
#include <functional>
#include <memory>

class QTabWidget;
class QWidget;

namespace tw {

class Settings;
class SettingsPage;
class WindowActivation;

// The one settings window: made on the first `show()` and kept; closing only
// hides it, so the page, the position and anything typed survive.
class SettingsWindowController {
public:
    // Builds one page per tab; a tab without a builder shows a placeholder.
    using PageFactory = std::function<SettingsPage*(SettingsTab)>;

    // `activation` asks the window manager to hand the window over; none
    // leaves it to the toolkit.
    SettingsWindowController(Settings& settings, SettingsNavigation& navigation, PageFactory pages = {},
                             WindowActivation* activation = nullptr);
    ~SettingsWindowController();

    // Shows the window at the front, also when it was minimised.
    void show();
    // None before the first `show()`.
    QWidget* window() const;
    QTabWidget* tabs() const { return tabs_; }
    SettingsPage* page(SettingsTab tab) const;

    static constexpr int width = 660;
    static constexpr int height = 520;

private:
    void build();
    void refreshVisiblePage();

    Settings& settings_;
    SettingsNavigation& navigation_;
    PageFactory pages_;
    WindowActivation* activation_;
    std::unique_ptr<QWidget> window_;
    QTabWidget* tabs_ = nullptr;
    NotificationCenter::Subscription settingsWatch_;
};

} // namespace tw
