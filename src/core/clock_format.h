#pragma once

#include <QLocale>
#include <QTime>

namespace tw {

// True when the locale writes times of day with an AM/PM marker.
bool hasTwelveHourClock(const QLocale& locale);

// How a time of day is written everywhere it is shown: "3:45 PM" with the
// locale's own marker where it uses a twelve-hour clock, "15:45" elsewhere.
QString timeOfDayPattern(const QLocale& locale);
QString timeOfDayText(const QTime& time, const QLocale& locale = QLocale());

} // namespace tw
