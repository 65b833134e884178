#pragma once

#include <QLocale>
#include <QString>

namespace tw {

// Numbers shown to the user, in the digits of the locale in use, like the
// dates and times beside them.
QString localNumber(qint64 value, const QLocale& locale = QLocale());
// A whole percentage with the locale's digits and percent sign: "42%",
// "٤٢٪".
QString percentText(qint64 wholePercent, const QLocale& locale = QLocale());
// Digits alone, without group separators, at least `width` of them with the
// locale's zero in front: a part of a time, a count in a short label.
QString localDigits(qint64 value, int width = 1, const QLocale& locale = QLocale());
// A number with `decimals` places and the locale's decimal mark: "0.05",
// "0,05", "٠٫٠٥".
QString localDecimal(double value, int decimals, const QLocale& locale = QLocale());
// A stretch of time as a clock counts it: minutes and seconds ("0:08",
// "24:58"), from an hour on hours too ("1:02:05"); hours are not wrapped at
// 24, and nothing below zero is shown.
QString clockDuration(qint64 seconds, const QLocale& locale = QLocale());

} // namespace tw
