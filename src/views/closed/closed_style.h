#pragma once

#include "ui/node.h"

#include <QColor>

namespace tw::closedStyle {

// White at an opacity: the shades every text on the black notch takes.
inline QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }

inline ui::TextStyle style(double size, QFont::Weight weight, bool monospacedDigits = false) {
    ui::TextStyle s;
    s.size = size;
    s.weight = weight;
    s.monospacedDigits = monospacedDigits;
    return s;
}

} // namespace tw::closedStyle
