/*
 * Copies the state of the running services into one plain DiagnosticsFacts value. builder() wraps
 * gather() and build() in a closure, which DiagnosticsReport calls on refresh. Getters are asked
 * anew at that moment, so a service made after the builder still shows up in the next report.
 * Where a getter is unset or returns null, the fields it would fill keep the defaults of
 * DiagnosticsFacts.
 */
#include "diagnostics/diagnostics_sources.h"

#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "core/app_version.h"
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "media/music_manager.h"
#include "monitors/hud_manager.h"
#include "monitors/system_activity_monitor.h"
#include "monitors/weather_manager.h"
#include "monitors/webcam_manager.h"
#include "platform/backlight.h"
#include "shelf/folder_catcher.h"

#include <QSysInfo>

namespace tw::diagnostics {

namespace {
// Folds two cases into one null: the getter was never set, or it was set and has no service to
// give.
template <typename T> const T* get(const std::function<const T*()>& getter) { return getter ? getter() : nullptr; }
} // namespace

DiagnosticsFacts gather(const DiagnosticsServices& s) {
    DiagnosticsFacts f;
    f.version = appVersion();
    f.build = appBuild();
    f.architecture = QSysInfo::currentCpuArchitecture();
    f.systemName = QSysInfo::prettyProductName();
    f.kernel = QSysInfo::kernelVersion();
    // An unset getter counts as true here, while an unset scriptEngineAvailable below counts as
    // false.
    f.display = !s.display || s.display();

    f.mediaSetting = s.settings.get(key::mediaController);
    if (const MusicManager* music = get(s.music)) {
        // A manager can be without a controller; activeController then stays none, but the track
        // is still read.
        if (const MediaController* controller = music->controller()) f.activeController = controller->type();
        const TrackInfo& track = music->track();
        f.trackTitle = track.title;
        f.trackArtist = track.artist;
        f.trackDuration = track.duration;
    }
    if (s.runningBrowsers) f.runningBrowsers = s.runningBrowsers();
    if (s.anyReadModeRecorded) f.anyReadModeRecorded = s.anyReadModeRecorded();
    if (s.scriptFailures) f.scriptFailures = s.scriptFailures();
    f.scriptEngine = s.scriptEngineAvailable && s.scriptEngineAvailable();

    if (const CalendarManager* calendar = get(s.calendar)) {
        f.calendarAccess = calendar->eventAccess();
        f.reminderAccess = calendar->reminderAccess();
    }
    if (const WebcamManager* webcam = get(s.webcam)) {
        f.camera = webcam->authorizationStatus();
        f.hasCamera = webcam->hasCamera();
    }
    if (const WeatherManager* weather = get(s.weather)) {
        f.location = weather->authorization();
        f.forecastArrived = weather->conditions().has_value();
        f.weatherFailure = weather->lastFailure();
    }

    // The awaited folder is asked for first, so a watcher that waits is reported as waiting even
    // if isWatching() would also hold. A watcher that does neither gives none, the same as no
    // watcher.
    const auto watched = [](const FolderCatcher* watcher) -> std::optional<WatchedFolderFact> {
        if (!watcher) return std::nullopt;
        if (const auto awaited = watcher->waitingFor()) return WatchedFolderFact{*awaited, true};
        if (watcher->isWatching()) return WatchedFolderFact{watcher->watchedFolder(), false};
        return std::nullopt;
    };
    f.downloadsFolder = watched(get(s.downloads));
    f.screenshotFolder = watched(get(s.screenshots));

    if (const SystemActivityMonitor* activity = get(s.activity)) f.isIdle = activity->isIdle();
    // Without an active session the text stays none, so an existing but idle manager looks like no
    // manager.
    if (const FocusManager* focus = get(s.focus); focus && focus->isActive())
        f.focusRemaining = focus->compactRemainingText();
    // Read outside the manager check, so a HUD that is switched on but was never made can be told
    // from one that is switched off.
    f.hudEnabled = s.settings.get(key::hudEnabled);
    if (const HUDManager* hud = get(s.hud)) {
        f.hudStarted = hud->isStarted();
        f.hudIntercepting = hud->isIntercepting();
        f.hudLastError = hud->lastError();
        f.hudKeysLeftOut = HUDManager::keyNames(hud->keysLeftOut());
        f.hudKeysTaken = HUDManager::keyKindNames(hud->keysTaken());
        f.hudKeysGivenBack = HUDManager::keyNames(hud->keysGivenBack());
    }
    if (const Backlight* backlight = get(s.backlight)) {
        // What counts is whether a level can be read, not how high it is: a brightness of 0 still
        // gives true.
        f.displayBrightness = backlight->displayBrightness().has_value();
        f.keyboardBacklight = backlight->keyboardBrightness().has_value();
    }
    if (s.absentServices) f.absentServices = s.absentServices();
    f.menubarIcon = s.settings.get(key::menubarIcon);
    if (s.trayHost) f.trayHost = s.trayHost();
    if (s.trayIconDrawn) f.trayIconDrawn = s.trayIconDrawn();
    if (s.assistiveAccess) f.assistiveAccess = s.assistiveAccess();
    f.logFile = DiagnosticLog::fileURL();
    f.settingsFile = s.settingsFile;
    f.saveFailure = s.settings.store().saveFailure();
    f.logTail = DiagnosticLog::tail(logTailBytes);
    return f;
}

DiagnosticsReport::Builder builder(DiagnosticsServices services) {
    // The closure owns its copy of the getters, but `settings` inside it is a reference, so the
    // Settings object must outlive the builder and any report that holds it.
    return [services = std::move(services)] { return build(gather(services)); };
}

} // namespace tw::diagnostics
