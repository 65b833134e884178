/*
 * Builds the two small media items of the collapsed notch from the music manager's current track,
 * and picks the colour of the spectrum. Each item gets its fixed size first and is then passed
 * through slot(), which widens the space around it without stretching the item itself.
 */
#include "views/player/closed_media.h"

#include "app/core/settings.h"
#include "media/music_manager.h"
#include "views/controls/tones.h"
#include "views/player/music_visualizer.h"

namespace tw {

using namespace ui;

QColor spectrumColor(const Settings& settings, const QColor& artworkColor) {
    // The switch comes first: while it is off, a stored choice of accent or artwork colour has no
    // effect.
    if (!settings.get(key::coloredSpectrogram)) return Qt::white;
    switch (settings.get(key::spectrumColor)) {
    case SliderColorEnum::white: return Qt::white;
    case SliderColorEnum::albumArt: return artworkColor;
    case SliderColorEnum::accent: return settings.effectiveAccentColor();
    }
    // Covers a stored value outside the enumerators.
    return Qt::white;
}

namespace {
Node slot(Node content) {
    FlexFrame wide;
    wide.maxWidth = infinity;
    return content.frame(wide);
}
} // namespace

Node ClosedMedia::albumArt(MusicManager& music) {
    const QSizeF size = MusicPlayerImageSizes::closedSize();
    const double radius = MusicPlayerImageSizes::closedCornerRadiusInset;
    const ArtworkRef& art = music.artwork();
    Node picture = art && !art->isNull()
                       ? image(*art, true).testTag("closed.artwork.image")
                       : zstack({color(whiteAt(0.15)), symbol(QStringLiteral("music.note"), 10, QFont::Normal, whiteAt(0.7))})
                             .testTag("closed.artwork.placeholder");
    // Clipping happens before slot(), so the corners round the picture and not the wider slot.
    return slot(picture.frame(size.width(), size.height()).clipShape(ShapeSpec::roundedRect(radius)).testTag("closed.artwork"));
}

Node ClosedMedia::visualizer(const BuildContext& context, MusicManager& music, const Settings& settings) {
    // The artwork's colour is passed in whatever the settings say; spectrumColor uses it only for
    // the albumArt choice.
    const auto bars = MusicVisualizer::spectrum(music.track().isPlaying, spectrumColor(settings, music.artworkColor()));
    return slot(bars.view(context).frame(18, 14).testTag("closed.visualizer"));
}

} // namespace tw
