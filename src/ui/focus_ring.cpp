/*
 * Builds and draws the focus line. The path from `outline` goes to both `reach`, for the area to
 * repaint, and `paint`, so the two agree.
 */
#include "ui/focus_ring.h"

#include <QPainter>

#include <algorithm>

namespace tw::ui {

namespace {
// Past this size a capsule would look like a pill around a whole panel.
constexpr double capsuleLimit = 36;
constexpr double largeRadius = 8;
} // namespace

QPainterPath FocusRing::outline(const QRectF& frame, const ShapeSpec* shape, const std::vector<double>& params) {
    // The pen straddles its path, so half the width is added to keep the full gap clear: 2 + 1 = 3
    // on each side.
    const double out = gap + width / 2;
    const QRectF r = frame.adjusted(-out, -out, out, out);
    if (shape && shape->build) return shape->path(r, params);
    QPainterPath path;
    // The limit applies to the grown rectangle: a control 30 high gives 36 and radius 18, one 31
    // high gives 37 and radius 8 + 3 = 11.
    const double radius = std::min(r.width(), r.height()) <= capsuleLimit ? std::min(r.width(), r.height()) / 2
                                                                           : largeRadius + out;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QRectF FocusRing::reach(const QPainterPath& outline) {
    const double out = width / 2 + 2;
    return outline.boundingRect().adjusted(-out, -out, out, out);
}

void FocusRing::paint(QPainter& painter, const QPainterPath& outline) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QColor white(Qt::white);
    white.setAlphaF(opacity);
    painter.setPen(QPen(white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(outline);
    painter.restore();
}

} // namespace tw::ui
