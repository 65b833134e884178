#include "ui/presentation.h"

#include <algorithm>
#include <utility>

namespace tw::ui {

std::vector<double> rectValues(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

std::vector<double> colorValues(const QColor& c) {
    const QColor rgb = c.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor colorFrom(const std::vector<double>& v) {
    if (v.size() != 4) return {};
    auto unit = [](double x) { return float(std::clamp(x, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3]));
}

const AnimatedValue* Presentation::Properties::find(const QString& property) const {
    for (const auto& [name, value] : entries)
        if (name == property) return &value;
    return nullptr;
}

AnimatedValue* Presentation::Properties::find(const QString& property) {
    return const_cast<AnimatedValue*>(std::as_const(*this).find(property));
}

const AnimatedValue* Presentation::find(const QString& identity, const QString& property) const {
    auto it = values_.constFind(identity);
    return it == values_.constEnd() ? nullptr : it->find(property);
}

void Presentation::set(const Element& e, const QString& property, const std::vector<double>& target) {
    set(e.identity, property, target, e.transaction ? &*e.transaction : nullptr);
}

void Presentation::set(const QString& identity, const QString& property, const std::vector<double>& target,
                       const Animation* curve) {
    Properties& props = values_[identity];
    if (AnimatedValue* value = props.find(property))
        value->retarget(target, curve, now_);
    else
        props.entries.emplace_back(property, AnimatedValue(target));
}

bool Presentation::has(const QString& identity, const QString& property) const {
    return find(identity, property) != nullptr;
}

std::vector<double> Presentation::value(const QString& identity, const QString& property,
                                        const std::vector<double>& fallback) const {
    const AnimatedValue* value = find(identity, property);
    return value ? value->value(now_) : fallback;
}

double Presentation::scalar(const QString& identity, const QString& property, double fallback) const {
    const AnimatedValue* value = find(identity, property);
    if (!value) return fallback;
    // A value at rest is read where it is kept.
    const std::vector<double>& target = value->target();
    if (!value->isMoving(now_)) return target.empty() ? fallback : target[0];
    const auto v = value->value(now_);
    return v.empty() ? fallback : v[0];
}

QRectF Presentation::frame(const Element& e) const {
    const AnimatedValue* value = find(e.identity, QStringLiteral("frame"));
    const auto rect = [](const std::vector<double>& v) {
        return QRectF(v[0], v[1], std::max(0.0, v[2]), std::max(0.0, v[3]));
    };
    if (!value || value->target().size() != 4) return rect(rectValues(e.frame));
    if (!value->isMoving(now_)) return rect(value->target());
    return rect(value->value(now_));
}

QColor Presentation::color(const Element& e, const QString& property, const QColor& fallback) const {
    const AnimatedValue* value = find(e.identity, property);
    if (!value) return colorFrom(colorValues(fallback));
    if (!value->isMoving(now_)) return colorFrom(value->target());
    return colorFrom(value->value(now_));
}

double Presentation::transitionProgress(const Element& e) const {
    if (!e.data().transition) return 1;
    return scalar(e.identity, QStringLiteral("transition"), 1.0);
}

double Presentation::opacity(const Element& e) const {
    const auto& d = e.data();
    double o = 1;
    if (e.kind() == NodeKind::effect)
        o = scalar(e.identity, QStringLiteral("opacity"), d.opacity);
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
        const auto o = value(e.identity, QStringLiteral("offset"), {d.offset.x(), d.offset.y()});
        offset = QPointF(o[0], o[1]);
        s = scalar(e.identity, QStringLiteral("scale"), d.scale);
        anchor = d.scaleAnchor;
        rotation = scalar(e.identity, QStringLiteral("rotation"), d.rotation);
    }
    double ts = 1;
    if (d.transition && d.transition->scale != 1) {
        ts = d.transition->scale + (1 - d.transition->scale) * transitionProgress(e);
    }
    if (s == 1 && ts == 1 && offset.isNull() && rotation == 0) return t;
    const QRectF r = frame(e);
    t.translate(offset.x(), offset.y());
    if (rotation != 0) {
        const QPointF a(r.x() + r.width() * d.rotationAnchor.x(), r.y() + r.height() * d.rotationAnchor.y());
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
    for (const Element* p = e.parent; p; p = p->parent) t = t * transform(*p);
    return t;
}

void Presentation::finishAll() {
    for (Properties& props : values_)
        for (auto& [name, value] : props.entries) value.finish();
}

bool Presentation::isMoving() const {
    for (const Properties& props : values_)
        for (const auto& [name, value] : props.entries)
            if (value.isMoving(now_)) return true;
    return false;
}

bool Presentation::isMoving(const QString& identity, const QString& property) const {
    const AnimatedValue* value = find(identity, property);
    return value && value->isMoving(now_);
}

void Presentation::retain(const QSet<QString>& live) {
    for (auto it = values_.begin(); it != values_.end();) {
        if (live.contains(it.key())) ++it; else it = values_.erase(it);
    }
}

} // namespace tw::ui
