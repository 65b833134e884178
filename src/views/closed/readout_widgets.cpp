/*
 * Turns plain readings into the small symbol-and-text nodes of the closed notch's widgets. Text,
 * colour and wording are mostly worked out by functions that return values, and the node builders
 * put those into a shared line or a two-line title column. Time and locale come in as arguments
 * and no reading is stored, so the same input gives the same readout. A reading that is missing
 * shows as a dash or a dim phrase instead of a blank.
 */
#include "views/closed/readout_widgets.h"

#include "agenda/calendar_manager.h"
#include "core/clock_format.h"
#include "core/number_text.h"
#include "monitors/moon_phase.h"
#include "views/closed/closed_media_slots.h"
#include "views/closed/closed_style.h"

#include <cmath>

namespace tw {

using namespace ui;

namespace {

constexpr Seconds minute = 60;

using closedStyle::white;
using closedStyle::style;

// The usual line of a readout: symbol and text, 4 apart, never squeezed.
Node line(Node mark, Node label) { return hstack({std::move(mark), std::move(label)}, 4).fixedSize(); }

// Digits of equal width keep the readout from changing its width when 11% becomes 18%.
Node valueText(const QString& s, double alpha = 0.85) { return text(s, style(11, QFont::Medium, true), white(alpha)); }

Node dimText(const QString& s) { return text(s, style(10, QFont::Normal), white(0.35)).fixedSize(); }

// Title over a second line, at most `maxWidth` wide so long titles elide.
// Without a second line the title stands alone, centred like a readout's line.
Node titleColumn(const QString& title, const QString& second, double maxWidth, const TextMeasurer& measurer) {
    const TextStyle first = style(10, QFont::Medium), other = style(9, QFont::Normal);
    // Measured in the same styles the lines are drawn in, or the frame would not fit them. With a
    // limit of 118, lines of 80 and 95 give a column of 95, while a title of 200 is held to 118.
    const double width = std::min(maxWidth, std::max(measurer.width(title, first), measurer.width(second, other)));
    const Node titleLine = text(title, first, white(0.9));
    if (second.isEmpty()) return titleLine.frame(width, std::nullopt, align::leading);
    return vstack({titleLine, text(second, other, white(0.5))}, -1, 0).frame(width, std::nullopt, align::leading);
}

} // namespace

// The text is a function-local static, so the returned reference stays valid for the rest of the
// run. The weather and Wi-Fi tooltips both use it.
const QString& locationNotAvailableText() {
    // As the report says it, with its remedy.
    static const QString text = QStringLiteral(
        "Location not available — GeoClue is not on the system bus, so no weather. Install GeoClue (the geoclue-2.0 "
        "package); Tarnwick asks again once it is there.");
    return text;
}

Node batteryReadout(const BatteryReadoutState& battery) {
    return line(symbol(battery.symbolName, 10, QFont::Medium, battery.indicatorColor),
                valueText(battery.percentageText));
}

// Date and time go through one format string, so the locale names the day and month. With a time
// pattern of HH:mm this gives text such as "Mon 5 Jan  14:30", with two spaces before the time.
QString clockText(bool showsDate, const QDateTime& at, const QLocale& locale) {
    const QString time = timeOfDayPattern(locale);
    return locale.toString(at, showsDate ? QStringLiteral("ddd d MMM  ") + time : time);
}

// The text is fixed once built, so the node carries a 60-second timeline to have it renewed as
// time moves on.
Node clockReadout(bool showsDate, const QDateTime& at, const QLocale& locale) {
    return valueText(clockText(showsDate, at, locale)).fixedSize().timeline(minute);
}

Node focusTimerReadout(const FocusState& focus, const QColor& accent) {
    // Symbol and text are given no colour of their own, so this one tint, set on the whole line,
    // dims both when no session is active.
    const QColor tint = focus.isActive ? accent : white(0.4);
    return line(symbol(focus.isOnBreak ? QStringLiteral("cup.and.saucer") : QStringLiteral("cup.and.saucer.fill"), 9,
                       QFont::Medium),
                text(focus.isActive ? focus.compactRemainingText : QStringLiteral("—"),
                     style(11, QFont::DemiBold, true)))
        .foreground(tint);
}

Node nextEventReadout(const AgendaState& agenda, const QDateTime& now, const QLocale& locale,
                      const TextMeasurer& measurer) {
    const auto item = CalendarManager::next(agenda.items, now);
    // An empty agenda and a calendar without access look the same in the items, so the access flag
    // picks the wording.
    if (!item) return dimText(agenda.hasEventAccess ? QStringLiteral("No events") : QStringLiteral("Calendar off"));
    // An item with a meeting link is marked by a camera symbol, any other by a thin bar; both take
    // the calendar's colour.
    Node marker = item->meetingURL
                      ? symbol(QStringLiteral("video.fill"), 9, QFont::Normal, item->calendarColor)
                      : shape(ShapeSpec::roundedRect(1.5), Fill::solid(item->calendarColor)).frame(2.5, 14);
    // The countdown goes first. When the item gives none for this moment, its time text fills the
    // second line.
    const QString second = item->countdownText(now).value_or(item->timeText(locale));
    return hstack({marker.testTag("event.marker"), titleColumn(item->title, second, 118, measurer)}, 5);
}

Node nowPlayingReadout(const MediaState& media, const TextMeasurer& measurer) {
    if (media.track.isEmpty()) return dimText(QStringLiteral("Nothing playing"));
    const bool hasArtwork = media.artwork && !media.artwork->isNull();
    // A track without artwork gets an empty node here, not the placeholder tile of the closed
    // artwork slot.
    return hstack({hasArtwork ? image(*media.artwork, true).frame(15, 15).clipShape(ShapeSpec::roundedRect(3)) : Node(),
                   titleColumn(media.track.title, media.track.artist, 122, measurer)},
                  5);
}

// Both limits are exclusive: 0.9 is still orange and 0.75 still white. The higher one has to be
// tested first, or 0.95 would stop at orange.
QColor statColor(double f) {
    if (f > 0.9) return QColor(255, 59, 48);
    if (f > 0.75) return QColor(255, 149, 0);
    return white(0.7);
}

QString diskFreeText(qint64 bytes, const QLocale& locale) {
    // File style: decimal units, at most KB and at least one digit after
    // the point from MB on.
    const double b = double(std::max<qint64>(bytes, 0));
    // The largest unit that fits wins: 1,536,000,000 bytes read 1.5 GB, 2,340,000 read 2.3 MB and
    // 1,600 round to 2 KB. A negative count has become zero above and reads 0 KB. The locale sets
    // the decimal sign.
    if (b >= 1e9) return locale.toString(b / 1e9, 'f', 1) + QStringLiteral(" GB");
    if (b >= 1e6) return locale.toString(b / 1e6, 'f', 1) + QStringLiteral(" MB");
    return locale.toString(std::round(b / 1e3), 'f', 0) + QStringLiteral(" KB");
}

Node statReadout(StatKind kind, const StatsReadoutState& stats, const QLocale& locale) {
    QString name, label;
    double fraction = 0;
    switch (kind) {
    case StatKind::cpu:
        name = QStringLiteral("cpu"), label = stats.cpuText, fraction = stats.cpuUsage;
        break;
    case StatKind::memory:
        name = QStringLiteral("memorychip"), label = stats.memoryText, fraction = stats.memoryUsage;
        break;
    // The disk's label is made here and is never empty, as zero bytes still read "0 KB". The check
    // below therefore looks at the numbers to find a missing reading: a full disk, with nothing
    // free but a usage of 1, keeps its "0 KB".
    case StatKind::disk:
        name = QStringLiteral("internaldrive"), label = diskFreeText(stats.diskFreeBytes, locale),
        fraction = stats.diskUsage;
        break;
    }
    // Before the first reading there is nothing to show but a dash.
    if (label.isEmpty() || (kind == StatKind::disk && stats.diskFreeBytes <= 0 && stats.diskUsage <= 0))
        label = QStringLiteral("—");
    return line(symbol(name, 10, QFont::Medium, statColor(fraction)).testTag("stat.symbol"), valueText(label));
}

Node weatherReadout(const WeatherReadoutState& weather) {
    // The first cause that applies wins, so a missing location service hides an older error, and
    // an error hides the place name.
    const QString tip = !weather.isLocationAvailable  ? locationNotAvailableText()
                        : !weather.lastError.isEmpty() ? weather.lastError
                        : !weather.placeName.isEmpty() ? weather.placeName
                                                       : QStringLiteral("Weather");
    return line(symbol(weather.symbolName, 10, QFont::Medium, white(0.85)),
                valueText(weather.temperatureText.isEmpty() ? QStringLiteral("—") : weather.temperatureText))
        .toolTip(tip);
}

// Picks symbol, text and tooltip for the Wi-Fi readout as plain values. A known name is shown as
// it is; without one the connection state is shown if location access is granted or cannot be
// asked for, and otherwise the request to allow it.
WiFiLook wifiLook(const WeatherReadoutState& w) {
    WiFiLook look;
    const bool hasName = w.wifiNetwork.has_value();
    // An empty name counts as named too, so wifiReadout draws that "Connected" in the brighter
    // shade.
    look.named = hasName;
    if (hasName && !w.wifiNetwork->isEmpty()) {
        look.symbolName = QStringLiteral("wifi");
        look.text = *w.wifiNetwork;
    } else if (w.isLocationAuthorized || !w.isLocationAvailable) {
        // NetworkManager tells without any location access.
        look.symbolName = w.isWiFiConnected ? QStringLiteral("wifi") : QStringLiteral("wifi.slash");
        look.text = w.isWiFiConnected ? QStringLiteral("Connected") : QStringLiteral("Offline");
    } else {
        // Left for one case: a location service exists, access is not granted and there is no name
        // to show.
        look.symbolName = QStringLiteral("wifi.exclamationmark");
        look.text = QStringLiteral("Allow location");
    }
    // The tooltip is chosen apart from the text, so even a readout with a network name explains
    // the absent location service.
    if (!w.isLocationAvailable) {
        // Nothing to grant: the click opens the network settings.
        look.toolTip = QStringLiteral("Wi-Fi network\n") + locationNotAvailableText();
        return look;
    }
    look.toolTip = w.isLocationAuthorized
                       ? QStringLiteral("Wi-Fi network")
                       // NetworkManager names the network to anyone; only the weather needs the location.
                       : QStringLiteral("The network name needs no location access here; the weather does — click to grant it");
    return look;
}

Node wifiReadout(const WeatherReadoutState& weather) {
    const WiFiLook look = wifiLook(weather);
    const Node mark = symbol(look.symbolName, 10, QFont::Medium, white(look.named ? 0.85 : 0.45)).testTag("wifi.symbol");
    return line(mark,
                text(look.text, style(11, QFont::Medium), white(look.named ? 0.85 : 0.55)))
        .toolTip(look.toolTip);
}

double moonAge(Seconds wall) { return MoonPhase::age(wall); }

// The age is treated as a fraction and rounded to the nearest whole percent: 0.256 becomes 26.
QString moonPercentText(Seconds wall) { return percentText(std::llround(moonAge(wall) * 100)); }

QString moonSymbol(Seconds wall) { return MoonPhase::symbol(wall); }
QString moonName(Seconds wall) { return MoonPhase::name(wall); }

// Symbol, percentage and tooltip are all derived from the same instant, so they cannot disagree at
// the change of a phase.
Node moonReadout(Seconds wall) {
    return line(symbol(moonSymbol(wall), 11, QFont::Medium, white(0.85)), valueText(moonPercentText(wall), 0.6))
        .toolTip(moonName(wall))
        .timeline(minute);
}

} // namespace tw
