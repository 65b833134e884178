#pragma once

#include <QColor>

namespace tw {

// True when both colours have sRGB components each closer than `tolerance`;
// alpha is not compared.
bool isApproximately(const QColor& a, const QColor& b, double tolerance);

// The colour with saturation and brightness raised to at least the minimums.
QColor adjusted(const QColor& color, double minimumBrightness, double minimumSaturation);

} // namespace tw
