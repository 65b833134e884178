#pragma once

#include "core/option_types.h"
#include "feeds/notch_announcements.h"

#include <QSizeF>
#include <QString>

namespace tw {

enum class NotchState { closed, open };

// The open panel's tabs, in order; rawValue gives "Home", "Shelf", …
enum class NotchTab { home, shelf, clipboard, focus, game };
template <> struct OptionTexts<NotchTab> {
    static constexpr std::pair<NotchTab, const char*> table[] = {{NotchTab::home, "Home"},
                                                                 {NotchTab::shelf, "Shelf"},
                                                                 {NotchTab::clipboard, "Clipboard"},
                                                                 {NotchTab::focus, "Focus"},
                                                                 {NotchTab::game, "Game"}};
};

// Spring parameters; the view layer turns them into its animation curves.
struct Spring {
    double response = 0;
    double dampingFraction = 0;
    double blendDuration = 0;
    bool operator==(const Spring&) const = default;
};

namespace animation {
inline constexpr Spring notchOpen{0.4, 0.75, 0.2};
inline constexpr Spring notchClose{0.32, 0.85, 0.1};
// Size-only changes: music activity, focus flag, measured widths.
inline constexpr Spring notchContent{0.35, 0.8, 0};
// Showing and hiding both kinds of announcement.
inline constexpr Spring announcement{0.5, 1.0, 0};
} // namespace animation

inline constexpr QSizeF openNotchSize{690, 216};
// Every notch panel: the open notch with room for its shadow at the sides
// and the bottom.
inline constexpr double panelShadowPadding = 20;
inline constexpr QSizeF notchPanelSize{openNotchSize.width() + 2 * panelShadowPadding,
                                       openNotchSize.height() + panelShadowPadding};

struct CornerRadii {
    double top = 0;
    double bottom = 0;
};
namespace cornerRadiusInsets {
inline constexpr CornerRadii opened{11, 24};
inline constexpr CornerRadii closed{5, 14};
} // namespace cornerRadiusInsets

} // namespace tw
