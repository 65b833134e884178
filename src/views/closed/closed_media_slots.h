#pragma once

#include "feeds/track_info.h"
#include "ui/node.h"
#include "ui/view_host.h"

#include <QColor>

namespace tw {

class Settings;

// The artwork of a track in a rounded square of `side` points: the image
// filling it, or without one a translucent square with a note symbol.
ui::Node artworkTile(const ArtworkRef& artwork, double side, double cornerRadius,
                     std::optional<QColor> noteColor);

// The collapsed artwork beside the camera: 20 × 20, corner radius 4,
// centred in whatever width its slot gives it.
ui::Node closedArtworkSlot(const ArtworkRef& artwork);

// The colour of the notch's spectra: white unless "coloredSpectrogram" is on,
// then by "spectrumColor" (white, the artwork's colour or the accent).
QColor spectrumColor(const Settings& settings, const QColor& artworkColor);

// The collapsed spectrum beside the camera: 18 × 14, centred in its slot.
// The player's four-bar spectrum, moving only while the track plays.
ui::Node closedSpectrumSlot(const ui::BuildContext& context, bool isPlaying, const QColor& color);

// The music announcement's spectrum: the same bars, 16 × 13.
ui::Node peekSpectrum(const ui::BuildContext& context, bool isPlaying, const QColor& color);

} // namespace tw
