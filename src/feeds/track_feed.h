#pragma once

#include "feeds/feed_observers.h"
#include "feeds/track_info.h"

#include <functional>

namespace tw {

// The playback owner's current track, as the notch follows it. Every
// published track is delivered on the main thread, changed or not.
class TrackFeed {
public:
    virtual ~TrackFeed() = default;
    virtual TrackInfo currentTrack() const = 0;
    [[nodiscard]] virtual FeedSubscription observeTrack(std::function<void(const TrackInfo&)> observer) = 0;
};

} // namespace tw
