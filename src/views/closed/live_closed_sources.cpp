/*
 * Answers the collapsed notch's questions by asking the managers afresh on every call, and passes
 * its clicks on to them. No reading is cached here. The calendar is fetched through a function at
 * each use, so one made later is picked up without further wiring.
 */
#include "views/closed/live_closed_sources.h"

#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "media/music_manager.h"
#include "platform/workspace.h"

namespace tw {

MediaState LiveClosedSources::media() const {
    return {music_.track(), music_.artwork(), music_.artworkColor()};
}

FocusState LiveClosedSources::focus() const {
    return {focus_.isActive(), focus_.isOnBreak(), focus_.compactRemainingText()};
}

AgendaState LiveClosedSources::agenda() const {
    // The function is tested before the call because calling an empty std::function throws.
    CalendarManager* calendar = calendar_ ? calendar_() : nullptr;
    // The default state has no event access, so nextEventReadout shows "Calendar off".
    if (!calendar) return {};
    return {calendar->items(), calendar->hasEventAccess()};
}

void LiveClosedSources::openPlayingApp() { music_.openPlayingApp(); }

void LiveClosedSources::openAgendaItem(const AgendaItem& item) {
    if (CalendarManager* calendar = calendar_ ? calendar_() : nullptr) calendar->open(item);
}

void LiveClosedSources::joinMeeting(const AgendaItem& item) {
    if (CalendarManager* calendar = calendar_ ? calendar_() : nullptr) calendar->joinMeeting(item);
}

void LiveClosedSources::launch(const ProgramChoice& choice) { workspace_.launch(choice); }

} // namespace tw
