#pragma once

#include "ui/shape.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace tw::ui {

// The ring around the control the keyboard acts on, in the notch's style:
// a thin white line a little outside the control, after its shape.
struct FocusRing {
    static constexpr double gap = 2;   // between the control and the line
    static constexpr double width = 2; // of the line
    static constexpr double opacity = 0.85;

    // The line's path around `frame` (view coordinates): `shape` with its
    // presented `params` where the control is drawn in one, else a capsule
    // for a small control and a rounded rectangle for a large one.
    static QPainterPath outline(const QRectF& frame, const ShapeSpec* shape = nullptr,
                                const std::vector<double>& params = {});
    // Everything the line touches, antialiasing included.
    static QRectF reach(const QPainterPath& outline);
    static void paint(QPainter& painter, const QPainterPath& outline);
};

} // namespace tw::ui
