/*
 * Compares and lifts colours, converting them to RGB or HSV first so that the inputs' own colour
 * models do not matter.
 */
#include "core/colors.h"

#include <algorithm>
#include <cmath>

namespace tw {

bool isApproximately(const QColor& a, const QColor& b, double tolerance) {
    // An invalid colour matches nothing, not even another invalid one.
    if (!a.isValid() || !b.isValid()) return false;
    const QColor x = a.toRgb(), y = b.toRgb();
    // Strictly less: with a tolerance of 0 even equal colours do not match.
    return std::abs(x.redF() - y.redF()) < tolerance && std::abs(x.greenF() - y.greenF()) < tolerance &&
           std::abs(x.blueF() - y.blueF()) < tolerance;
}

QColor adjusted(const QColor& color, double minimumBrightness, double minimumSaturation) {
    if (!color.isValid()) return color;
    float h = 0, s = 0, v = 0, alpha = 0;
    color.toHsv().getHsvF(&h, &s, &v, &alpha);
    // Achromatic colours report hue -1; black's hue is red's.
    if (h < 0) h = 0;
    const float saturation = std::max(s, static_cast<float>(minimumSaturation));
    const float brightness = std::max(v, static_cast<float>(minimumBrightness));
    // Nothing was raised, so the colour goes back as it came, without rounding from a trip through
    // HSV.
    if (saturation == s && brightness == v) return color;
    return QColor::fromHsvF(h, saturation, brightness, alpha).toRgb();
}

} // namespace tw
