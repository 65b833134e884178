#pragma once

#include "app/feeds/track_info.h"
#include "ui/node.h"
#include "ui/view_host.h"

#include <QColor>

namespace tw {

// The four bars of the collapsed spectra.
namespace spectrumBars {
inline constexpr int count = 4;
inline constexpr double phases[count] = {0, 1.7, 0.6, 2.4};
inline constexpr double rates[count] = {3.1, 4.3, 2.6, 3.7};
} // namespace spectrumBars

// The artwork of a track in a rounded square of `side` points: the image
// filling it, or without one a translucent square with a note symbol.
ui::Node artworkTile(const ArtworkRef& artwork, double side, double cornerRadius,
                     std::optional<QColor> noteColor);

// The collapsed artwork beside the camera: 20 × 20, corner radius 4,
// centred in whatever width its slot gives it.
ui::Node closedArtworkSlot(const ArtworkRef& artwork);

// The spectrum bars at their resting heights in `color`, framed `size`. It
// stands in the slot where the player's animated spectrum goes.
ui::Node spectrumSlot(bool isPlaying, const QColor& color, QSizeF size);

// The collapsed spectrum beside the camera: 18 × 14, centred in its slot.
// The player's four-bar spectrum, moving only while the track plays.
ui::Node closedSpectrumSlot(const ui::BuildContext& context, bool isPlaying, const QColor& color);

} // namespace tw
