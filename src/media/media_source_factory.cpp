#include "media/media_source_factory.h"

#include "media/now_playing_controller.h"

namespace tw {

std::unique_ptr<MediaController> SystemMediaSourceFactory::make(MediaControllerType type) {
    switch (type) {
    case MediaControllerType::nowPlaying:
        return std::make_unique<NowPlayingController>(nowPlaying_, queue_);
    case MediaControllerType::appleMusic:
    case MediaControllerType::spotify:
    case MediaControllerType::browser:
        break;
    }
    return std::make_unique<ScriptlessSource>(type);
}

} // namespace tw
