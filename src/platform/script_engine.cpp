/*
 * Quotes text for a script by escaping it, then wrapping it.
 */
#include "platform/script_engine.h"

namespace tw {

QString scriptStringLiteral(const QString& text) {
    QString escaped = text;
    // Backslashes go first, or those added before quotes would be doubled.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace tw
