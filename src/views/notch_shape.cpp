#include "views/notch_shape.h"

#include <algorithm>

namespace tw {

QPainterPath NotchShape::buildPath(const QRectF& rect, double top, double bottom, double inset, bool closingTheTopEdge) {
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    // The flares grow with the inset and the bottom corners shrink, so an
    // inset outline stays parallel to the outer one.
    const double t = top + inset;
    const double b = std::max(0.0, bottom - inset);
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();

    QPainterPath p;
    // Non-zero: a flare wider than half the body crosses its other half.
    p.setFillRule(Qt::WindingFill);
    p.moveTo(minX, minY);
    p.quadTo(minX + t, minY, minX + t, minY + t);
    p.lineTo(minX + t, maxY - b);
    p.quadTo(minX + t, maxY, minX + t + b, maxY);
    p.lineTo(maxX - t - b, maxY);
    p.quadTo(maxX - t, maxY, maxX - t, maxY - b);
    p.lineTo(maxX - t, minY + t);
    p.quadTo(maxX - t, minY, maxX, minY);
    if (closingTheTopEdge) p.closeSubpath();
    return p;
}

QPainterPath NotchShape::path(const QRectF& rect) const {
    return buildPath(rect, topCornerRadius, bottomCornerRadius, inset, true);
}

ui::ShapeSpec NotchShape::spec() const {
    const double in = inset;
    return ui::ShapeSpec::custom(
        [in](const QRectF& r, const std::vector<double>& v) { return buildPath(r, v.at(0), v.at(1), in, true); },
        {topCornerRadius, bottomCornerRadius},
        // Between the flares' feet, from the top edge down to where the
        // bottom corners begin.
        [in](const QRectF& rect, const std::vector<double>& v) {
            const QRectF r = rect.adjusted(in, in, -in, -in);
            const double t = v.at(0) + in, b = std::max(0.0, v.at(1) - in);
            const QRectF inner = r.adjusted(t, 0, -t, -b);
            return inner.isValid() ? inner : QRectF();
        });
}

QPainterPath NotchOutline::path(const QRectF& rect) const {
    return NotchShape::buildPath(rect, topCornerRadius, bottomCornerRadius, inset, false);
}

ui::ShapeSpec NotchOutline::spec() const {
    const double in = inset;
    return ui::ShapeSpec::custom(
        [in](const QRectF& r, const std::vector<double>& v) {
            return NotchShape::buildPath(r, v.at(0), v.at(1), in, false);
        },
        {topCornerRadius, bottomCornerRadius});
}

} // namespace tw
