#include "ui/shape.h"

#include <algorithm>

namespace tw::ui {

QPainterPath ShapeSpec::path(const QRectF& rect, const std::vector<double>& values) const {
    if (!build) {
        QPainterPath p;
        p.addRect(rect);
        return p;
    }
    return build(rect, values);
}

ShapeSpec ShapeSpec::rect() { return custom({}); }

ShapeSpec ShapeSpec::roundedRect(double radius) {
    return custom(
        [](const QRectF& r, const std::vector<double>& v) {
            QPainterPath p;
            const double rad = std::clamp(v.empty() ? 0.0 : v[0], 0.0, std::min(r.width(), r.height()) / 2);
            p.addRoundedRect(r, rad, rad);
            return p;
        },
        {radius});
}

ShapeSpec ShapeSpec::capsule() {
    return custom([](const QRectF& r, const std::vector<double>&) {
        QPainterPath p;
        const double rad = std::min(r.width(), r.height()) / 2;
        p.addRoundedRect(r, rad, rad);
        return p;
    });
}

ShapeSpec ShapeSpec::circle() {
    return custom([](const QRectF& r, const std::vector<double>&) {
        QPainterPath p;
        const double d = std::min(r.width(), r.height());
        p.addEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
        return p;
    });
}

ShapeSpec ShapeSpec::custom(Builder builder, std::vector<double> params) {
    ShapeSpec s;
    s.build = std::move(builder);
    s.params = std::move(params);
    return s;
}

} // namespace tw::ui
