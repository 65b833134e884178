#pragma once

#include <QLocale>
#include <QString>

namespace tw {

// Numbers shown to the user, in the digits of the locale in use, like the
// dates and times beside them.
QString localNumber(qint64 value, const QLocale& locale = QLocale());
// A whole percentage: "42%".
QString percentText(qint64 wholePercent, const QLocale& locale = QLocale());

} // namespace tw
