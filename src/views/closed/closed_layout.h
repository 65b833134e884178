#pragma once

#include "notch/notch_view_model.h"

#include <QSizeF>
#include <limits>

namespace tw {

class Settings;
struct BatteryReadoutState;

// What the collapsed notch shows, as plain values read from its view model.
struct ClosedState {
    bool dropZone = false;      // a drag is over the notch
    bool hud = false;           // an announcement in the strip
    bool musicPeek = false;     // the music peek in the strip
    bool mediaActivity = false; // the artwork and spectrum beside the housing
    bool showsWidgets = false;
    bool focus = false;              // a focus session the closed notch shows
    NotchViewModel::Widgets widgets; // empty unless `showsWidgets`
    // Whether a side has a widget that shows (the battery hides without one).
    bool leadingWidgetShown = false, trailingWidgetShown = false;
    QSizeF housing;
    double contentWidth = 0;
    NotchViewModel::Insets activityInsets; // what the sides' items want
};

ClosedState readClosedState(const NotchViewModel& viewModel, const Settings& settings,
                            const BatteryReadoutState& battery);

// What stands in one slot beside the housing.
enum class ClosedSlot { empty, drop, focus, media, widgets, mediaAndWidgets };
// What the strip below the row shows.
enum class ClosedStrip { none, drop, activity, peek };

struct ClosedLayout {
    ClosedSlot leading = ClosedSlot::empty, trailing = ClosedSlot::empty;
    ClosedStrip strip = ClosedStrip::none;
    bool showsMedia = false;
    NotchViewModel::Insets insets;
    double width = 0; // both slots and the housing
    // The room of a side's widget row: limited only where the panel cuts the
    // slot down.
    double leadingRowRoom = std::numeric_limits<double>::infinity();
    double trailingRowRoom = std::numeric_limits<double>::infinity();
    // A side whose widgets all hide takes no room; its row is not built to say so.
    bool leadingTakesNoRoom = false, trailingTakesNoRoom = false;
};

// What each slot and the strip show and how wide they are: a function of the
// state alone, so every state can be tried without drawing a view.
ClosedLayout closedLayout(const ClosedState& state);

} // namespace tw
