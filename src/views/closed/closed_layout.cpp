#include "views/closed/closed_layout.h"

#include "core/settings.h"
#include "views/closed/widget_row.h"

#include <algorithm>

namespace tw {

namespace {

using Insets = NotchViewModel::Insets;

bool anyShown(const std::vector<NotchWidget>& list, const BatteryReadoutState& battery) {
    return std::any_of(list.begin(), list.end(), [&](NotchWidget w) { return isShown(w, battery); });
}

// Slot widths that together with the housing stay inside the panel; the
// wider side gives way first.
Insets clamped(Insets in, double housingWidth) {
    const double room = std::max(0.0, notchPanelSize.width() - housingWidth);
    if (in.leading + in.trailing <= room) return in;
    const double half = room / 2;
    if (in.leading > in.trailing) {
        in.trailing = std::min(in.trailing, half);
        in.leading = room - in.trailing;
    } else {
        in.leading = std::min(in.leading, half);
        in.trailing = room - in.leading;
    }
    return in;
}

bool showsMedia(const ClosedState& s) { return s.mediaActivity && !s.hud && !s.musicPeek; }

// A side without widgets to show keeps the media item alone, beside the
// housing as it stands beside widgets, so the artwork never reaches into
// the camera housing.
ClosedSlot leadingSlot(const ClosedState& s, bool row) {
    const bool media = showsMedia(s);
    if (s.dropZone) return ClosedSlot::drop;
    if (media && row) return ClosedSlot::mediaAndWidgets;
    if (row) return ClosedSlot::widgets;
    if (media) return ClosedSlot::media;
    if (s.focus) return ClosedSlot::focus;
    return ClosedSlot::empty;
}

ClosedSlot trailingSlot(const ClosedState& s, bool row) {
    const bool media = showsMedia(s);
    if (s.dropZone) return ClosedSlot::drop;
    if (s.focus) return ClosedSlot::focus;
    if (media && row) return ClosedSlot::mediaAndWidgets;
    if (row) return ClosedSlot::widgets;
    if (media) return ClosedSlot::media;
    return ClosedSlot::empty;
}

ClosedStrip strip(const ClosedState& s) {
    if (s.dropZone) return ClosedStrip::drop;
    if (s.hud) return ClosedStrip::activity;
    if (s.musicPeek) return ClosedStrip::peek;
    return ClosedStrip::none;
}

} // namespace

ClosedState readClosedState(const NotchViewModel& vm, const Settings& settings, const BatteryReadoutState& battery) {
    ClosedState s;
    s.dropZone = vm.isShowingDropZone();
    s.hud = vm.isShowingStandardHUD();
    s.musicPeek = vm.isShowingStandardMusicPeek();
    s.mediaActivity = vm.showsClosedMediaActivity();
    s.showsWidgets = vm.isShowingWidgets();
    s.focus = vm.focusIsActive() && settings.get(key::focusShowInClosedNotch);
    if (s.showsWidgets) {
        s.widgets = vm.activeWidgets();
        s.leadingWidgetShown = anyShown(s.widgets.leading, battery);
        s.trailingWidgetShown = anyShown(s.widgets.trailing, battery);
    }
    s.housing = vm.closedNotchSize();
    s.contentWidth = vm.contentSize().width();
    s.activityInsets = vm.closedActivityInsets();
    return s;
}

ClosedLayout closedLayout(const ClosedState& s) {
    ClosedLayout layout;
    const bool leadingRow = s.showsWidgets && s.leadingWidgetShown;
    const bool trailingRow = s.showsWidgets && s.trailingWidgetShown;
    layout.leading = leadingSlot(s, leadingRow);
    layout.trailing = trailingSlot(s, trailingRow);
    layout.strip = strip(s);
    layout.showsMedia = showsMedia(s);
    layout.leadingTakesNoRoom = s.showsWidgets && !s.widgets.leading.empty() && !leadingRow;
    layout.trailingTakesNoRoom = s.showsWidgets && !s.widgets.trailing.empty() && !trailingRow;

    // An announcement's strip sets the width: the slots share what it leaves.
    Insets wanted;
    if (!s.dropZone && (s.hud || s.musicPeek)) {
        const double side = std::max((s.contentWidth - s.housing.width()) * 0.5, 0.0);
        layout.insets = {side, side};
    } else {
        wanted = s.activityInsets;
        layout.insets = clamped(wanted, s.housing.width());
    }
    layout.width = layout.insets.leading + s.housing.width() + layout.insets.trailing;

    // Only a slot the panel cuts down limits its row (beside the media item,
    // to the slot but for the item); any other slot grows to what its row
    // wants.
    const double mediaWidth = layout.showsMedia ? NotchViewModel::musicActivityInset : 0;
    if (layout.insets.leading < wanted.leading) layout.leadingRowRoom = layout.insets.leading - mediaWidth;
    if (layout.insets.trailing < wanted.trailing) layout.trailingRowRoom = layout.insets.trailing - mediaWidth;
    return layout;
}

} // namespace tw
