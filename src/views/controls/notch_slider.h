#pragma once

#include "ui/view_host.h"

#include <QColor>

#include <functional>

namespace tw {

// The capsule slider of the player's scrubber. It takes the whole size
// offered; the bar is centred vertically and thickens by 3 points while
// hovered or dragged. A press counts as a drag that begins and ends at once,
// so a click jumps to its point.
struct NotchSlider {
    double value = 0;
    double lower = 0, upper = 1;
    QColor color = Qt::white;
    double height = 4; // bar thickness at rest
    bool isEnabled = true;
    // The value's write half: called with the value under the pointer on
    // every move of a drag.
    std::function<void(double)> setValue;
    // true when a drag begins, false when it ends.
    std::function<void(bool)> onEditingChanged;
    // For a screen reader: what it sets, and its value as shown ("1:23 of 3:45").
    QString accessibleName, shownValue;

    static constexpr double minimumSpan = 0.0001;
    static constexpr double hoverThickening = 3;

    // The filled share of the bar, 0…1 (0 for anything unreadable).
    double fraction() const;
    // The value for a pointer `x` points into a bar `width` wide.
    double valueAt(double x, double width) const;

    // `key` names the slider's hover, drag and width in the view's state and
    // is its test tag.
    ui::Node view(const ui::BuildContext& context, const QString& key) const;
};

} // namespace tw
