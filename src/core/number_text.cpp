#include "core/number_text.h"

namespace tw {

QString localNumber(qint64 value, const QLocale& locale) { return locale.toString(value); }

QString percentText(qint64 wholePercent, const QLocale& locale) {
    return locale.toString(wholePercent) + QLatin1Char('%');
}

} // namespace tw
