#pragma once

#include "notch/notch_types.h"
#include "ui/view_host.h"
#include "views/closed/closed_sources.h"

namespace tw {

// The small views of the collapsed notch's slots and of its strip.

// A symbol in the accent colour centred in its slot (drop zone, focus cup).
ui::Node dropZoneGlyph(const QString& symbolName, const QColor& accent);
// The line under the row while a drag is on screen.
ui::Node dropZoneHint(bool isDropTargeted);
// The remaining focus time beside the camera.
ui::Node closedFocusCountdown(const QString& compactRemainingText, const QColor& accent);

// What an announcement's caption says for the Bluetooth, download,
// screenshot and open-failure kinds.
struct CaptionSources {
    std::optional<BluetoothReadoutChange> bluetooth;
    QString lastDownload, lastScreenshot; // paths; empty when none
    OpenFailureNotice openFailure;
};
struct CaptionTexts {
    QString title, subtitle, trailing; // trailing: a Bluetooth device's battery
    bool operator==(const CaptionTexts&) const = default;
};
CaptionTexts captionTexts(SneakContentType kind, const CaptionSources& sources);

// "37%": a level of 0 … 1 rounded half away from zero.
QString levelPercentText(double value);

// The strip below the row while an announcement shows.
ui::Node activityStrip(const SneakPeek& activity, const BatteryReadoutState& battery, const CaptionSources& captions,
                       const QColor& accent);

// The strip below the row while a new track is announced.
ui::Node standardMusicPeek(const ui::BuildContext& context, const MediaState& media, const QColor& spectrumColor);

} // namespace tw
