/*
 * Keeps one media source running and turns its readings into published track state. A reading
 * enters through handle(), which drops it if it says nothing new and otherwise passes it to the
 * setters; these signal the change and let scheduleTimers() decide which timers are still needed.
 * Commands go the other way, to the source, and a delayed re-read then fetches what the player
 * really did. The shown position is kept apart from the track, because it moves between readings
 * by extrapolation.
 */
#include "media/music_manager.h"

#include "core/settings.h"
#include "media/dominant_colors.h"
#include "platform/apps.h"

#include <algorithm>
#include <cmath>

namespace tw {

MusicManager::MusicManager(Settings& settings, MainQueue& queue, NotificationCenter& notifications,
                           NotchAnnouncements& notches, MediaSourceFactory& sources, Apps& apps, QObject* parent)
    : QObject(parent), settings_(settings), queue_(queue), notifications_(notifications), notches_(notches),
      sources_(sources), apps_(apps), track_(TrackInfo::empty(queue.clock().now())),
      appsQuiet_(queue, appsQuietTime, [this] { activateController(); }) {}

MusicManager::~MusicManager() {
    if (controller_) controller_->stop();
}

QColor MusicManager::standardGray() { return QColor(142, 142, 147); }

double MusicManager::now() const { return queue_.clock().now(); }

// Elapsed is the position as of timestamp. With elapsed 50 at 1000 and a length of 200, time 1010
// gives 60 and time 1200 gives 200, not 250. A paused track, or one of unknown length, stays at
// elapsed.
double MusicManager::extrapolatedPosition(const TrackInfo& t, double now) {
    if (t.isPlaying && t.duration > 0) return std::min(t.duration, t.elapsed + (now - t.timestamp));
    return t.elapsed;
}

void MusicManager::start() {
    controllerSetting_ = notifications_.observe(notice::mediaControllerChanged, [this](const Notification&) {
        // The choice is queued, not made inside the notification, so the running source is not
        // replaced while observers are still being told.
        settingSelection_ = queue_.after(0, [this] { activateController(); });
    });
    appChanges_ = apps_.observeLaunchesAndQuits([this] { appsQuiet_.trigger(); });
    activateController();
    // Set after the first selection: until then scheduleTimers() returns at once, so the call
    // below is the one that arms the timers.
    started_ = true;
    scheduleTimers();
}

// The tick runs only while a view shows the position and it has somewhere
// to go: a track that plays with a known length, or a shown position off the
// track's. The empty-track re-selection is one shot, armed again while
// nothing plays.
void MusicManager::scheduleTimers() {
    if (!started_) return;
    const bool shown = *positionWatches_ > 0;
    const bool moving = track_.isPlaying && track_.duration > 0 &&
                        extrapolatedPosition(track_, now()) < track_.duration;
    // Lets a paused track catch up: with 30 shown and the track paused at 42, one tick moves the
    // position to 42, and then neither condition holds and the timer stops.
    const bool off = std::abs(extrapolatedPosition(track_, now()) - displayedElapsed_) > publishThreshold;
    if (shown && !isScrubbing_ && (moving || off)) {
        // A running timer is left alone, since this method is called after each tick and each
        // setter; starting anew would keep pushing the next tick back.
        if (!tickTimer_.isPending()) tickTimer_ = queue_.every(tickInterval, [this] { tick(); });
    } else {
        tickTimer_.cancel();
    }
    if (!track_.isEmpty()) {
        emptyTimer_.cancel();
    } else if (!emptyTimer_.isPending()) {
        // Noticed at the next tick, then more than the quiet time: as the repeating tick did.
        emptyTimer_ = queue_.after(emptyReselection + tickInterval, [this] {
            // Selecting may publish nothing, so the timer is armed again here and not left to
            // setTrack().
            activateController();
            scheduleTimers();
        });
    }
}

std::unique_ptr<MediaController> MusicManager::firstAvailableFallback(MediaControllerType excluded) {
    for (MediaControllerType type : allCases<MediaControllerType>()) {
        if (type == excluded) continue;
        auto source = sources_.make(type);
        if (source && source->isAvailable()) return source;
    }
    return nullptr;
}

void MusicManager::activateController() {
    const auto preferred = settings_.get(key::mediaController);
    auto candidate = sources_.make(preferred);
    if (!candidate || !candidate->isAvailable()) {
        // Without a fallback the unavailable preferred source is kept. It can still come alive
        // later: a scripted source goes on polling while its player is closed.
        if (auto fallback = firstAvailableFallback(preferred)) candidate = std::move(fallback);
    }
    if (!candidate) return;
    // The new candidate served only to find the type and is dropped here. The preference is passed
    // on even so, because it can change while the type stays the same.
    if (controller_ && controller_->type() == candidate->type()) {
        // Refresh, not restart: what the running source knows survives.
        controller_->preferPlayersOf(preferred);
        controller_->refresh();
        return;
    }
    if (controller_) controller_->stop();
    controller_ = std::move(candidate);
    controller_->preferPlayersOf(preferred);
    // Preference and handler must be in place before start(), which asks for a first reading at
    // once. The old source's track stays published until the new one reports.
    controller_->setOnUpdate([this](const TrackInfo& reading) { handle(reading); });
    controller_->start();
}

void MusicManager::handle(const TrackInfo& reading) {
    const QString key = reading.title + QLatin1Char('|') + reading.artist + QLatin1Char('|') + reading.album;
    // A player may send one title composed and then decomposed: still the same track.
    const bool isNew = !canonicallyEqual(key, lastTrackKey_) && !reading.title.isEmpty();
    // A reading that tells nothing new is not published: idle panels stay unpainted.
    if (!isNew && reading == track_ && reading.bundleIdentifier == track_.bundleIdentifier &&
        reading.canRaise == track_.canRaise &&
        std::abs(extrapolatedPosition(reading, now()) - extrapolatedPosition(track_, now())) <= publishThreshold)
        return;
    setTrack(reading);
    if (!isScrubbing_) setDisplayedElapsed(extrapolatedPosition(reading, now()));
    // Compared by image identity, so the colours are worked out once per cover and not for each
    // reading.
    if (reading.artwork != lastArtworkPointer_) {
        lastArtworkPointer_ = reading.artwork;
        setArtwork(reading.artwork);
        updateColors(reading.artwork);
    }
    // Comes last because the announcement reads track_. The key is stored even if nothing is
    // announced, so a track that arrives paused stays unannounced when it starts to play.
    if (isNew) {
        lastTrackKey_ = key;
        announceTrackChange();
    }
}

FeedSubscription MusicManager::watchPosition() {
    // The count is raised before tick(), so the scheduling at its end already sees a watcher and
    // can start the timer.
    if ((*positionWatches_)++ == 0) tick();
    return FeedSubscription([this, watches = std::weak_ptr<int>(positionWatches_)] {
        // The count dies with the manager. A subscription released later finds it gone and does
        // not touch the dangling this.
        if (auto count = watches.lock()) {
            --*count;
            scheduleTimers();
        }
    });
}

void MusicManager::tick() {
    if (!isScrubbing_) {
        const double v = extrapolatedPosition(track_, now());
        if (std::abs(v - displayedElapsed_) > publishThreshold) setDisplayedElapsed(v);
    }
    scheduleTimers();
}

void MusicManager::announceTrackChange() {
    if (!settings_.get(key::enableSneakPeek) || !track_.isPlaying) return;
    for (NotchAnnouncer* notch : notches_.notches())
        if (notch->isCollapsed()) notch->showSneakPeek(SneakContentType::music, 0, QString());
}

void MusicManager::afterCommand() {
    // Tokens are held so that pending re-reads stay alive, and spent ones are removed so the list
    // does not grow with each command.
    std::erase_if(rereads_, [](const TimerToken& t) { return !t.isPending(); });
    rereads_.push_back(queue_.after(rereadDelay, [this] {
        if (controller_) controller_->refresh();
    }));
}

void MusicManager::togglePlayPause() {
    if (controller_) controller_->togglePlayPause();
    // Shows the expected state without waiting for the player. Elapsed and timestamp change as a
    // pair: with 40 shown at time 130, the last publication extrapolates from 40 at 130. The
    // re-read then replaces this guess.
    TrackInfo t = track_;
    t.isPlaying = !t.isPlaying;
    setTrack(t);
    t.timestamp = now();
    setTrack(t);
    t.elapsed = displayedElapsed_;
    setTrack(t);
    afterCommand();
}

void MusicManager::nextTrack() {
    if (controller_) controller_->nextTrack();
    afterCommand();
}

void MusicManager::previousTrack() {
    if (controller_) controller_->previousTrack();
    afterCommand();
}

void MusicManager::toggleShuffle() {
    if (controller_) controller_->toggleShuffle();
    TrackInfo t = track_;
    t.isShuffled = !t.isShuffled;
    setTrack(t);
    afterCommand();
}

// Unlike shuffle, nothing is published ahead, because the next mode depends on the source's own
// cycle.
void MusicManager::cycleRepeat() {
    if (controller_) controller_->cycleRepeat();
    afterCommand();
}

void MusicManager::openPlayingApp() {
    if (track_.canRaise && controller_) controller_->raisePlayer();
    else if (track_.bundleIdentifier) apps_.openApplication(*track_.bundleIdentifier);
}

QIcon MusicManager::sourceAppIcon() const {
    if (!track_.bundleIdentifier) return {};
    // Holds one icon, replaced when the identifier changes; a null icon is kept in the same way.
    if (!appIcon_ || appIcon_->first != *track_.bundleIdentifier)
        appIcon_.emplace(*track_.bundleIdentifier, apps_.applicationIcon(*track_.bundleIdentifier));
    return appIcon_->second;
}

void MusicManager::injectPreviewTrack(const TrackInfo& t) {
    setTrack(t);
    setDisplayedElapsed(t.elapsed);
    setArtwork(t.artwork);
    updateColors(t.artwork);
}

void MusicManager::setTrack(const TrackInfo& t) {
    track_ = t;
    trackObservers_.notify(track_);
    emit changed();
    scheduleTimers();
}

void MusicManager::setArtwork(const ArtworkRef& artwork) {
    artwork_ = artwork;
    emit changed();
}

void MusicManager::setDisplayedElapsed(double seconds) {
    displayedElapsed_ = seconds;
    emit positionChanged();
    scheduleTimers();
}

void MusicManager::setScrubbing(bool scrubbing) {
    // While this is set, neither readings nor ticks move the shown position. On release, a watched
    // position that differs from the track's restarts the tick, which pulls it back unless a seek
    // has moved the track.
    isScrubbing_ = scrubbing;
    emit changed();
    scheduleTimers();
}

void MusicManager::updateColors(const ArtworkRef& artwork) {
    if (!artwork) {
        artworkColor_ = standardGray();
        emit changed();
        artworkSecondaryColor_ = standardGray();
        emit changed();
        return;
    }
    const ArtworkColors colors = dominantColors(*artwork);
    // Each colour signals on its own, so a listener called by the first signal still reads the
    // previous secondary colour.
    artworkColor_ = colors.primary;
    emit changed();
    artworkSecondaryColor_ = colors.secondary;
    emit changed();
}

} // namespace tw
