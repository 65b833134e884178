/*
 * Looks screens up by an identifier built afresh from each one's name and number, and tests points
 * against frames.
 */
#include "platform/screens.h"

namespace tw {

std::optional<ScreenInfo> Screens::screenWithIdentifier(const QString& identifier) const {
    for (const ScreenInfo& screen : screens())
        if (displayIdentifier(screen) == identifier) return screen;
    return std::nullopt;
}

QString displayIdentifier(const ScreenInfo& screen) {
    if (!screen.number) return screen.name;
    return screen.name + QLatin1Char('-') + QString::number(*screen.number);
}

bool frameContains(const QRectF& frame, QPointF p) {
    // Of two frames that meet at x = 1920, only the right one holds that point.
    return p.x() >= frame.left() && p.x() < frame.right() && p.y() >= frame.top() && p.y() < frame.bottom();
}

} // namespace tw
