#pragma once

#include "ui/node.h"

#include <QColor>
#include <QString>

namespace tw {

class Settings;

// What the battery pill shows: the battery monitor's published state, as
// plain values so that any source (the monitor, a preview, a test) can feed it.
struct BatteryReading {
    bool hasBattery = true;
    double level = 1; // 0…1
    bool isCharging = false;
    bool isPluggedIn = false;
    QString percentageText;    // "50%"
    QString timeRemainingText; // empty when unknown
    QColor indicatorColor = Qt::white;
};

// The battery gauge at the right of the open notch's header: the percentage
// ("showBatteryPercentage"), a 24 × 12 body with a charge bar and the bolt
// while on power ("showPowerStatusIcons"), and the terminal nub beside it.
// Nothing at all on a machine without a battery.
struct BatteryPill {
    static constexpr double bodyWidth = 24, bodyHeight = 12;
    static constexpr double barMaxWidth = 20, barMinWidth = 2, barHeight = 8;

    // Width of the charge bar for a level; a level past the ends draws an
    // empty or a full bar.
    static double barWidth(double level);

    static ui::Node view(const BatteryReading& battery, const Settings& settings);
};

} // namespace tw
