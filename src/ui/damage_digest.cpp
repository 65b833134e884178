// A digest of what an element draws, to tell whether it draws the same.
#include "ui/damage_digest.h"

#include "ui/kind_properties.h"

namespace tw::ui {

namespace {

size_t mix(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }
size_t hashDouble(double v) { return qHash(v); }
size_t hashColor(const QColor& c) { return c.isValid() ? size_t(c.rgba64()) : 1; }
size_t hashValues(size_t seed, std::span<const double> v) {
    for (double x : v) seed = mix(seed, hashDouble(x));
    return seed;
}

// What an element draws that does not animate.
size_t hashFixed(size_t h, const Element& e) {
    const auto& d = e.data();
    switch (e.kind()) {
    case NodeKind::text:
        h = mix(h, qHash(e.shownText));
        for (const QString& l : e.lines) h = mix(h, qHash(l));
        h = mix(h, hashDouble(d.textStyle().size));
        return mix(h, size_t(d.textStyle().weight) * 4 + d.textStyle().monospacedDigits + 2 * d.textStyle().strikeOut);
    case NodeKind::textField:
        h = mix(h, qHash(d.text()));
        h = mix(h, qHash(d.placeholder()));
        h = mix(h, hashDouble(d.textStyle().size));
        h = mix(h, size_t(e.focused) + size_t(e.caret) * 3 + size_t(e.anchor) * 7919);
        return mix(h, qHash(e.preedit));
    case NodeKind::symbol:
        return mix(h, qHash(d.symbolName()));
    case NodeKind::image:
        h = mix(h, size_t(d.image().cacheKey()));
        return mix(h, d.imageFills());
    case NodeKind::shape:
        h = mix(h, size_t(d.shape().fillRule));
        if (d.fill()) {
            for (const auto& s : d.fill()->stops) h = mix(mix(h, hashDouble(s.at)), hashColor(s.color));
            h = mix(mix(h, qHash(d.fill()->start.x())), qHash(d.fill()->end.y() + d.fill()->end.x() * 3));
        }
        if (d.stroke()) {
            h = mix(h, hashDouble(d.stroke()->width));
            h = hashValues(h, d.stroke()->dashes);
            h = mix(h, hashDouble(d.stroke()->dashOffset));
            h = mix(h, size_t(d.stroke()->cap) * 31 + size_t(d.stroke()->join));
        }
        return h;
    case NodeKind::customPaint:
        return mix(h, qHash(d.paintKey().toString()) ^ size_t(d.paintKey().typeId()));
    case NodeKind::effect:
        return d.shadow() ? mix(h, hashDouble(d.shadow()->radius)) : h;
    default:
        return h;
    }
}

} // namespace

size_t drawnDigest(const Element& e, const Presentation& p) {
    const auto& d = e.data();
    // Without a key nobody can say whether a custom paint draws the same.
    if (e.kind() == NodeKind::customPaint && !d.paintKey().isValid()) return 0;
    size_t h = mix(qHash(e.identity), size_t(d.kind));
    h = mix(h, hashColor(e.foreground));
    h = mix(h, e.exiting);
    h = hashFixed(h, e);
    if (d.transition) h = mix(h, 23);
    h = mix(h, hashDouble(p.opacity(e)));
    // What animates: the node's value, and the one presented now.
    std::vector<double> scratch;
    forEachAnimated(e, [&](Animated property, std::span<const double> target) {
        h = hashValues(mix(h, size_t(property) + 1), target);
        h = hashValues(h, p.valueNow(e, property, target, scratch));
    });
    return h == 0 ? 1 : h;
}

} // namespace tw::ui
