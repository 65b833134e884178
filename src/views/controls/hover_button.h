#pragma once

#include "ui/view_host.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

// The round icon button of the open notch's header and the player's
// transport row: a white icon (tinted while active) that gains a faint
// circle and grows a little under the pointer.
struct HoverButton {
    QString systemName;
    double size = 13;   // icon size in points
    double padding = 5; // room around the icon inside the hover circle
    bool isActive = false;
    QColor tint = Qt::white; // icon and badge while active
    std::optional<QString> badge; // a tiny text cut into the icon's centre
    std::function<void()> action;
    // What it does, for a screen reader (the icon shows no words): "Next track".
    QString accessibleName;
    // Read as a toggle, checked while active (shuffle).
    bool toggles = false;
    // What the icon tells beside its name (the badge's "1": "One track").
    QString accessibleDescription;

    static constexpr double hoverScale = 1.06;
    static constexpr double hoverCircleOpacity = 0.16;

    // `key` names the button's hover state in the view's state and is its
    // test tag; every button in one view needs its own.
    ui::Node view(const ui::BuildContext& context, const QString& key) const;
};

} // namespace tw
