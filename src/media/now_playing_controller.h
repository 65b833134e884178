#pragma once

#include "media/media_controller.h"
#include "platform/main_queue.h"
#include "platform/now_playing.h"

#include <memory>
#include <vector>

namespace tw {

// The media source that reads the system's now-playing service: whatever
// application plays, with play/pause, next, previous, position, shuffle and
// repeat commands.
class NowPlayingController final : public MediaController {
public:
    NowPlayingController(NowPlaying& service, MainQueue& queue);
    ~NowPlayingController() override;

    MediaControllerType type() const override { return MediaControllerType::nowPlaying; }
    bool isAvailable() const override;

    void start() override;
    void stop() override;
    void refresh() override { request(); }

    void togglePlayPause() override { send(NowPlayingCommand::togglePlayPause); }
    void nextTrack() override { send(NowPlayingCommand::nextTrack); }
    void previousTrack() override { send(NowPlayingCommand::previousTrack); }
    void seek(double seconds) override;
    // Through the service, to players that have them and let them be set.
    void toggleShuffle() override;
    void cycleRepeat() override;
    void raisePlayer() override;
    // Spotify and the browsers have players of their own on the service.
    void preferPlayersOf(MediaControllerType chosen) override;

    const TrackInfo& current() const { return current_; }
    bool everAnswered() const { return everAnswered_; }

private:
    void request();
    void send(NowPlayingCommand command);
    void handleAnswer(const NowPlaying::Answer& answer);
    ArtworkRef decodeArtwork(const QByteArray& bytes);

    NowPlaying& service_;
    MainQueue& queue_;
    TrackInfo current_;
    std::vector<NotificationCenter::Subscription> observers_;
    bool everAnswered_ = false;
    // Identical bytes give the same image object, so readers that compare
    // artwork by identity do not see a new cover on every poll.
    QByteArray artworkBytes_;
    ArtworkRef decodedArtwork_;
    // Completions of requests still under way are guarded by it.
    Lifetime lifetime_;
};

} // namespace tw
