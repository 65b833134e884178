#pragma once

#include "ui/node.h"

#include <QColor>

namespace tw {

// White at an opacity: the notch controls draw on black in white tones.
inline QColor whiteAt(double alpha) {
    QColor c = Qt::white;
    c.setAlphaF(float(alpha));
    return c;
}

// The system font at a size and weight, one line.
inline ui::TextStyle textStyle(double size, QFont::Weight weight = QFont::Normal) {
    ui::TextStyle s;
    s.size = size;
    s.weight = weight;
    return s;
}

} // namespace tw
