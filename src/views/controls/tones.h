#pragma once

#include "ui/node.h"

#include <QColor>

namespace tw {

// A colour at an opacity.
inline QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// White at an opacity: the notch controls draw on black in white tones.
inline QColor whiteAt(double alpha) { return withAlpha(Qt::white, alpha); }

// The system font at a size and weight, one line.
inline ui::TextStyle textStyle(double size, QFont::Weight weight = QFont::Normal) {
    ui::TextStyle s;
    s.size = size;
    s.weight = weight;
    return s;
}

// A frame that takes the whole size offered, however small or large.
inline ui::FlexFrame filling(ui::Alignment a = ui::align::center) {
    ui::FlexFrame f;
    f.minWidth = 0;
    f.maxWidth = ui::infinity;
    f.minHeight = 0;
    f.maxHeight = ui::infinity;
    f.alignment = a;
    return f;
}

} // namespace tw
