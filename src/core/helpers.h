#pragma once

#include <QColor>
#include <QLocale>
#include <QString>
#include <optional>

namespace tw {

// True when both colours have sRGB components each closer than `tolerance`;
// alpha is not compared.
bool isApproximately(const QColor& a, const QColor& b, double tolerance);

// The colour with saturation and brightness raised to at least the minimums.
QColor adjusted(const QColor& color, double minimumBrightness, double minimumSaturation);

// True when the locale writes times of day with an AM/PM marker.
bool hasTwelveHourClock(const QLocale& locale);

enum class StandardFolder { desktop, downloads, pictures, caches };
// The user's folder of that kind, or `fallback` inside the home folder.
QString standardDirectory(StandardFolder kind, const QString& fallback);

// Line feeds and the other control characters as escapes ("\n", "\u001b"), so
// outside text can neither split nor forge a line of output.
QString escapedControls(const QString& text);

// The lower-cased host of an absolute web address without a leading "www.".
std::optional<QString> hostOf(const QString& address);

} // namespace tw
