#pragma once

#include "ui/view_host.h"

namespace tw {

class MusicManager;

// The player's large artwork: the track's picture (aspect-filled) or a
// placeholder, rounded and outlined; under the pointer it darkens and shows
// an "open" symbol, and a click brings the playing application forward
// (disabled while that application is not known). The application's icon
// overhangs the bottom-right corner when there is one.
struct AlbumArtwork {
    static constexpr double hoverScale = 1.03;

    static ui::Node view(const ui::BuildContext& context, MusicManager& music, double side = 90);
};

} // namespace tw
