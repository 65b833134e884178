#pragma once

#include <QPainterPath>
#include <QRectF>

#include <functional>
#include <tuple>
#include <vector>

namespace tw::ui {

// A shape in a rectangle. `params` are its animatable parameters (radii and
// the like); the builder is called again for every interpolated set.
struct ShapeSpec {
    using Builder = std::function<QPainterPath(const QRectF&, const std::vector<double>&)>;
    Builder build;
    std::vector<double> params;
    // A rectangle wholly inside the shape in a rectangle, with given
    // parameters, where a shape knows one: a clip by the shape leaves what
    // lies in it as it is, with no edge to smooth.
    using Interior = std::function<QRectF(const QRectF&, const std::vector<double>&)>;
    Interior interior;
    // Paths are filled by the non-zero rule unless a shape says otherwise
    // (the notch outline overlaps itself where its curves meet).
    Qt::FillRule fillRule = Qt::WindingFill;
    auto fields() const { return std::tie(build, params, interior, fillRule); }

    QPainterPath path(const QRectF& rect) const { return path(rect, params); }
    QPainterPath path(const QRectF& rect, const std::vector<double>& values) const;

    static ShapeSpec rect();
    static ShapeSpec roundedRect(double radius);
    static ShapeSpec capsule();
    static ShapeSpec circle();
    static ShapeSpec custom(Builder builder, std::vector<double> params = {}, Interior interior = {});
    ShapeSpec withFillRule(Qt::FillRule rule) const {
        ShapeSpec s = *this;
        s.fillRule = rule;
        return s;
    }
};

// The part of `path`'s outline between two fractions of its length (0…1),
// as an open path to stroke (progress rings, drawn-in lines).
QPainterPath trimmedPath(const QPainterPath& path, double from, double to);

} // namespace tw::ui
