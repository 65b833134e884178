/*
 * Holds the animated values of elements by identity and property, and works out from them the
 * frame, colour, opacity and transform to show at now_. The set() calls create a value or retarget
 * the one there; the readers use the target of a value at rest, the interpolated value of a moving
 * one, and the element's own data or the caller's fallback when there is none. Calls that take an
 * element keep the place of its properties in the element itself, which ties retain() to the
 * elements still in use.
 */
#include "ui/presentation.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace tw::ui {

std::vector<double> rectValues(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

std::vector<double> colorValues(const QColor& c) {
    const QColor rgb = c.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor colorFrom(const std::vector<double>& v) {
    if (v.size() != 4) return {};
    // Components outside 0 to 1 are cut to the range, so 1.2 becomes 1.
    auto unit = [](double x) { return float(std::clamp(x, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3]));
}

const AnimatedValue* Presentation::Properties::find(Animated property) const {
    for (const auto& [name, value] : entries)
        if (name == property) return &value;
    return nullptr;
}

AnimatedValue* Presentation::Properties::find(Animated property) {
    // as_const selects the const overload; without it this function would call itself without end.
    // The cast only takes back the const added here.
    return const_cast<AnimatedValue*>(std::as_const(*this).find(property));
}

const AnimatedValue* Presentation::find(const QString& identity, Animated property) const {
    auto it = values_.find(identity);
    return it == values_.end() ? nullptr : it->second.find(property);
}

Presentation::Properties* Presentation::properties(const Element& e) const {
    // The remembered place counts only if this Presentation stored it, since an element may have
    // been looked up through another one. A miss is not remembered, so the map is searched again
    // until set() makes an entry.
    if (e.presentedBy == this && e.presented) return static_cast<Properties*>(e.presented);
    auto it = values_.find(e.identity);
    if (it == values_.end()) return nullptr;
    e.presentedBy = this;
    e.presented = &it->second;
    return &it->second;
}

const AnimatedValue* Presentation::find(const Element& e, Animated property) const {
    const Properties* props = properties(e);
    return props ? props->find(property) : nullptr;
}

void Presentation::set(const Element& e, Animated property, const std::vector<double>& target) {
    Properties* props = properties(e);
    if (!props) {
        props = &values_[e.identity];
        e.presentedBy = this;
        e.presented = props;
    }
    const Animation* curve = e.transaction ? &*e.transaction : nullptr;
    if (AnimatedValue* value = props->find(property))
        value->retarget(target, curve, now_);
    else
        props->entries.emplace_back(property, AnimatedValue(target));
}

void Presentation::set(const QString& identity, Animated property, const std::vector<double>& target,
                       const Animation* curve) {
    // Works without an element, so no place is remembered here; properties() finds the entry by
    // identity on its next lookup.
    Properties& props = values_[identity];
    if (AnimatedValue* value = props.find(property))
        value->retarget(target, curve, now_);
    else
        props.entries.emplace_back(property, AnimatedValue(target));
}

bool Presentation::has(const QString& identity, Animated property) const {
    return find(identity, property) != nullptr;
}

std::vector<double> Presentation::value(const QString& identity, Animated property,
                                        const std::vector<double>& fallback) const {
    const AnimatedValue* value = find(identity, property);
    return value ? value->value(now_) : fallback;
}

std::vector<double> Presentation::value(const Element& e, Animated property,
                                        const std::vector<double>& fallback) const {
    const AnimatedValue* value = find(e, property);
    return value ? value->value(now_) : fallback;
}

// The span points into the fallback, the stored target or `scratch`, and copies nothing. It must
// not outlive whichever it came from, nor be read after `scratch` is reused or the value is set
// again.
std::span<const double> Presentation::valueNow(const Element& e, Animated property, std::span<const double> fallback,
                                               std::vector<double>& scratch) const {
    const AnimatedValue* value = find(e, property);
    if (!value) return fallback;
    if (!value->isMoving(now_)) return value->target();
    scratch = value->value(now_);
    return scratch;
}

namespace {
double scalarOf(const AnimatedValue* value, Seconds now, double fallback) {
    if (!value) return fallback;
    // A value at rest is read where it is kept.
    const std::vector<double>& target = value->target();
    if (!value->isMoving(now)) return target.empty() ? fallback : target[0];
    const auto v = value->value(now);
    return v.empty() ? fallback : v[0];
}
} // namespace

double Presentation::scalar(const QString& identity, Animated property, double fallback) const {
    return scalarOf(find(identity, property), now_, fallback);
}

QRectF Presentation::frame(const Element& e) const {
    const AnimatedValue* value = find(e, Animated::frame);
    const auto rect = [](const std::vector<double>& v) {
        return QRectF(v[0], v[1], std::max(0.0, v[2]), std::max(0.0, v[3]));
    };
    // The four components are indexed below, so a target of another size gives way to the
    // element's own frame. Negative widths and heights become 0.
    if (!value || value->target().size() != 4) return rect(rectValues(e.frame));
    if (!value->isMoving(now_)) return rect(value->target());
    return rect(value->value(now_));
}

QColor Presentation::color(const Element& e, Animated property, const QColor& fallback) const {
    const AnimatedValue* value = find(e, property);
    // The fallback takes the same way through RGB components as a stored colour, so both come out
    // in the same form.
    if (!value) return colorFrom(colorValues(fallback));
    if (!value->isMoving(now_)) return colorFrom(value->target());
    return colorFrom(value->value(now_));
}

double Presentation::transitionProgress(const Element& e) const {
    if (!e.data().transition) return 1;
    return scalarOf(find(e, Animated::transition), now_, 1.0);
}

double Presentation::opacity(const Element& e) const {
    const auto& d = e.data();
    double o = 1;
    if (e.kind() == NodeKind::effect)
        o = scalarOf(find(e, Animated::opacity), now_, d.opacity());
    // The fade multiplies the node's own opacity: 0.8 at half the transition gives 0.4.
    if (d.transition && d.transition->fade) o *= transitionProgress(e);
    return std::clamp(o, 0.0, 1.0);
}

QTransform Presentation::transform(const Element& e) const {
    const auto& d = e.data();
    QTransform t;
    double s = 1;
    QPointF anchor{0.5, 0.5};
    QPointF offset;
    double rotation = 0;
    if (e.kind() == NodeKind::effect) {
        if (const AnimatedValue* o = find(e, Animated::offset); o && o->isMoving(now_)) {
            const auto v = o->value(now_);
            offset = QPointF(v[0], v[1]);
        } else if (o && o->target().size() == 2) {
            offset = QPointF(o->target()[0], o->target()[1]);
        } else {
            offset = d.offset();
        }
        s = scalarOf(find(e, Animated::scale), now_, d.scale());
        anchor = d.scaleAnchor();
        rotation = scalarOf(find(e, Animated::rotation), now_, d.rotation());
    }
    double ts = 1;
    if (d.transition && d.transition->scale != 1) {
        // Runs from the transition's scale to 1 as the progress goes from 0 to 1: a scale of 0.8
        // at progress 0.5 gives 0.9.
        ts = d.transition->scale + (1 - d.transition->scale) * transitionProgress(e);
    }
    if (s == 1 && ts == 1 && offset.isNull() && rotation == 0) return t;
    const QRectF r = frame(e);
    // QTransform puts each new step before the earlier ones, so a point is scaled by the
    // transition first, then by the node's scale, then rotated and last moved by the offset.
    // Reordering these blocks changes the result.
    t.translate(offset.x(), offset.y());
    if (rotation != 0) {
        const QPointF a(r.x() + r.width() * d.rotationAnchor().x(), r.y() + r.height() * d.rotationAnchor().y());
        // Moving the anchor to the origin and back keeps it fixed during the turn. With x 100,
        // width 50 and an anchor of 0.5, the pivot lies at x 125.
        t.translate(a.x(), a.y());
        t.rotate(rotation);
        t.translate(-a.x(), -a.y());
    }
    if (s != 1) {
        const QPointF a(r.x() + r.width() * anchor.x(), r.y() + r.height() * anchor.y());
        t.translate(a.x(), a.y());
        t.scale(s, s);
        t.translate(-a.x(), -a.y());
    }
    if (ts != 1) {
        const QPointF ta = d.transition->anchor;
        const QPointF a(r.x() + r.width() * ta.x(), r.y() + r.height() * ta.y());
        t.translate(a.x(), a.y());
        t.scale(ts, ts);
        t.translate(-a.x(), -a.y());
    }
    return t;
}

QTransform Presentation::accumulated(const Element& e) const {
    QTransform t = transform(e);
    // The element's own transform applies first and the outermost ancestor's last, hence the
    // parent on the right.
    for (const Element* p = e.parent; p; p = p->parent) t = t * transform(*p);
    return t;
}

QTransform Presentation::accumulated(const Element& e, const Transforms* known) const {
    if (known) {
        // An element absent from the map is worked out through its parents instead.
        if (auto it = known->constFind(&e); it != known->constEnd()) return *it;
    }
    return accumulated(e);
}

// Goes from the top down and hands each product to the children, so a transform is computed once
// per element, not again for each descendant. Ancestors of `root` are left out, so the results
// equal accumulated() only when `root` has no parent. `count` merely reserves room; a null root
// gives an empty map.
Transforms Presentation::accumulatedBelow(const Element* root, qsizetype count) const {
    Transforms out;
    out.reserve(count);
    std::function<void(const Element&, const QTransform&)> walk = [&](const Element& e, const QTransform& above) {
        const QTransform t = transform(e) * above;
        out.insert(&e, t);
        for (const auto& c : e.children) walk(*c, t);
    };
    if (root) walk(*root, QTransform());
    return out;
}

void Presentation::finishAll() {
    for (auto& [identity, props] : values_)
        for (auto& [name, value] : props.entries) value.finish();
}

bool Presentation::isMoving() const {
    for (const auto& [identity, props] : values_)
        for (const auto& [name, value] : props.entries)
            if (value.isMoving(now_)) return true;
    return false;
}

bool Presentation::isMoving(const QString& identity, Animated property) const {
    const AnimatedValue* value = find(identity, property);
    return value && value->isMoving(now_);
}

bool Presentation::isMoving(const Element& e, Animated property) const {
    const AnimatedValue* value = find(e, property);
    return value && value->isMoving(now_);
}

bool Presentation::isScaling(const Element& e) const {
    const auto& d = e.data();
    // A running rotation counts as well, a moving offset does not. A transition whose scale is 1,
    // such as a pure fade, leaves the answer false.
    if (e.kind() == NodeKind::effect && (isMoving(e, Animated::scale) || isMoving(e, Animated::rotation)))
        return true;
    return d.transition && d.transition->scale != 1 && isMoving(e, Animated::transition);
}

// `live` must hold the identity of every element still to be read through this object: erasing an
// entry leaves a dangling pointer in an element that remembered it.
void Presentation::retain(const QSet<QString>& live) {
    // Only identities no element of the tree has any more go: the places
    // the elements keep stay good.
    for (auto it = values_.begin(); it != values_.end();) {
        // erase() returns the next entry, so the iterator advances by hand only when the entry
        // stays.
        if (live.contains(it->first)) ++it; else it = values_.erase(it);
    }
}

} // namespace tw::ui
