/*
 * Draws the battery gauge from plain values: an optional percentage, then an outlined body with
 * the charge bar and the bolt stacked inside it and the nub laid over its end. The settings decide
 * whether percentage and bolt appear; the level only sets the bar's width.
 */
#include "views/controls/battery_pill.h"

#include "core/settings.h"
#include "views/controls/tones.h"

#include <algorithm>
#include <cmath>

namespace tw {

using namespace ui;

double BatteryPill::barWidth(double level) {
    // Tested for finiteness first, because clamp would pass NaN through; an infinite level also
    // counts as 0.
    const double l = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    // A level of 0.5 gives 10 points; 0.05 would give 1 and is raised to the minimum of 2.
    return std::max(l * barMaxWidth, barMinWidth);
}

Node BatteryPill::view(const BatteryReading& battery, const Settings& settings) {
    if (!battery.hasBattery) return {};
    TextStyle percentStyle;
    percentStyle.size = 11;
    percentStyle.weight = QFont::Medium;
    percentStyle.monospacedDigits = true;
    const Node percentage = when(settings.get(key::showBatteryPercentage),
                                 text(battery.percentageText, percentStyle, whiteAt(0.9)).testTag("battery.percentage"));

    Stroke outline;
    outline.color = whiteAt(0.45);
    outline.width = 1;
    const Node body = strokedShape(ShapeSpec::roundedRect(3), outline).frame(bodyWidth, bodyHeight);
    // The left padding of 2 centres a full bar: 2 + 20 leaves another 2 of the body's 24 points.
    const Node bar = shape(ShapeSpec::roundedRect(1.5), Fill::solid(battery.indicatorColor))
                         .frame(barWidth(battery.level), barHeight)
                         .testTag("battery.bar")
                         .padding(QMarginsF(2, 0, 0, 0));
    // Being plugged in is enough, so the bolt also shows when the battery is not charging.
    const bool onPower = battery.isCharging || battery.isPluggedIn;
    const Node bolt = when(onPower && settings.get(key::showPowerStatusIcons),
                           symbol(QStringLiteral("bolt.fill"), 8, QFont::Bold, QColor(Qt::black))
                               .frame(bodyWidth, bodyHeight)
                               .testTag("battery.bolt"));
    // The nub overhangs the body and takes no room in the row.
    const Node nub = shape(ShapeSpec::roundedRect(1), Fill::solid(whiteAt(0.45)))
                         .frame(2, 5)
                         .offset(3, 0)
                         .testTag("battery.nub");
    const Node gauge = zstack({body, bar, bolt}, align::leading).overlay(nub, align::trailing).testTag("battery.gauge");

    return hstack({percentage, gauge}, 5)
        .toolTip(battery.timeRemainingText.isEmpty() ? battery.percentageText : battery.timeRemainingText)
        .testTag("battery.pill");
}

} // namespace tw
