#pragma once

#include "ui/animated.h"
#include "ui/element.h"

#include <QHash>
#include <QSet>
#include <QTransform>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tw::ui {

// The transforms from the root down to each element, as presented now.
using Transforms = QHash<const Element*, QTransform>;

// The animated (presented) values of a tree, kept per identity across
// rebuilds. Layout sets targets; drawing and hit testing read values now.
class Presentation {
public:
    void setTime(Seconds now) { now_ = now; }
    Seconds now() const { return now_; }

    // Sets a property's target with the element's transaction curve; a
    // property seen for the first time starts at its target.
    void set(const Element& e, Animated property, const std::vector<double>& target);
    void set(const QString& identity, Animated property, const std::vector<double>& target,
             const Animation* curve);
    std::vector<double> value(const QString& identity, Animated property,
                              const std::vector<double>& fallback) const;
    std::vector<double> value(const Element& e, Animated property, const std::vector<double>& fallback) const;
    // The same without a copy where it can: the value at rest where it is
    // kept, a moving one in `scratch`.
    std::span<const double> valueNow(const Element& e, Animated property, std::span<const double> fallback,
                                     std::vector<double>& scratch) const;
    bool has(const QString& identity, Animated property) const;
    // The first number of a value (a scalar property).
    double scalar(const QString& identity, Animated property, double fallback) const;

    QRectF frame(const Element& e) const;
    QColor color(const Element& e, Animated property, const QColor& fallback) const;
    // Enter/leave progress: 1 present, 0 gone.
    double transitionProgress(const Element& e) const;
    // The element's own opacity (its opacity modifier and fade transition).
    double opacity(const Element& e) const;
    // The element's own transform (offset, scale, scale transition) applied
    // to it and everything below it.
    QTransform transform(const Element& e) const;
    // Product of the transforms from the root down to and including `e`.
    QTransform accumulated(const Element& e) const;
    // The same, read from `known` where it holds `e`.
    QTransform accumulated(const Element& e, const Transforms* known) const;
    // `accumulated` of every element of the tree (about `count` of them),
    // worked out once from the root down.
    Transforms accumulatedBelow(const Element* root, qsizetype count = 0) const;

    bool isMoving() const;
    // Every value at its target at once.
    void finishAll();
    bool isMoving(const QString& identity, Animated property) const;
    bool isMoving(const Element& e, Animated property) const;
    // Whether the element's own scale (its modifier or its transition) is
    // on its way somewhere.
    bool isScaling(const Element& e) const;
    // Forgets every identity not in `live`.
    void retain(const QSet<QString>& live);

private:
    // An element has a handful of properties: a short list costs a fraction
    // of a hash table each, and the tree has hundreds of elements.
    struct Properties {
        std::vector<std::pair<Animated, AnimatedValue>> entries;
        const AnimatedValue* find(Animated property) const;
        AnimatedValue* find(Animated property);
    };
    const AnimatedValue* find(const QString& identity, Animated property) const;
    // An element keeps where its properties are, so that drawing it does not
    // look its identity up again and again.
    const AnimatedValue* find(const Element& e, Animated property) const;
    Properties* properties(const Element& e) const;
    struct Hash {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    // Node-based: an element's properties stay where they are while others come and go.
    mutable std::unordered_map<QString, Properties, Hash> values_;
    Seconds now_ = 0;
};

std::vector<double> rectValues(const QRectF& r);
std::vector<double> colorValues(const QColor& c);
QColor colorFrom(const std::vector<double>& v);

} // namespace tw::ui
