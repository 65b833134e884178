/*
 * Stacks the track's picture, or a placeholder, under a hover layer and turns the result into one
 * button that opens the playing application. Hover state is read at the start of the build and fed
 * by the follower attached at the end, so it drives the dimming, the scale and their animation
 * together. The application's icon is added last, around the finished button.
 */
#include "views/player/album_artwork.h"

#include "media/music_manager.h"
#include "ui/hover_state.h"
#include "views/controls/tones.h"

namespace tw {

using namespace ui;

Node AlbumArtwork::view(const BuildContext& context, MusicManager& music, double side) {
    const HoverState hover(context, QStringLiteral("artwork.hovering"));
    const bool hovering = hover.isOn();
    const double radius = MusicPlayerImageSizes::openedCornerRadiusInset;

    const ArtworkRef& art = music.artwork();
    Node picture;
    // The reference may be unset or hold a null image; either way the placeholder is used.
    if (art && !art->isNull()) {
        picture = image(*art, true).testTag("artwork.image");
    } else {
        picture = zstack({shape(ShapeSpec::rect(), Fill::linear({{0, whiteAt(0.18)}, {1, whiteAt(0.06)}}, {0, 0}, {1, 1})),
                          symbol(QStringLiteral("music.note"), 26, QFont::Normal, whiteAt(0.6))})
                      .testTag("artwork.placeholder");
    }
    const Node hoverLayer = when(hovering, zstack({color(QColor::fromRgbF(0, 0, 0, 0.45f)),
                                                   symbol(QStringLiteral("arrow.up.forward.app.fill"), 22,
                                                          QFont::Normal, QColor(Qt::white))})
                                               .transition(Transition::opacity())
                                               .testTag("artwork.hover"));
    Stroke outline;
    outline.color = whiteAt(0.08);
    outline.width = 1;
    // The click handler outlives this build, so the music manager must outlive the view.
    MusicManager* m = &music;
    // The order matters: the outline is laid over the clipped picture, and scaling comes after
    // both so they grow together. At a side of 90 the hover scale of 1.03 draws 92.7, while the
    // frame set before it stays 90.
    Node artwork = zstack({picture, hoverLayer})
                       .frame(side, side)
                       .clipShape(ShapeSpec::roundedRect(radius))
                       .overlay(strokedShape(ShapeSpec::roundedRect(radius), outline).allowsHitTesting(false))
                       .scaleEffect(hovering ? hoverScale : 1.0)
                       .animation(Animation::easeOut(0.18), hovering)
                       .button([m] { m->openPlayingApp(); }, music.canOpenPlayingApp())
                       .accessible(AccessibleRole::button, QStringLiteral("Open the playing app"))
                       .onHover(hover.follower())
                       .testTag("artwork");

    const QIcon icon = music.sourceAppIcon();
    if (icon.isNull()) return artwork;
    // The icon is requested at 36 and shown at 18, which leaves twice the detail for dense
    // screens.
    const Node badge = image(icon.pixmap(QSize(36, 36)).toImage(), true)
                           .frame(18, 18)
                           .clipShape(ShapeSpec::roundedRect(4))
                           .shadow(QColor(0, 0, 0, 84), 2)
                           .offset(5, 5)
                           .allowsHitTesting(false)
                           .testTag("artwork.appIcon");
    // Overlaid outside the clip and the scale, so the badge can overhang the corner by 5 and keeps
    // its size on hover.
    return artwork.overlay(badge, align::bottomTrailing);
}

} // namespace tw
