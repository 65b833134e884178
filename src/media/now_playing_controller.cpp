/*
 * Reads the system's now-playing service on notification, not by polling. Each notification, and
 * each refresh, leads to request(), whose answer handleAnswer() turns into a complete new reading
 * that is stored in current_ and published. Commands go straight to the service. Of these only
 * seek() changes current_ itself; the others show up with a later answer.
 */
#include "media/now_playing_controller.h"

#include "media/artwork_downloads.h"
#include "platform/number_kind.h"

namespace tw {

namespace {
// Strict about the type: a number or a missing value gives an empty text and is not converted.
QString textOf(const NowPlaying::Answer& answer, const QString& key) {
    const QVariant v = answer.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

std::optional<double> numberOf(const NowPlaying::Answer& answer, const QString& key) {
    const QVariant v = answer.value(key);
    const NumberKind kind = numberKind(v);
    if (kind == NumberKind::none || kind == NumberKind::boolean) return std::nullopt;
    return v.toDouble();
}
} // namespace

NowPlayingController::NowPlayingController(NowPlaying& service, MainQueue& queue)
    : service_(service), queue_(queue), current_(TrackInfo::empty(queue.clock().now())) {}

NowPlayingController::~NowPlayingController() { stop(); }

bool NowPlayingController::isAvailable() const {
    if (!service_.providesInfo()) return false;
    // Some services must answer once before they count as available; everAnswered_ is set by the
    // first answer that is not empty and is not reset by stop().
    return everAnswered_ || !service_.needsFirstAnswer();
}

void NowPlayingController::start() {
    // Clears earlier observers, so a second start() does not make every notification ask twice.
    stop();
    if (service_.providesInfo()) service_.registerForNotifications();
    for (const QString& name :
         {nowplaying::infoDidChange, nowplaying::isPlayingDidChange, nowplaying::applicationDidChange}) {
        observers_.push_back(service_.notifications().observe(name, [this](const Notification&) { request(); }));
    }
    // No polling: the service posts when anything changes.
    request();
}

void NowPlayingController::stop() {
    // Ends the notifications only. Requests under way are tied to lifetime_, which lasts as long
    // as the object.
    observers_.clear();
}

void NowPlayingController::request() {
    if (!service_.providesInfo()) return;
    service_.getNowPlayingInfo(lifetime_.guard([this](const NowPlaying::Answer& answer) { handleAnswer(answer); }));
}

void NowPlayingController::send(NowPlayingCommand command) {
    if (service_.providesInfo()) service_.sendCommand(command);
}

void NowPlayingController::toggleShuffle() {
    if (service_.providesInfo()) service_.setShuffle(!current_.isShuffled);
}

void NowPlayingController::cycleRepeat() {
    if (!service_.providesInfo()) return;
    // Steps off, all, one and back to off, counted from the last answer.
    const RepeatMode next = current_.repeatMode == RepeatMode::off   ? RepeatMode::all
                            : current_.repeatMode == RepeatMode::all ? RepeatMode::one
                                                                     : RepeatMode::off;
    service_.setRepeatMode(rawValue(next));
}

void NowPlayingController::raisePlayer() {
    if (service_.providesInfo()) service_.raisePlayer();
}

void NowPlayingController::seek(double seconds) {
    if (service_.providesInfo()) service_.setElapsedTime(seconds);
    // Published at once with a fresh timestamp, so extrapolation goes on from the new position and
    // not from the old one.
    current_.elapsed = seconds;
    current_.timestamp = queue_.clock().now();
    publish(current_);
}

void NowPlayingController::preferPlayersOf(MediaControllerType chosen) {
    switch (chosen) {
    case MediaControllerType::spotify: service_.setPreferredPlayer(PreferredPlayer::spotify); return;
    case MediaControllerType::browser: service_.setPreferredPlayer(PreferredPlayer::browser); return;
    case MediaControllerType::nowPlaying:
    case MediaControllerType::appleMusic: break;
    }
    // Also clears a preference set earlier, which would otherwise outlast the change of setting.
    service_.setPreferredPlayer(PreferredPlayer::any);
}

ArtworkRef NowPlayingController::decodeArtwork(const QByteArray& bytes) {
    // A failed decode is null and so is not reused: the same bytes are then tried again.
    if (decodedArtwork_ && bytes == artworkBytes_) return decodedArtwork_;
    artworkBytes_ = bytes;
    // The namespace is needed, since the member of the same name hides the free function.
    decodedArtwork_ = tw::decodeArtwork(bytes);
    return decodedArtwork_;
}

void NowPlayingController::handleAnswer(const NowPlaying::Answer& answer) {
    // An empty answer neither clears the track nor counts as a first answer.
    if (answer.isEmpty()) return;
    everAnswered_ = true;

    // Built from an empty track, so a key absent from the answer falls back to its default instead
    // of keeping the previous track's value.
    TrackInfo reading = TrackInfo::empty(queue_.clock().now());
    reading.title = textOf(answer, nowplaying::titleKey);
    reading.artist = textOf(answer, nowplaying::artistKey);
    reading.album = textOf(answer, nowplaying::albumKey);
    reading.duration = numberOf(answer, nowplaying::durationKey).value_or(0);
    reading.elapsed = numberOf(answer, nowplaying::elapsedTimeKey).value_or(0);
    // A rate of 0.5 or 1 means playing; 0 or no rate means paused.
    reading.isPlaying = numberOf(answer, nowplaying::playbackRateKey).value_or(0) > 0;
    if (const QVariant shuffle = answer.value(nowplaying::shuffleKey); shuffle.typeId() == QMetaType::Bool)
        reading.isShuffled = shuffle.toBool();
    reading.repeatMode = optionFromRaw<RepeatMode>(textOf(answer, nowplaying::repeatModeKey)).value_or(RepeatMode::off);
    if (const QString entry = textOf(answer, nowplaying::desktopEntryKey); !entry.isEmpty()) reading.bundleIdentifier = entry;
    if (const QVariant raise = answer.value(nowplaying::canRaiseKey); raise.typeId() == QMetaType::Bool)
        reading.canRaise = raise.toBool();

    const QVariant artwork = answer.value(nowplaying::artworkDataKey);
    if (artwork.typeId() == QMetaType::QByteArray) {
        reading.artwork = decodeArtwork(artwork.toByteArray());
    } else if (canonicallyEqual(reading.title, current_.title) && canonicallyEqual(reading.artist, current_.artist) &&
               canonicallyEqual(reading.album, current_.album)) {
        // An answer without artwork keeps the cover only for the same track;
        // a new track must not show the previous one's.
        reading.artwork = current_.artwork;
    }

    // Replaced only now, because the artwork rule above compares with the previous track.
    current_ = reading;
    publish(current_);
}

} // namespace tw
