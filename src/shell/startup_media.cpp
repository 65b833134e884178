#include "media/apple_script_runner.h"
#include "media/artwork_downloads.h"
#include "media/browser_script_access.h"
#include "media/media_source_factory.h"
#include "media/music_manager.h"
#include "monitors/system_activity_monitor.h"
#include "platform/apps.h"
#include "platform/artwork_fetch.h"
#include "platform/now_playing.h"
#include "platform/script_engine.h"
#include "shell/startup_adapters.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

namespace tw {

MusicManager& StartupServices::music() {
    Parts& p = *parts_;
    if (!p.music) {
        p.nowPlaying = adapters::nowPlaying(queue_);
        p.mediaSources = std::make_unique<SystemMediaSourceFactory>(*p.nowPlaying, queue_);
        p.scriptArtworkFetch = adapters::artworkFetch(queue_);
        p.scriptArtwork = std::make_unique<FetchArtworkDownloads>(*p.scriptArtworkFetch, queue_);
        p.mediaSources->useScripts(ScriptSources{scriptRunner(), *p.browserTabs, *p.scriptArtwork,
                                                 [] { return SystemActivityMonitor::isScreenIdle(); }});
        p.apps = adapters::apps();
        p.music = std::make_unique<MusicManager>(settings_, queue_, notifications_, *this, *p.mediaSources, *p.apps);
    }
    return *p.music;
}

// Made with its first user, the playback owner.
AppleScriptRunner& StartupServices::scriptRunner() {
    Parts& p = *parts_;
    if (!p.scriptRunner) {
        p.scriptEngine = adapters::scriptEngine(queue_);
        p.scriptRunner = std::make_unique<AppleScriptRunner>(*p.scriptEngine, queue_.clock());
    }
    return *p.scriptRunner;
}

BrowserScriptAccess& StartupServices::browserScriptAccess() {
    Parts& p = *parts_;
    if (!p.browserScriptAccess) {
        p.browserScriptAccess = std::make_unique<BrowserScriptAccess>(BrowserScriptAccess::Services{
            scriptRunner(), *p.browserTabs, *p.accessibility, queue_, [this] {
                if (MediaController* source = parts_->music ? parts_->music->controller() : nullptr) source->refresh();
            }});
    }
    return *p.browserScriptAccess;
}

} // namespace tw
