/*
 * Assembles one panel's content widget: connects it to the services whose changes redraw it, then
 * hands it the builders of its closed and open content.
 */
#include "views/notch_content_factory.h"

#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "media/music_manager.h"
#include "shelf/shelf_manager.h"
#include "views/closed/closed_notch_view.h"
#include "views/closed/closed_sources.h"
#include "views/notch_content_widget.h"

namespace tw {

NotchContentWidget* makeNotchContent(NotchViewModel& viewModel, const NotchContentServices& services) {
    MusicManager& track = services.open.music;
    // Made without a parent, so the caller must take ownership.
    auto* content = new NotchContentWidget(viewModel, services.settings, services.queue);
    content->follow(&services.shelf);
    content->follow(&track);
    content->followPosition(track);
    content->follow(&services.open.focus);
    content->follow(&services.open.readouts);
    if (CalendarManager* calendar = services.open.calendar()) content->follow(calendar);
    // The reader keeps a reference to the music manager itself, which must outlive the widget.
    content->setArtworkColor([&track] { return track.artworkColor(); });
    content->setClosedContent(ClosedNotchView::builder(services.closedSources, services.settings, services.queue));
    // The pages take the widget itself, so it has to exist before them.
    content->setOpenContent(OpenNotchView::builder(openNotchPages(services.open, *content)));
    content->warmOpenContentAfterFirstPaint();
    return content;
}

} // namespace tw
