#include "core/number_text.h"

#include <algorithm>

namespace tw {

namespace {

QLocale ungrouped(const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return plain;
}

} // namespace

QString localNumber(qint64 value, const QLocale& locale) { return locale.toString(value); }

QString percentText(qint64 wholePercent, const QLocale& locale) {
    // The locale's own sign, with the direction marks it carries: "٤٢٪" in
    // Arabic beside the Arabic digits.
    return locale.toString(wholePercent) + locale.percent();
}

QString localDigits(qint64 value, int width, const QLocale& locale) {
    const QString digits = ungrouped(locale).toString(value);
    const QString zero = locale.zeroDigit();
    // The locale's digits are one code unit each in every locale Qt knows
    // but a few; there, padding is by whole digits.
    const qsizetype shown = digits.size() / std::max<qsizetype>(1, zero.size());
    return width > shown ? zero.repeated(width - shown) + digits : digits;
}

QString localDecimal(double value, int decimals, const QLocale& locale) {
    return ungrouped(locale).toString(value, 'f', decimals);
}

QString clockDuration(qint64 seconds, const QLocale& locale) {
    const qint64 s = std::max<qint64>(0, seconds);
    const QString secondsPart = QLatin1Char(':') + localDigits(s % 60, 2, locale);
    if (s < 3600) return localDigits(s / 60, 1, locale) + secondsPart;
    return localDigits(s / 3600, 1, locale) + QLatin1Char(':') + localDigits(s / 60 % 60, 2, locale) + secondsPart;
}

} // namespace tw
