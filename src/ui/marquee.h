#pragma once

#include "ui/view_host.h"

namespace tw::ui {

// How a marquee looks and moves.
struct MarqueeStyle {
    TextStyle text;
    QColor color = Qt::white;
    double speed = 30;   // points per second
    Seconds pause = 1.6; // rest at the start of every pass
    double height = 18;
    double gap = 40; // between the two copies while scrolling
};

// The horizontal shift of a scrolling text `since` seconds after its passes
// began: rests at 0 for `pause`, moves linearly to −(width + gap), then jumps
// back to 0 where the second copy stood, and again.
double marqueeOffset(Seconds since, double textWidth, const MarqueeStyle& style);

// One line of text in a box of the width offered and `style.height` high,
// clipped to the box. A text no more than a point wider than the box stands
// still at the leading edge and costs no frames; a wider one scrolls
// endlessly, repainted (nothing rebuilt) each time it has moved a device
// pixel, only while it does. The passes start
// again from rest whenever the text, its width or the box's width changes.
// `key` names the marquee's own measurements in the view's state; two
// marquees in one view need two keys.
Node marquee(const BuildContext& context, const QString& key, const QString& text, const MarqueeStyle& style);

} // namespace tw::ui
