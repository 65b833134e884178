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

// "Ap" is the marker as the locale writes it ("PM" in English), which "a"
// and "AP" would force to one case.
QString timeOfDayPattern(const QLocale& locale) {
    return hasTwelveHourClock(locale) ? QStringLiteral("h:mm Ap") : QStringLiteral("HH:mm");
}

QString timeOfDayText(const QTime& time, const QLocale& locale) {
    return locale.toString(time, timeOfDayPattern(locale));
}

} // namespace tw
