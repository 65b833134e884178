/*
 * Picks the media source for a requested kind, falling back to the now-playing service or to a
 * source that does nothing.
 */
#include "media/media_source_factory.h"

#include "media/browser_media_controller.h"
#include "media/now_playing_controller.h"
#include "media/scripted_media_controller.h"

namespace tw {

std::unique_ptr<MediaController> SystemMediaSourceFactory::make(MediaControllerType type) {
    switch (type) {
    case MediaControllerType::nowPlaying:
        return std::make_unique<NowPlayingController>(nowPlaying_, queue_);
    case MediaControllerType::appleMusic:
    case MediaControllerType::spotify:
        // Until useScripts() has been called, the break leads to the ScriptlessSource at the end,
        // which still reports the requested type.
        if (!scripts_) break;
        if (auto player = ScriptedMediaController::make(type, {scripts_->runner, scripts_->apps, queue_, scripts_->artwork}))
            return player;
        // Reached when ScriptedMediaController::make returns null; the now-playing service then
        // stands in.
        return std::make_unique<NowPlayingController>(nowPlaying_, queue_);
    case MediaControllerType::browser:
        if (!scripts_) break;
        return std::make_unique<BrowserMediaController>(BrowserMediaController::Services{
            scripts_->runner, scripts_->apps, queue_, scripts_->artwork, scripts_->isScreenIdle});
    }
    return std::make_unique<ScriptlessSource>(type);
}

} // namespace tw
