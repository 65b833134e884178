/*
 * Maps each node kind to the properties it can animate, and each property to its target and
 * presented value. `animatedBy` gives the candidates, `animates` drops those the node does not
 * hold, and `targetOf` reads the numbers. Colours pass through `restingColor` first, so targets
 * and presented colours start from the same value.
 */
#include "ui/kind_properties.h"

#include <algorithm>

namespace tw::ui {

namespace {
constexpr Animated effectProperties[] = {Animated::opacity, Animated::scale, Animated::offset,
                                         Animated::rotation, Animated::clip, Animated::shadow};
constexpr Animated inkProperties[] = {Animated::fill};
constexpr Animated shapeProperties[] = {Animated::fill, Animated::stroke, Animated::shape, Animated::trim};
constexpr Animated paintProperties[] = {Animated::paint};
} // namespace

std::span<const Animated> animatedBy(NodeKind kind) {
    switch (kind) {
    case NodeKind::effect:
        return effectProperties;
    case NodeKind::color:
    case NodeKind::text:
    case NodeKind::textField:
    case NodeKind::symbol:
        return inkProperties;
    case NodeKind::shape:
        return shapeProperties;
    case NodeKind::customPaint:
        return paintProperties;
    default:
        return {};
    }
}

// The kind is checked only for fill, so ask about properties that `animatedBy` lists for it:
// opacity, for one, answers true for a text node too.
bool animates(const Element& e, Animated property) {
    const auto& d = e.data();
    switch (property) {
    case Animated::clip:
        return d.clip().has_value();
    case Animated::shadow:
        return d.shadow().has_value();
    case Animated::fill:
        // Kinds other than shapes always have an ink colour. A shape needs a fill without gradient
        // stops, since a gradient is not one colour to interpolate.
        return e.kind() != NodeKind::shape || (d.fill() && d.fill()->stops.empty());
    case Animated::stroke:
        return d.stroke().has_value();
    case Animated::shape:
        return !d.shape().params.empty();
    case Animated::paint:
        return !d.paintValues().empty();
    default:
        return true;
    }
}

QColor restingColor(const Element& e, Animated property) {
    const auto& d = e.data();
    switch (property) {
    case Animated::fill:
        if (e.kind() == NodeKind::shape) return d.fill() ? d.fill()->color : QColor();
        // Without a colour of its own the node draws in the foreground held by the element.
        return d.color().value_or(e.foreground);
    case Animated::stroke:
        return d.stroke() ? d.stroke()->color : QColor();
    case Animated::shadow:
        return d.shadow() ? d.shadow()->color : QColor();
    default:
        return {};
    }
}

// The span borrows its numbers: from `buffer`, which the next call with the same buffer
// overwrites, or from the node, which must outlive it. An absent clip gives an empty span.
std::span<const double> targetOf(const Element& e, Animated property, ValueBuffer& buffer) {
    const auto& d = e.data();
    // The buffer holds four numbers, just enough for a rectangle or a colour; a longer list would
    // write past its end.
    const auto values = [&](std::initializer_list<double> v) {
        std::copy(v.begin(), v.end(), buffer.begin());
        return std::span<const double>(buffer.data(), v.size());
    };
    switch (property) {
    case Animated::frame:
        return values({e.frame.x(), e.frame.y(), e.frame.width(), e.frame.height()});
    case Animated::opacity:
        return values({d.opacity()});
    case Animated::scale:
        return values({d.scale()});
    case Animated::offset:
        return values({d.offset().x(), d.offset().y()});
    case Animated::rotation:
        return values({d.rotation()});
    case Animated::clip:
        return d.clip() ? std::span<const double>(d.clip()->params) : std::span<const double>();
    case Animated::fill:
    case Animated::stroke:
    case Animated::shadow: {
        // Converted to RGB first, so the four components mean the same whatever form the colour
        // was specified in.
        const QColor rgb = restingColor(e, property).toRgb();
        return values({rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()});
    }
    case Animated::shape:
        return d.shape().params;
    case Animated::trim:
        return values({d.trimFrom(), d.trimTo()});
    case Animated::paint:
        return d.paintValues();
    case Animated::transition:
        // A transition's target is fully present, 1.
        return values({1.0});
    }
    return {};
}

// Copies the numbers out, as the local buffer ends with the call.
std::vector<double> targetOf(const Element& e, Animated property) {
    ValueBuffer buffer;
    const auto target = targetOf(e, property, buffer);
    return {target.begin(), target.end()};
}

QColor presentedColor(const Presentation& p, const Element& e, Animated property) {
    return p.color(e, property, restingColor(e, property));
}

std::vector<double> presentedValues(const Presentation& p, const Element& e, Animated property) {
    ValueBuffer buffer;
    std::vector<double> moving;
    const auto now = p.valueNow(e, property, targetOf(e, property, buffer), moving);
    // When the span points into `moving`, that vector is the answer already; otherwise it borrows
    // from the node or the local buffer and has to be copied before returning.
    if (now.data() == moving.data()) return moving;
    return {now.begin(), now.end()};
}

} // namespace tw::ui
