#pragma once

#include <QPainterPath>
#include <QRectF>

#include <functional>
#include <vector>

namespace tw::ui {

// A shape in a rectangle. `params` are its animatable parameters (radii and
// the like); the builder is called again for every interpolated set.
struct ShapeSpec {
    using Builder = std::function<QPainterPath(const QRectF&, const std::vector<double>&)>;
    Builder build;
    std::vector<double> params;

    QPainterPath path(const QRectF& rect) const { return path(rect, params); }
    QPainterPath path(const QRectF& rect, const std::vector<double>& values) const;

    static ShapeSpec rect();
    static ShapeSpec roundedRect(double radius);
    static ShapeSpec capsule();
    static ShapeSpec circle();
    static ShapeSpec custom(Builder builder, std::vector<double> params = {});
};

} // namespace tw::ui
