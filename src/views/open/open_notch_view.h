#pragma once

#include "notch/notch_types.h"
#include "views/content_view.h"
#include "views/controls/battery_pill.h"

#include <functional>
#include <map>
#include <vector>

namespace tw {

class MusicManager;

// What the open notch needs of the services. Each pane of another tab is
// registered here by the service that has one; a tab without a pane gets no
// chip.
struct OpenNotchParts {
    MusicManager* music = nullptr;
    // The battery monitor's state; unset on a machine without one.
    std::function<BatteryReading()> battery;
    // The gear: shows the settings window.
    std::function<void()> openSettings;
    // The player's page-access hint: the settings window on its media page.
    std::function<void()> openMediaSettings;
    std::map<NotchTab, ContentBuilder> pages;
    // The home page's agenda column and camera mirror, when they exist.
    ContentBuilder calendar, mirror;
};

// The tabs whose chips the header offers by the settings, in tab order:
// home and focus always, shelf, clipboard and game unless switched off, and
// the game not during a focus session.
std::vector<NotchTab> availableTabs(const Settings& settings, bool focusActive);

// The open notch: the header row beside the camera over the current tab's
// page.
struct OpenNotchView {
    static constexpr double sidePadding = 22, bottomPadding = 20, minimumHeaderHeight = 30;

    static ui::Node view(ui::BuildContext& context, const NotchEnvironment& environment, const OpenNotchParts& parts);
    // The tabs that get a chip: the available ones that have a page.
    static std::vector<NotchTab> offeredTabs(const NotchEnvironment& environment, const OpenNotchParts& parts);
    // For `ContentView::Inputs::openContent` (and NotchContentWidget).
    static ContentBuilder builder(OpenNotchParts parts);
};

// The header: tab chips on the left, a gap as wide as the camera housing,
// the battery pill and the settings gear on the right.
struct NotchHeader {
    static ui::Node view(ui::BuildContext& context, const NotchEnvironment& environment, const OpenNotchParts& parts);
};

// The home page: the artwork and the player, then the agenda ("showCalendar")
// and the mirror ("showMirror") where they exist.
struct NotchHomeView {
    static constexpr double playerMinimumWidth = 170, calendarWidth = 186, mirrorWidth = 96;

    static ui::Node view(ui::BuildContext& context, const NotchEnvironment& environment, const OpenNotchParts& parts);
};

} // namespace tw
