#include "platform/calendar_module.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

#include <QDir>

namespace tw {

void StartupServices::startCalendar() {
    Parts& p = *parts_;
    p.calendarStore = std::make_unique<LazyCalendarStore>(queue_, [this]() -> std::unique_ptr<CalendarStore> {
        QString error;
        std::unique_ptr<CalendarStore> store = loadCalendarModule(modulesFolder(), queue_, &error);
        if (!store) qWarning("calendar: the calendar module did not load: %s", qPrintable(error));
        return store;
    });
    p.calendar = std::make_unique<CalendarManager>(*p.calendarStore, p.workspace, settings_, queue_, notifications_);
    p.calendar->start();
}

FocusManager& StartupServices::focus() {
    Parts& p = *parts_;
    if (!p.focus) {
        p.appWindows = std::make_unique<X11AppWindows>();
        // Looked up when a session asks, so the focus timer never makes the
        // playback owner itself. The self test's sessions leave music alone.
        p.focusMusic = std::make_unique<FunctionMusicControl>(
            [this] { return !selfTesting_ && parts_->music && parts_->music->track().isPlaying; },
            [this] {
                if (!selfTesting_ && parts_->music) parts_->music->togglePlayPause();
            });
        AppWindows& hider = selfTesting_ ? static_cast<AppWindows&>(p.noAppWindows) : *p.appWindows;
        FocusServices services{settings_,   queue_, *this,          *p.focusMusic,
                               p.shortcuts, hider,  scriptRunner(), p.browserTabs};
        if (selfTesting_)
            services.blockedPagePath =
                selfTestFolder_.isEmpty() ? QString() : QDir(selfTestFolder_).filePath(QStringLiteral("blocked.html"));
        p.focus = std::make_unique<FocusManager>(std::move(services));
    }
    return *p.focus;
}

} // namespace tw
