/*
 * Builds a round icon button whose look follows the pointer and its active flag. The hover state
 * lives in the view's state under a name made from the key; the follower attached at the end
 * updates it, and the next build reads it for the circle and the scale.
 */
#include "views/controls/hover_button.h"

#include "ui/hover_state.h"

namespace tw {

using namespace ui;

Node HoverButton::view(const BuildContext& context, const QString& key) const {
    const HoverState hover(context, key + QStringLiteral(".hovering"));
    const bool hovering = hover.isOn();
    const QColor iconColor = isActive ? tint : QColor(Qt::white);

    Node icon = symbol(systemName, size, QFont::Medium, iconColor).testTag(key + QStringLiteral(".icon"));
    if (badge) {
        TextStyle style;
        style.size = size * 0.5;
        style.weight = QFont::Bold;
        icon = icon.overlay(text(*badge, style, iconColor)
                                .fixedSize()
                                .padding(QMarginsF(1, 0, 1, 0))
                                .background(color(Qt::black))
                                .testTag(key + QStringLiteral(".badge")));
    }
    // An icon of 13 with padding 5 gives a square of 23 points, the same at rest and under the
    // pointer.
    const double side = size + 2 * padding;
    QColor circle = Qt::white;
    circle.setAlphaF(hovering ? hoverCircleOpacity : 0);
    // The circle is always there (transparent at rest) so that the whole
    // square takes the pointer, not only the icon's drawn pixels.
    const Node circleShape = shape(ShapeSpec::circle(), Fill::solid(circle)).testTag(key + QStringLiteral(".circle"));
    // The circle is attached before the scale, so it grows together with the icon.
    return icon.frame(side, side)
        .background(circleShape)
        .scaleEffect(hovering ? hoverScale : 1.0)
        .animation(Animation::easeOut(0.15), hovering)
        .button(action)
        .accessible({.role = toggles ? AccessibleRole::toggle : AccessibleRole::button,
                     .name = accessibleName,
                     .description = accessibleDescription,
                     .checked = toggles ? std::optional(isActive) : std::nullopt})
        .onHover(hover.follower())
        .testTag(key);
}

} // namespace tw
