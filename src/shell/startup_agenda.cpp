/*
 * Builds the calendar and focus managers with the adapters they need and keeps them all in the
 * shared Parts. startCalendar builds and starts at once and needs the workspace made beforehand.
 * focus() builds on its first call, needs the shortcuts and browser tabs in place, and returns the
 * same manager afterwards.
 */
#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "agenda/focus_music_control.h"
#include "feeds/reporting_workspace.h"
#include "media/apple_script_runner.h"
#include "media/music_manager.h"
#include "platform/app_windows.h"
#include "platform/calendar_store.h"
#include "shell/startup_adapters.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

#include <QDir>

namespace tw {

void StartupServices::startCalendar() {
    Parts& p = *parts_;
    p.calendarStore = adapters::calendarStore(queue_);
    p.calendar = std::make_unique<CalendarManager>(*p.calendarStore, *p.workspace, settings_, queue_, notifications_);
    p.calendar->start();
}

FocusManager& StartupServices::focus() {
    Parts& p = *parts_;
    if (!p.focus) {
        const bool selfTesting = profile_ == RunProfile::selfTest;
        // The self test's sessions hide no application.
        p.appWindows = selfTesting ? adapters::noAppWindows() : adapters::appWindows();
        // Looked up when a session asks, so the focus timer never makes the
        // playback owner itself. The self test's sessions leave music alone.
        p.focusMusic = std::make_unique<FunctionMusicControl>(
            [this, selfTesting] { return !selfTesting && parts_->music && parts_->music->track().isPlaying; },
            [this, selfTesting] {
                // The player is looked up again on each call; while none exists, music counts as
                // not playing and the toggle does nothing.
                if (!selfTesting && parts_->music) parts_->music->togglePlayPause();
            });
        FocusServices services{settings_,         queue_,        *this,          *p.focusMusic,
                               *p.shortcuts,      *p.appWindows, scriptRunner(), *p.browserTabs};
        // An empty folder is tested for because QDir treats an empty path as the working
        // directory, where the page would otherwise land.
        if (selfTesting)
            services.blockedPagePath =
                selfTestFolder_.isEmpty() ? QString() : QDir(selfTestFolder_).filePath(QStringLiteral("blocked.html"));
        p.focus = std::make_unique<FocusManager>(std::move(services));
    }
    return *p.focus;
}

} // namespace tw
