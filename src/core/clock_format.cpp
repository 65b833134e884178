#include "core/clock_format.h"

namespace tw {

bool hasTwelveHourClock(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A'))) return true;
    }
    return false;
}

} // namespace tw
