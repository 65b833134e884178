#pragma once

#include "core/option_types.h"
#include "feeds/track_info.h"

#include <functional>

namespace tw {

// A media source. The playback owner holds one at a time and is its only
// owner; commands are fire-and-forget and the outcome shows in the next
// reading published through `onUpdate` (always on the main thread).
class MediaController {
public:
    using UpdateHandler = std::function<void(const TrackInfo&)>;

    virtual ~MediaController() = default;

    virtual MediaControllerType type() const = 0;

    // Set before start(); a source with no handler publishes nothing.
    const UpdateHandler& onUpdate() const { return m_onUpdate; }
    void setOnUpdate(UpdateHandler handler) { m_onUpdate = std::move(handler); }

    // Asked once, on a fresh source, before start().
    virtual bool isAvailable() const = 0;

    // Starting a started source restarts it.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void refresh() = 0;

    virtual void togglePlayPause() = 0;
    virtual void nextTrack() = 0;
    virtual void previousTrack() = 0;
    virtual void seek(double seconds) = 0;
    virtual void toggleShuffle() = 0;
    virtual void cycleRepeat() = 0;
    // Brings the playing application forward, where the reading says it can.
    virtual void raisePlayer() {}

    // The user's choice when it is not this source: a source that speaks
    // for whatever plays may lean toward players of that kind.
    virtual void preferPlayersOf(MediaControllerType) {}

protected:
    // Publishes a reading when a handler is set.
    void publish(const TrackInfo& track) {
        if (m_onUpdate) m_onUpdate(track);
    }

private:
    UpdateHandler m_onUpdate;
};

} // namespace tw
