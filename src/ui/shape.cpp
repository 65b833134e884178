/*
 * Builds outlines from a rectangle and a list of numbers, and cuts a stretch out of a finished
 * outline. The factories store closures through custom and compute no path themselves; path runs
 * the stored builder on a concrete rectangle, so one spec serves different sizes and interpolated
 * parameters. trimmedPath stands apart and works on a path from any source.
 */
#include "ui/shape.h"

#include <QLineF>
#include <QPolygonF>

#include <algorithm>

namespace tw::ui {

QPainterPath ShapeSpec::path(const QRectF& rect, const std::vector<double>& values) const {
    QPainterPath p;
    // rect() stores no builder, so an empty one stands for the plain rectangle.
    if (build) p = build(rect, values); else p.addRect(rect);
    // Set after building, because the builder's path brings its own rule, odd-even for a fresh
    // QPainterPath.
    p.setFillRule(fillRule);
    return p;
}

ShapeSpec ShapeSpec::rect() { return custom({}); }

namespace {
// The band of a rounded rectangle between its corners, along its longer side.
QRectF betweenCorners(const QRectF& r, double radius) {
    // With radius 10, a 100 by 40 rectangle leaves the band from x 10 to 90 at full height. A
    // square takes the horizontal band.
    return r.width() >= r.height() ? r.adjusted(radius, 0, -radius, 0) : r.adjusted(0, radius, 0, -radius);
}
} // namespace

ShapeSpec ShapeSpec::roundedRect(double radius) {
    // Outline and interior share this, so they agree on the radius. A radius of 30 in 100 by 40
    // becomes 20, half the shorter side; no value at all means 0.
    const auto clamped = [](const QRectF& r, const std::vector<double>& v) {
        return std::clamp(v.empty() ? 0.0 : v[0], 0.0, std::min(r.width(), r.height()) / 2);
    };
    return custom(
        [clamped](const QRectF& r, const std::vector<double>& v) {
            QPainterPath p;
            const double rad = clamped(r, v);
            p.addRoundedRect(r, rad, rad);
            return p;
        },
        {radius}, [clamped](const QRectF& r, const std::vector<double>& v) { return betweenCorners(r, clamped(r, v)); });
}

ShapeSpec ShapeSpec::capsule() {
    return custom(
        [](const QRectF& r, const std::vector<double>&) {
            QPainterPath p;
            const double rad = std::min(r.width(), r.height()) / 2;
            p.addRoundedRect(r, rad, rad);
            return p;
        },
        {}, [](const QRectF& r, const std::vector<double>&) { return betweenCorners(r, std::min(r.width(), r.height()) / 2); });
}

ShapeSpec ShapeSpec::circle() {
    return custom([](const QRectF& r, const std::vector<double>&) {
        QPainterPath p;
        const double d = std::min(r.width(), r.height());
        p.addEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
        return p;
    });
}

ShapeSpec ShapeSpec::custom(Builder builder, std::vector<double> params, Interior interior) {
    ShapeSpec s;
    s.build = std::move(builder);
    s.params = std::move(params);
    s.interior = std::move(interior);
    return s;
}

QPainterPath trimmedPath(const QPainterPath& path, double from, double to) {
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    // The whole range keeps the original curves; anything less comes back as straight segments.
    if (from <= 0 && to >= 1) return path;
    QPainterPath out;
    if (to <= from) return out;
    // Walk the flattened outline and keep the stretch between the two lengths.
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    double total = 0;
    for (const QPolygonF& poly : polygons)
        for (qsizetype i = 1; i < poly.size(); ++i) total += QLineF(poly[i - 1], poly[i]).length();
    if (total <= 0) return out;
    const double start = from * total, end = to * total;
    // Runs on across subpaths, so the fractions refer to their combined length.
    double at = 0;
    for (const QPolygonF& poly : polygons) {
        bool drawing = false;
        for (qsizetype i = 1; i < poly.size(); ++i) {
            const QLineF seg(poly[i - 1], poly[i]);
            const double len = seg.length();
            const double a = at, b = at + len;
            at = b;
            // A skipped segment breaks the line, so the next kept one starts with a moveTo. Zero
            // lengths must go here, before the divisions by len.
            if (b < start || a > end || len <= 0) {
                drawing = false;
                continue;
            }
            // For a segment covering lengths 40 to 60 and a start of 45, this is a quarter of the
            // way along it.
            const QPointF p0 = seg.pointAt(std::max(0.0, (start - a) / len));
            const QPointF p1 = seg.pointAt(std::min(1.0, (end - a) / len));
            if (!drawing) out.moveTo(p0);
            out.lineTo(p1);
            drawing = true;
        }
    }
    return out;
}

} // namespace tw::ui
