/*
 * Quotes each type and joins them with commas inside brackets; no types give [].
 */
#include "platform/drag_probe.h"

namespace tw {

QString describeTypes(const QStringList& types) {
    QStringList quoted;
    for (const auto& t : types) quoted << QLatin1Char('"') + t + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace tw
