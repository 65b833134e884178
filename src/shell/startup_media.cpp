#include "platform/unavailable_script_engine.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

#include <QDBusConnection>

namespace tw {

MusicManager& StartupServices::music() {
    Parts& p = *parts_;
    if (!p.music) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        p.nowPlaying = std::make_unique<MprisNowPlaying>(bus, queue_, std::make_unique<ArtworkFetch>());
        p.mediaSources = std::make_unique<SystemMediaSourceFactory>(*p.nowPlaying, queue_);
        p.scriptArtworkFetch = std::make_unique<ArtworkFetch>();
        p.scriptArtwork = std::make_unique<FetchArtworkDownloads>(*p.scriptArtworkFetch, queue_);
        p.mediaSources->useScripts(ScriptSources{scriptRunner(), p.browserTabs, *p.scriptArtwork,
                                                 [] { return SystemActivityMonitor::isScreenIdle(); }});
        p.apps = std::make_unique<LinuxApps>(bus);
        p.music = std::make_unique<MusicManager>(settings_, queue_, notifications_, *this, *p.mediaSources, *p.apps);
    }
    return *p.music;
}

// Made with its first user, the playback owner.
AppleScriptRunner& StartupServices::scriptRunner() {
    Parts& p = *parts_;
    if (!p.scriptRunner) {
        p.scriptEngine = std::make_unique<UnavailableScriptEngine>(queue_);
        p.scriptRunner = std::make_unique<AppleScriptRunner>(*p.scriptEngine, queue_.clock());
    }
    return *p.scriptRunner;
}

BrowserScriptAccess& StartupServices::browserScriptAccess() {
    Parts& p = *parts_;
    if (!p.browserScriptAccess) {
        p.browserScriptAccess = std::make_unique<BrowserScriptAccess>(BrowserScriptAccess::Services{
            scriptRunner(), p.browserTabs, p.accessibility, queue_, [this] {
                if (MediaController* source = parts_->music ? parts_->music->controller() : nullptr) source->refresh();
            }});
    }
    return *p.browserScriptAccess;
}

} // namespace tw
