#pragma once

#include "ui/node.h"
#include "ui/text_measurer.h"
#include "views/closed/closed_sources.h"

#include <QDateTime>
#include <QLocale>

namespace tw {

// The readouts of the collapsed notch's widget rows: one line each, a symbol
// or marker and a short text, at their natural size. Each is a function of
// the state it shows.

ui::Node batteryReadout(const BatteryReadoutState& battery);

// "h:mm AP" or "HH:mm" by the locale's clock; the date adds the short
// weekday, day and month and two spaces before the time.
QString clockText(bool showsDate, const QDateTime& at, const QLocale& locale);
// Re-evaluated at the start of every minute.
ui::Node clockReadout(bool showsDate, const QDateTime& at, const QLocale& locale);

ui::Node focusTimerReadout(const FocusState& focus, const QColor& accent);

// The two-line readouts take their natural width up to a limit; longer
// titles elide, measured as the host measures.
ui::Node nextEventReadout(const AgendaState& agenda, const QDateTime& now, const QLocale& locale,
                          const ui::TextMeasurer& measurer);

ui::Node nowPlayingReadout(const MediaState& media, const ui::TextMeasurer& measurer);

enum class StatKind { cpu, memory, disk };
// Red above 0.9, orange above 0.75, else white 0.7.
QColor statColor(double fraction);
// Free space in KB, MB or GB with the locale's decimal separator.
QString diskFreeText(qint64 bytes, const QLocale& locale);
ui::Node statReadout(StatKind kind, const StatsReadoutState& stats, const QLocale& locale);

ui::Node weatherReadout(const WeatherReadoutState& weather);

struct WiFiLook {
    QString symbolName, text, toolTip;
    bool named = false; // a network name shows: bright, else dim
    bool operator==(const WiFiLook&) const = default;
};
WiFiLook wifiLook(const WeatherReadoutState& weather);
// The weather's and Wi-Fi's tool tip without a location service.
const QString& locationNotAvailableText();
ui::Node wifiReadout(const WeatherReadoutState& weather);

// Position in the lunar cycle, 0 ≤ age < 1, 0 at new moon.
double moonAge(Seconds wall);
QString moonPercentText(Seconds wall);
QString moonSymbol(Seconds wall);
QString moonName(Seconds wall);
// Re-evaluated at the start of every minute.
ui::Node moonReadout(Seconds wall);

} // namespace tw
