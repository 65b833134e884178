#pragma once

#include "ui/presentation.h"

#include <array>
#include <span>
#include <vector>

namespace tw::ui {

// What each kind of node animates besides the frame and the transition that
// every element has: the host sets these as targets, the damage digest
// compares them and the painter draws them, all read from here.

// The properties a kind can animate, in a fixed order; each only where its
// node holds it (see `animates`).
std::span<const Animated> animatedBy(NodeKind kind);
// Whether the element's node holds the property (a shape's fill animates
// only when solid, a clip only when there is one).
bool animates(const Element& e, Animated property);
// Room for a value the node does not keep as numbers (a colour, a point).
using ValueBuffer = std::array<double, 4>;
// The value the element's node sets the property to (in `buffer` or the node).
std::span<const double> targetOf(const Element& e, Animated property, ValueBuffer& buffer);
std::vector<double> targetOf(const Element& e, Animated property);
// Calls `fn(property, target)` for each property the element animates.
template <typename Fn> void forEachAnimated(const Element& e, Fn&& fn) {
    for (const Animated property : animatedBy(e.kind())) {
        if (!animates(e, property)) continue;
        ValueBuffer buffer;
        fn(property, targetOf(e, property, buffer));
    }
}
// The colour a colour property rests at (fill, stroke, shadow).
QColor restingColor(const Element& e, Animated property);

// The colour or the values presented now, falling back on the node's.
QColor presentedColor(const Presentation& p, const Element& e, Animated property);
std::vector<double> presentedValues(const Presentation& p, const Element& e, Animated property);

} // namespace tw::ui
