#pragma once

#include "feeds/feed_observers.h"
#include "feeds/notch_announcements.h"
#include "feeds/track_feed.h"
#include "media/media_controller.h"
#include "media/media_source_factory.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tw {

class Apps;
class Settings;

// The one playback owner: runs one media source chosen by the
// "mediaController" setting and by which players are there, publishes the
// current track with its artwork, colours and a smoothly advancing
// position, announces new tracks on collapsed notches and forwards the
// player's commands.
//
// Made once at start-up and started second among the services:
//     MusicManager music(settings, queue, notifications, notches, sources, apps);
//     music.start();
class MusicManager : public QObject, public TrackFeed {
    Q_OBJECT
public:
    static constexpr Seconds tickInterval = 0.2;
    static constexpr Seconds publishThreshold = 0.05;
    static constexpr Seconds emptyReselection = 4.0;
    static constexpr Seconds appsQuietTime = 0.5;
    static constexpr Seconds rereadDelay = 0.35;

    MusicManager(Settings& settings, MainQueue& queue, NotificationCenter& notifications,
                 NotchAnnouncements& notches, MediaSourceFactory& sources, Apps& apps, QObject* parent = nullptr);
    ~MusicManager() override;

    void start();

    // Published: every assignment signals changed(), equal value or not;
    // the shown position, which moves five times a second while a track
    // plays and a view shows it, signals positionChanged() instead.
    const TrackInfo& track() const { return track_; }
    const ArtworkRef& artwork() const { return artwork_; }
    const QColor& artworkColor() const { return artworkColor_; }
    const QColor& artworkSecondaryColor() const { return artworkSecondaryColor_; }
    double displayedElapsed() const { return displayedElapsed_; }
    bool isScrubbing() const { return isScrubbing_; }
    // Held by the views that show the position (the open player): only
    // while one is held does the position advance, and it is brought up to
    // date when the first is taken. Safe to outlive the owner.
    [[nodiscard]] FeedSubscription watchPosition();
    // The player's scrubber writes these two.
    void setDisplayedElapsed(double seconds);
    void setScrubbing(bool scrubbing);

    // The active source; none before start().
    MediaController* controller() const { return controller_.get(); }

    void togglePlayPause();
    void nextTrack();
    void previousTrack();
    void toggleShuffle();
    void cycleRepeat();

    // Brings the player forward where it can be raised, else opens its
    // application; with neither it does nothing.
    void openPlayingApp();
    bool canOpenPlayingApp() const { return track_.canRaise || track_.bundleIdentifier.has_value(); }
    // A null icon when the playing application is not known.
    QIcon sourceAppIcon() const;

    // Shows a track at once without a source (preview pictures).
    void injectPreviewTrack(const TrackInfo& track);

    // Chooses the source again.
    void activateController();

    // The colour shown while there is no artwork to take one from.
    static QColor standardGray();
    // The position of `t` at wall time `now`, never past its end.
    static double extrapolatedPosition(const TrackInfo& t, double now);

    TrackInfo currentTrack() const override { return track_; }
    FeedSubscription observeTrack(std::function<void(const TrackInfo&)> observer) override {
        return trackObservers_.add(std::move(observer));
    }

signals:
    void changed();
    void positionChanged();

private:
    void handle(const TrackInfo& reading);
    void tick();
    void scheduleTimers();
    void announceTrackChange();
    void afterCommand();
    std::unique_ptr<MediaController> firstAvailableFallback(MediaControllerType excluded);
    void setTrack(const TrackInfo& track);
    void setArtwork(const ArtworkRef& artwork);
    void updateColors(const ArtworkRef& artwork);
    double now() const;

    Settings& settings_;
    MainQueue& queue_;
    NotificationCenter& notifications_;
    NotchAnnouncements& notches_;
    MediaSourceFactory& sources_;
    Apps& apps_;

    TrackInfo track_;
    ArtworkRef artwork_;
    QColor artworkColor_ = standardGray();
    QColor artworkSecondaryColor_ = standardGray();
    double displayedElapsed_ = 0;
    bool isScrubbing_ = false;
    std::shared_ptr<int> positionWatches_ = std::make_shared<int>(0);
    std::unique_ptr<MediaController> controller_;

    bool started_ = false;
    TimerToken tickTimer_;
    TimerToken emptyTimer_;
    NotificationCenter::Subscription controllerSetting_;
    NotificationCenter::Subscription appChanges_;
    Debouncer appsQuiet_;
    TimerToken settingSelection_;
    std::vector<TimerToken> rereads_;
    QString lastTrackKey_;
    ArtworkRef lastArtworkPointer_;
    FeedObservers<TrackInfo> trackObservers_;
    // The icon of the last application asked for: views ask on every build.
    mutable std::optional<std::pair<QString, QIcon>> appIcon_;
};

} // namespace tw
