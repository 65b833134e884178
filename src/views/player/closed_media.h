#pragma once

#include "ui/view_host.h"

#include <QColor>

namespace tw {

class MusicManager;
class Settings;

// The colour of the notch's spectra: white unless "coloredSpectrogram" is on,
// then by "spectrumColor" (white, the artwork's colour or the accent).
QColor spectrumColor(const Settings& settings, const QColor& artworkColor);

// The collapsed notch's media items, for the closed notch to place in its
// side slots. Both fill the width of their slot and centre themselves.
struct ClosedMedia {
    // The track's artwork (aspect-filled) or the translucent placeholder
    // with a note, 20 × 20 with corners of 4. No hover, no click.
    static ui::Node albumArt(MusicManager& music);
    // The four-bar spectrum, 18 × 14, moving while the track plays.
    static ui::Node visualizer(const ui::BuildContext& context, MusicManager& music, const Settings& settings);
};

} // namespace tw
