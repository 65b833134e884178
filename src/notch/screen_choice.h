#pragma once

#include "platform/screens.h"

#include <QSizeF>
#include <optional>

namespace tw {

class Settings;

// The screen that shows the notch when not every screen does; none without
// any screen.
std::optional<ScreenInfo> preferredScreen(const Screens& screens, const Settings& settings);

// The collapsed notch's size on a screen (185 × "nonNotchHeight" without one).
QSizeF measureClosedNotch(const ScreenInfo* screen, const Settings& settings);

} // namespace tw
