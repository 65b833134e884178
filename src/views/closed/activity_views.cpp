/*
 * Builds the small views that the closed notch shows in its slots and in the strip below its row.
 * activityStrip picks an icon and one detail by the kind of announcement: the battery readout, a
 * level bar with its percentage, a caption worded by captionTexts or, for other kinds, a progress
 * bar. The functions keep no state and take what they show as arguments, so a new value needs a
 * new node.
 */
#include "views/closed/activity_views.h"

#include "core/number_text.h"
#include "platform/outside_text.h"
#include "views/closed/closed_media_slots.h"
#include "views/closed/closed_style.h"

#include <QFileInfo>
#include <QPainter>
#include <cmath>

namespace tw {

using namespace ui;

namespace {

using closedStyle::white;
using closedStyle::style;

// A capsule track over the full width with a filled capsule from the left;
// `fillWidth` turns the width and the value into the filled length.
Node capsuleBar(double value, QColor fill, double (*fillWidth)(double width, double value), const QString& tag) {
    // The value reaches the painter through the list and not through the capture; an empty list
    // draws as 0. `fillWidth` is a plain function pointer, so only lambdas that capture nothing
    // can be passed.
    return customPaint(
               [fill, fillWidth](QPainter& p, const QRectF& r, Seconds, const std::vector<double>& v) {
                   p.setPen(Qt::NoPen);
                   const double radius = r.height() / 2;
                   p.setBrush(white(0.22));
                   p.drawRoundedRect(r, radius, radius);
                   // Keeps the fill inside the track whatever the rule returns: a level of 1.2 on
                   // a bar 100 wide asks for 120 and gets 100.
                   const double w = std::min(r.width(), fillWidth(r.width(), v.empty() ? 0 : v[0]));
                   p.setBrush(fill);
                   p.drawRoundedRect(QRectF(r.left(), r.top(), w, r.height()), radius, radius);
               },
               {value})
        .frame(FlexFrame{std::nullopt, std::nullopt, infinity, 6.0, std::nullopt, 6.0, align::center})
        .testTag(tag);
}

Node twoLines(const QString& title, const QString& subtitle, double spacing) {
    return vstack({text(title, style(11, QFont::DemiBold), Qt::white),
                   text(subtitle, style(10, QFont::Normal), white(0.6))},
                  spacing, 0);
}

Node batteryDetail(const BatteryReadoutState& battery) {
    // Without a time estimate the percentage stands in, so the second line is not blank.
    const QString second = battery.timeRemainingText.isEmpty() ? battery.percentageText : battery.timeRemainingText;
    return hstack({twoLines(battery.isPluggedIn ? QStringLiteral("Charging") : QStringLiteral("On battery"), second, 1),
                   spacer(0), text(battery.percentageText, style(13, QFont::DemiBold, true), Qt::white)},
                  8);
}

// The fill is a share of the bar's width but at least 2, so a level of 0 still shows a sliver: on
// a bar 150 wide, 0.5 fills 75 and 0 fills 2. The percentage has a fixed width of 42, so the bar
// keeps its length when the number goes from "9%" to "10%".
Node levelBar(double value) {
    return hstack({capsuleBar(value, Qt::white, [](double w, double v) { return std::max(w * v, 2.0); },
                              QStringLiteral("strip.level")),
                   text(levelPercentText(value), style(12, QFont::DemiBold, true), Qt::white)
                       .frame(42, std::nullopt, align::trailing)
                       .testTag("strip.percent")},
                  10);
}

Node caption(const CaptionTexts& texts) {
    return hstack({twoLines(texts.title, texts.subtitle, 1), spacer(0),
                   when(!texts.trailing.isEmpty(), text(texts.trailing, style(12, QFont::DemiBold, true), Qt::white))},
                  8);
}

} // namespace

Node dropZoneGlyph(const QString& symbolName, const QColor& accent) {
    return symbol(symbolName, 14, QFont::Medium, accent).maxWidth(infinity).testTag("closed.glyph");
}

Node dropZoneHint(bool isDropTargeted) {
    return text(isDropTargeted ? QStringLiteral("Release to add") : QStringLiteral("Drop here to keep it"),
                style(11, QFont::Medium), isDropTargeted ? Qt::white : white(0.6))
        .maxWidth(infinity)
        .padding(QMarginsF(0, 0, 0, 6))
        .testTag("strip.drop");
}

Node closedFocusCountdown(const QString& compactRemainingText, const QColor& accent) {
    return text(compactRemainingText, style(11, QFont::DemiBold, true), accent)
        .maxWidth(infinity)
        .testTag("closed.countdown");
}

// 0.375 becomes 37.5 and reads "38%", whereas the battery in a Bluetooth caption is cut down and
// would read "37%".
QString levelPercentText(double value) { return percentText(std::llround(value * 100)); }

// Kinds without a caption give three empty strings, so any kind may be passed.
CaptionTexts captionTexts(SneakContentType kind, const CaptionSources& sources) {
    // Shows only the last part of the path, capped in length; an empty path means there is no file
    // to name and gives the fallback.
    const auto fileName = [](const QString& path, const QString& fallback) {
        return path.isEmpty() ? fallback : cappedOutsideText(QFileInfo(path).fileName());
    };
    switch (kind) {
    case SneakContentType::bluetooth: {
        if (!sources.bluetooth) return {QStringLiteral("Bluetooth"), {}, {}};
        const auto& change = *sources.bluetooth;
        // `trailing` starts empty and is filled only for a battery level above 0, so a missing or
        // zero reading shows no number.
        CaptionTexts t{change.connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"),
                       change.deviceName, {}};
        // Cut, not rounded: 99.9 % is still 99 %.
        if (change.battery && *change.battery > 0) t.trailing = percentText(qint64(std::floor(*change.battery * 100)));
        return t;
    }
    case SneakContentType::screenshot:
        return {QStringLiteral("Added to shelf"), fileName(sources.lastScreenshot, QStringLiteral("Screenshot")), {}};
    case SneakContentType::download:
        return {QStringLiteral("Download finished"), fileName(sources.lastDownload, QStringLiteral("File")), {}};
    case SneakContentType::openFailure:
        return {cappedOutsideText(sources.openFailure.title), cappedOutsideText(sources.openFailure.detail), {}};
    default:
        return {};
    }
}

Node activityStrip(const SneakPeek& activity, const BatteryReadoutState& battery, const CaptionSources& captions,
                   const QColor& accent) {
    // A battery announcement takes its symbol and colour from the battery readout and ignores the
    // activity's own icon; the others are white, with a circle when no icon is named.
    const bool isBattery = activity.type == SneakContentType::battery;
    const QString iconName = isBattery ? battery.symbolName
                                       : (activity.icon.isEmpty() ? QStringLiteral("circle") : activity.icon);
    const QColor iconColor = isBattery ? battery.indicatorColor : QColor(Qt::white);
    Node icon = symbol(iconName, 14, QFont::Medium, iconColor).frame(20, std::nullopt).testTag("strip.icon");

    Node detail;
    // A kind worded by captionTexts has to be listed here as well: left out here it would get the
    // progress bar, and left out there its caption would be blank.
    switch (activity.type) {
    case SneakContentType::battery: detail = batteryDetail(battery); break;
    case SneakContentType::hud: detail = levelBar(activity.value); break;
    case SneakContentType::download:
    case SneakContentType::screenshot:
    case SneakContentType::openFailure:
    case SneakContentType::bluetooth: detail = caption(captionTexts(activity.type, captions)); break;
    // A value of 0.5 fills 110 points; 0.01 asks for 2.2 and gets the least of 6, which is also
    // the bar's height, so the shortest fill is a round dot.
    default:
        // A fixed scale, not the bar's width: a full interval is 220 points.
        detail = capsuleBar(activity.value, accent, [](double, double v) { return std::max(v * 220, 6.0); },
                            QStringLiteral("strip.progress"));
        break;
    }
    return hstack({icon, detail.maxWidth(infinity)}, 10)
        .padding(QMarginsF(16, 0, 16, 8))
        .testTag("strip.activity");
}

// The spacer pushes the spectrum to the far edge. The padding equals activityStrip's, so the
// content keeps the same margins when one strip replaces the other.
Node standardMusicPeek(const BuildContext& context, const MediaState& media, const QColor& spectrumColor) {
    return hstack({artworkTile(media.artwork, 22, 5, std::nullopt).testTag("peek.artwork"),
                   vstack({text(media.track.title, style(11, QFont::DemiBold), Qt::white),
                           text(media.track.artist, style(10, QFont::Normal), white(0.6))},
                          0, 0),
                   spacer(0), peekSpectrum(context, media.track.isPlaying, spectrumColor)},
                  9)
        .padding(QMarginsF(16, 0, 16, 8))
        .testTag("strip.peek");
}

} // namespace tw
