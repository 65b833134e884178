#pragma once

#include <QLocale>

namespace tw {

// True when the locale writes times of day with an AM/PM marker.
bool hasTwelveHourClock(const QLocale& locale);

} // namespace tw
