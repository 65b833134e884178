#pragma once

#include "ui/shape.h"

#include <QPainterPath>
#include <QRectF>

#include <utility>

namespace tw {

// The notch body: flares where it meets the top edge of the screen, straight
// sides and rounded bottom corners. Used to clip the body.
struct NotchShape {
    double topCornerRadius = 0;
    double bottomCornerRadius = 0;
    double inset = 0;

    QPainterPath path(const QRectF& rect) const;
    // A copy drawn `amount` further inside; the radii stay.
    NotchShape insetBy(double amount) const { return {topCornerRadius, bottomCornerRadius, inset + amount}; }
    // The animated pair, in this order.
    std::pair<double, double> animatableData() const { return {topCornerRadius, bottomCornerRadius}; }
    // As a view-layer shape whose radii animate.
    ui::ShapeSpec spec() const;

private:
    friend struct NotchOutline;
    static QPainterPath buildPath(const QRectF& rect, double top, double bottom, double inset, bool closingTheTopEdge);
};

// The same curve with the top edge left open, so a stroked border never
// draws a line along the screen edge.
struct NotchOutline {
    double topCornerRadius = 0;
    double bottomCornerRadius = 0;
    double inset = 0;

    QPainterPath path(const QRectF& rect) const;
    std::pair<double, double> animatableData() const { return {topCornerRadius, bottomCornerRadius}; }
    ui::ShapeSpec spec() const;
};

} // namespace tw
