#pragma once

#include "platform/screens.h"

#include <QSizeF>
#include <optional>

namespace tw {

class Settings;

// The screen that shows the notch when not every screen does; none without
// any screen. Without `pointer` (its place unknown) the screen is the one
// chosen in the settings, else the main one, as without switching.
std::optional<ScreenInfo> preferredScreen(const Screens& screens, const Settings& settings,
                                          std::optional<QPointF> pointer);

// The collapsed notch's size on a screen (185 × "nonNotchHeight" without one).
QSizeF measureClosedNotch(const ScreenInfo* screen, const Settings& settings);

} // namespace tw
