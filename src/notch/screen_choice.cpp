/*
 * Picks the screen for the notch and measures how large the closed notch is on a given screen.
 * Neither function keeps any state, so a caller has to ask again after the screens or the settings
 * change. Both have an answer for missing data: the main screen for the choice, a default width
 * and the non-notch height for the size.
 */
#include "notch/screen_choice.h"

#include "core/settings.h"

#include <algorithm>

namespace tw {

namespace {
constexpr double defaultNotchWidth = 185;
}

std::optional<ScreenInfo> preferredScreen(const Screens& screens, const Settings& settings,
                                          std::optional<QPointF> pointer) {
    const std::vector<ScreenInfo> all = screens.screens();
    if (settings.get(key::automaticallySwitchDisplay) && pointer) {
        for (const ScreenInfo& screen : all)
            if (frameContains(screen.frame, *pointer)) return screen;
        // A pointer outside every frame gives the main screen; the preferred name is not consulted
        // in this mode.
        return screens.mainScreen();
    }
    const QString preferred = settings.get(key::preferredScreenName);
    if (!preferred.isEmpty()) {
        // A preferred screen that is not connected falls through to the first one with a top
        // inset.
        for (const ScreenInfo& screen : all)
            if (displayIdentifier(screen) == preferred) return screen;
    }
    for (const ScreenInfo& screen : all)
        if (screen.topInset > 0) return screen;
    return screens.mainScreen();
}

QSizeF measureClosedNotch(const ScreenInfo* screen, const Settings& settings) {
    if (!screen) return {defaultNotchWidth, settings.get(key::nonNotchHeight)};

    double width = defaultNotchWidth;
    // Needs both side areas, since the housing is what they leave free: 1512 - 660 - 660 + 4 gives
    // 196.
    if (screen->auxiliaryTopLeftArea && screen->auxiliaryTopRightArea)
        width = screen->frame.width() - screen->auxiliaryTopLeftArea->width() -
                screen->auxiliaryTopRightArea->width() + 4;

    // The panels' top strut stands in for the menu bar.
    const double menuBarHeight = screen->visibleFrame.top() - screen->frame.top();
    double height = 0;
    if (screen->topInset > 0) {
        switch (settings.get(key::notchHeightMode)) {
        case WindowHeightMode::matchMenuBar: height = menuBarHeight; break;
        case WindowHeightMode::matchRealNotchSize: height = screen->topInset; break;
        case WindowHeightMode::custom: height = settings.get(key::notchHeight); break;
        }
    } else {
        // Without a strut there is no bar to match, nor with the edge a
        // hiding panel keeps; a 1-point notch would be unusable, so the
        // non-notch height stands in.
        const bool matchBar = settings.get(key::nonNotchHeightMode) == WindowHeightMode::matchMenuBar;
        const bool bar = menuBarHeight > 0 && !screen->topPanelHides;
        height = matchBar && bar ? menuBarHeight : settings.get(key::nonNotchHeight);
    }
    // The padding counts on both sides, so 5 turns 185 into 195. The floor of 1 catches a zero
    // height, such as a matched menu bar that is absent.
    return {width + 2 * settings.get(key::notchWidthPadding), std::max(1.0, height)};
}

} // namespace tw
