/*
 * Answers time questions about one agenda row from its optional start and end. The moment to
 * compare with is passed in, so no clock is read here.
 */
#include "agenda/agenda_item.h"

#include "core/clock_format.h"
#include "core/number_text.h"

#include <cmath>

namespace tw {

bool AgendaItem::isCurrent(const QDateTime& now) const {
    return start && end && *start <= now && now <= *end;
}

std::optional<QString> AgendaItem::countdownText(const QDateTime& now) const {
    if (!start) return std::nullopt;
    if (isCurrent(now)) return QStringLiteral("now");
    const double seconds = now.msecsTo(*start) / 1000.0;
    if (seconds <= 0 || seconds >= 21600) return std::nullopt;
    // Rounds down to whole minutes: 3,900 seconds give 65, shown as "in 1h 5m", while 59 seconds
    // give 0 and take the wording without a number.
    const auto minutes = static_cast<qint64>(std::floor(seconds / 60));
    if (minutes < 1) return QStringLiteral("in under a minute");
    if (minutes <= 59) return QStringLiteral("in ") + localDigits(minutes) + QLatin1Char('m');
    return QStringLiteral("in ") + localDigits(minutes / 60) + QStringLiteral("h ") + localDigits(minutes % 60) +
           QLatin1Char('m');
}

QString AgendaItem::timeText(const QLocale& locale) const {
    if (isAllDay) return QStringLiteral("All day");
    if (!start) return QString();
    return timeOfDayText(start->toLocalTime().time(), locale);
}

} // namespace tw
