/*
 * Builds the artwork and spectrum nodes for the row beside the housing and for the music peek. The
 * two slot builders fix the size of their picture or bars first and then let the outer frame grow,
 * so the caller decides how wide the slot is. The spectrum colour is worked out apart from the
 * bars and handed to them as a plain value.
 */
#include "views/closed/closed_media_slots.h"

#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "views/player/music_visualizer.h"

namespace tw {

using namespace ui;

Node artworkTile(const ArtworkRef& artwork, double side, double cornerRadius, std::optional<QColor> noteColor) {
    Node content;
    // The reference may be empty or may hold a null image. Both get the placeholder, framed to the
    // same side, so the tile keeps its size.
    if (artwork && !artwork->isNull()) {
        content = image(*artwork, true).frame(side, side).testTag("artwork.image");
    } else {
        content = zstack({shape(ShapeSpec::roundedRect(cornerRadius), Fill::solid(QColor::fromRgbF(1, 1, 1, 0.15f))),
                          symbol(QStringLiteral("music.note"), 10, QFont::Normal, noteColor)})
                      .frame(side, side)
                      .testTag("artwork.placeholder");
    }
    return content.clipShape(ShapeSpec::roundedRect(cornerRadius));
}

Node closedArtworkSlot(const ArtworkRef& artwork) {
    const QSizeF size = MusicPlayerImageSizes::closedSize();
    return artworkTile(artwork, size.width(), MusicPlayerImageSizes::closedCornerRadiusInset,
                       QColor::fromRgbF(1, 1, 1, 0.7f))
        .maxWidth(infinity)
        .testTag("closed.artwork");
}

QColor spectrumColor(const Settings& settings, const QColor& artworkColor) {
    // While this setting is off, a stored choice of artwork or accent colour has no effect.
    if (!settings.get(key::coloredSpectrogram)) return Qt::white;
    switch (settings.get(key::spectrumColor)) {
    case SliderColorEnum::white: return Qt::white;
    case SliderColorEnum::albumArt: return artworkColor;
    case SliderColorEnum::accent: return settings.effectiveAccentColor();
    }
    // Reached only when the stored value matches none of the enumerators.
    return Qt::white;
}

Node closedSpectrumSlot(const BuildContext& context, bool isPlaying, const QColor& color) {
    return MusicVisualizer::spectrum(isPlaying, color)
        .view(context)
        .frame(NotchViewModel::closedSpectrumWidth, 14)
        .maxWidth(infinity)
        .testTag("closed.spectrum");
}

Node peekSpectrum(const BuildContext& context, bool isPlaying, const QColor& color) {
    return MusicVisualizer::spectrum(isPlaying, color).view(context).frame(16, 13).testTag("peek.spectrum");
}

} // namespace tw
