#include "views/closed/closed_media_slots.h"

#include "views/player/music_visualizer.h"

#include <QPainter>

#include <cmath>

namespace tw {

using namespace ui;

Node artworkTile(const ArtworkRef& artwork, double side, double cornerRadius, std::optional<QColor> noteColor) {
    Node content;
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

Node spectrumSlot(bool isPlaying, const QColor& color, QSizeF size) {
    // Resting heights, a little taller while playing so that a paused track
    // reads as paused.
    const double level = isPlaying ? 0.6 : 0.25;
    return customPaint([color, level](QPainter& p, const QRectF& r, Seconds, const std::vector<double>&) {
               const double gap = r.width() / (spectrumBars::count * 3 - 1);
               const double bar = gap * 2;
               p.setPen(Qt::NoPen);
               p.setBrush(color);
               for (int i = 0; i < spectrumBars::count; ++i) {
                   const double h = std::max(bar, r.height() * level * (0.7 + 0.3 * std::sin(spectrumBars::phases[i])));
                   const QRectF rect(r.left() + i * (bar + gap), r.center().y() - h / 2, bar, h);
                   p.drawRoundedRect(rect, bar / 2, bar / 2);
               }
           })
        .frame(size.width(), size.height());
}

Node closedSpectrumSlot(const BuildContext& context, bool isPlaying, const QColor& color) {
    return MusicVisualizer::spectrum(isPlaying, color)
        .view(context)
        .frame(18, 14)
        .maxWidth(infinity)
        .testTag("closed.spectrum");
}

} // namespace tw
