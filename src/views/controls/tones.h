#pragma once

#include <QColor>

namespace tw {

// White at an opacity: the notch controls draw on black in white tones.
inline QColor whiteAt(double alpha) {
    QColor c = Qt::white;
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace tw
