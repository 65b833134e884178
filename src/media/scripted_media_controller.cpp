/*
 * Drives a player application through AppleScript, with the differences between players held in a
 * ScriptDialect. A timer calls refresh(), which runs the state script; the reply goes through
 * parseState() and apply() into current_ and is published. Covers take a second, slower path, and
 * lastArtworkKey_ ties each one to the track it was asked for. Shuffle and repeat commands leave
 * current_ alone, so their effect shows with a later poll.
 */
#include "media/scripted_media_controller.h"

#include "media/apple_script_runner.h"
#include "media/artwork_downloads.h"
#include "platform/browser_tabs.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// The state script of a player whose shuffle and repeat properties have
// these names; built once per dialect, so the runner sees one text.
QString stateScript(const QString& application, const QString& shuffle, const QString& repeat) {
    // The reply starts out empty and stays so if any property cannot be read, for instance when no
    // track is loaded; refresh() ignores an empty reply.
    const QString first = QStringLiteral("tell application ") + scriptStringLiteral(application) +
                          QStringLiteral("\n"
                                         "    set out to \"\"\n"
                                         "    try\n"
                                         "        set t to current track\n"
                                         "        set sep to \"");
    // The order of these eight values must match the indexes in parseState(). The sign at the line
    // ends is AppleScript's line continuation.
    const QString second = QStringLiteral("\"\n"
                                          "        set out to (name of t as string) & sep & (artist of t as string) & sep \u00AC\n"
                                          "            & (album of t as string) & sep & ((duration of t) as string) & sep \u00AC\n"
                                          "            & ((player position) as string) & sep & ((player state) as string) & sep \u00AC\n"
                                          "            & ((") +
                           shuffle + QStringLiteral(") as string) & sep & ((") + repeat +
                           QStringLiteral(") as string)\n"
                                          "    end try\n"
                                          "    return out\n"
                                          "end tell");
    return first + script_reply::separator + second;
}

// The expression yields either image data or a web address, depending on the player;
// fetchArtwork() tells them apart by the reply.
QString artworkScript(const QString& application, const QString& expression) {
    return QStringLiteral("tell application ") + scriptStringLiteral(application) +
           QStringLiteral("\n"
                          "    try\n"
                          "        return ") +
           expression +
           QStringLiteral("\n"
                          "    on error\n"
                          "        return \"\"\n"
                          "    end try\n"
                          "end tell");
}

QString boolText(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

RepeatMode repeatFromText(const QString& text) {
    const QString t = text.toLower();
    if (t.contains(QStringLiteral("one"))) return RepeatMode::one;
    // Covers both ways of answering: a mode name, or a plain true or false, where true means all
    // and false falls through to off.
    if (t.contains(QStringLiteral("all")) || t.contains(QStringLiteral("context")) || t == QLatin1String("true"))
        return RepeatMode::all;
    return RepeatMode::off;
}

} // namespace

std::optional<ScriptDialect> ScriptedMediaController::dialect(MediaControllerType type) {
    switch (type) {
    case MediaControllerType::appleMusic: {
        const QString app = QStringLiteral("Music");
        // The values are positional and must follow the field order of ScriptDialect. The bare
        // false says that this player gives the duration in seconds.
        return ScriptDialect{
            QStringLiteral("com.apple.Music"), app, QStringLiteral("com.apple.Music.playerInfo"), false,
            stateScript(app, QStringLiteral("shuffle enabled"), QStringLiteral("song repeat")),
            artworkScript(app, QStringLiteral("raw data of artwork 1 of current track")),
            [](bool on) { return QStringLiteral("tell application \"Music\" to set shuffle enabled to ") + boolText(on); },
            [](RepeatMode mode) { return QStringLiteral("tell application \"Music\" to set song repeat to ") + rawValue(mode); },
            {RepeatMode::off, RepeatMode::all, RepeatMode::one}};
    }
    case MediaControllerType::spotify: {
        const QString app = QStringLiteral("Spotify");
        // Here the duration comes in milliseconds, and the cover as an address that has to be
        // downloaded.
        return ScriptDialect{
            QStringLiteral("com.spotify.client"), app, QStringLiteral("com.spotify.client.PlaybackStateChanged"), true,
            stateScript(app, QStringLiteral("shuffling"), QStringLiteral("repeating")),
            artworkScript(app, QStringLiteral("artwork url of current track")),
            [](bool on) { return QStringLiteral("tell application \"Spotify\" to set shuffling to ") + boolText(on); },
            [](RepeatMode mode) {
                // The property is a boolean, so any mode but off switches it on.
                return QStringLiteral("tell application \"Spotify\" to set repeating to ") +
                       boolText(mode != RepeatMode::off);
            },
            // Spotify repeats all or nothing: a step to "one" would read back
            // as all, and repeat could never be turned off again.
            {RepeatMode::off, RepeatMode::all}};
    }
    case MediaControllerType::nowPlaying:
    case MediaControllerType::browser:
        break;
    }
    return std::nullopt;
}

std::unique_ptr<ScriptedMediaController> ScriptedMediaController::make(MediaControllerType type, Services services) {
    auto d = dialect(type);
    if (!d) return nullptr;
    return std::make_unique<ScriptedMediaController>(std::move(*d), type, services);
}

ScriptedMediaController::ScriptedMediaController(ScriptDialect dialect, MediaControllerType type, Services services)
    : type_(type), dialect_(std::move(dialect)), s_(services), current_(TrackInfo::empty(s_.queue.clock().now())) {}

ScriptedMediaController::~ScriptedMediaController() = default;

double ScriptedMediaController::now() const { return s_.queue.clock().now(); }

bool ScriptedMediaController::isInstalled(MediaControllerType type, const BrowserTabs& apps, bool engineAvailable) {
    const auto d = dialect(type);
    return d && engineAvailable && apps.isInstalled(d->bundleIdentifier);
}

bool ScriptedMediaController::playerRuns() const { return s_.apps.isRunning(dialect_.bundleIdentifier); }

// The engine alone is not enough: a player that is installed but closed counts as unavailable,
// which lets another source be chosen.
bool ScriptedMediaController::isAvailable() const { return s_.runner.isAvailable() && playerRuns(); }

void ScriptedMediaController::start() {
    stop();
    // Without a script engine nothing could ever answer: no poll.
    if (s_.runner.isAvailable())
        timer_ = s_.queue.every(pollInterval, [this] { refresh(); });
    // Gives a first reading now instead of after one poll interval.
    refresh();
}

void ScriptedMediaController::stop() { timer_.cancel(); }

void ScriptedMediaController::refresh() {
    // Checked before any state script runs, because telling an application to do something would
    // launch it. When the player has quit, one empty track is published; later polls find current_
    // empty and return early.
    if (!playerRuns()) {
        if (current_.isEmpty() && !current_.isPlaying) return;
        current_ = TrackInfo::empty(now());
        publish(current_);
        return;
    }
    s_.runner.runForString(dialect_.stateScript, lifetime_.guard([this](const std::optional<QString>& text) {
        if (text && !text->isEmpty()) apply(*text);
    }));
}

std::optional<TrackInfo> ScriptedMediaController::parseState(const QString& rawState, const ScriptDialect& dialect,
                                                             double now) {
    // title, artist, album, duration, position, state, shuffle, repeat
    const auto parts = script_reply::fields(rawState, 8, 0);
    if (!parts) return std::nullopt;
    const QStringList& p = *parts;
    TrackInfo track = TrackInfo::empty(now);
    track.title = p[0];
    track.artist = p[1];
    track.album = p[2];
    // A Spotify duration of 215000 becomes 215 seconds, while Music's 215 is taken as it is. The
    // position below is in seconds for both.
    track.duration = script_reply::seconds(p[3], dialect.durationInMilliseconds ? 1000 : 1);
    track.elapsed = script_reply::seconds(p[4]);
    // Paused and stopped do not contain this word, so both read as not playing.
    track.isPlaying = p[5].toLower().contains(QStringLiteral("playing"));
    track.isShuffled = p[6].toLower().startsWith(QStringLiteral("true"));
    track.repeatMode = repeatFromText(p[7]);
    track.bundleIdentifier = dialect.bundleIdentifier;
    return track;
}

void ScriptedMediaController::apply(const QString& rawState) {
    auto track = parseState(rawState, dialect_, now());
    if (!track) return;
    // The state reply carries no cover, so the known one is carried over until the key shows
    // another track.
    track->artwork = current_.artwork;
    const QString key = track->title + QLatin1Char('|') + track->artist + QLatin1Char('|') + track->album;
    if (key != lastArtworkKey_) {
        // Stored before the fetch starts, because the completion compares its own key with this
        // one.
        lastArtworkKey_ = key;
        track->artwork = nullptr;
        // One artwork script runs at a time. If the track goes from A to B to C while A's cover is
        // under way, the completion for A sees C and asks for that, and B is skipped.
        if (!isFetchingArtwork_) fetchArtwork(key);
    }
    current_ = std::move(*track);
    publish(current_);
}

void ScriptedMediaController::fetchArtwork(const QString& key) {
    isFetchingArtwork_ = true;
    s_.runner.run(dialect_.artworkScript, lifetime_.guard([this, key](const std::optional<QString>& error,
                                                                      const ScriptReply& reply) {
        // Cleared before the branches, so the exits below leave the way free for the next track;
        // the repeated fetch sets it again.
        isFetchingArtwork_ = false;
        if (key != lastArtworkKey_) {
            // The track changed while this one's cover was asked for: drop
            // it and ask for the cover of the track that shows now.
            fetchArtwork(lastArtworkKey_);
            return;
        }
        // A failed script leaves the track without a cover, and it is not asked again until the
        // key changes.
        if (error) return;
        if (reply.text && reply.text->startsWith(QStringLiteral("http"))) {
            // The flag is already clear here, so a download may overlap the next track's fetch;
            // setArtwork() sorts out late results.
            downloadArtwork(*reply.text, key);
            return;
        }
        if (reply.data.size() <= smallestArtwork) return;
        setArtwork(reply.data, key);
    }));
}

void ScriptedMediaController::downloadArtwork(const QString& address, const QString& key) {
    s_.artwork.fetch(address, lifetime_.guard([this, key](const QByteArray& bytes) { setArtwork(bytes, key); }));
}

void ScriptedMediaController::setArtwork(const QByteArray& bytes, const QString& key) {
    // Checked again because the track can change during a download, and a late cover must not land
    // on the next track.
    if (key != lastArtworkKey_) return;
    ArtworkRef image = decodeArtwork(bytes);
    if (!image) return;
    current_.artwork = std::move(image);
    publish(current_);
}

void ScriptedMediaController::tell(const QString& command) {
    // The application name is quoted, but the command goes in as written, so callers must pass
    // complete script text.
    s_.runner.execute(QStringLiteral("tell application ") + scriptStringLiteral(dialect_.applicationName) +
                      QStringLiteral(" to ") + command);
}

void ScriptedMediaController::seek(double seconds) {
    // Only a real position goes into the script.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > script_reply::maximumSeconds) return;
    // The player gets whole seconds while current_ keeps the fraction: 83.7 is sent as 83 and
    // shown as 83.7 until a later poll corrects it.
    tell(QStringLiteral("set player position to ") + QString::number(qint64(std::trunc(seconds))));
    current_.elapsed = seconds;
    current_.timestamp = now();
    publish(current_);
}

void ScriptedMediaController::toggleShuffle() {
    s_.runner.execute(dialect_.shuffleCommand(!current_.isShuffled));
}

RepeatMode ScriptedMediaController::nextRepeatMode(RepeatMode mode) const {
    const auto& cycle = dialect_.repeatCycle;
    const auto found = std::find(cycle.begin(), cycle.end(), mode);
    // The last mode wraps to the first, and so does a mode the player does not know: for Spotify,
    // both all and one lead to off. The cycle must not be empty, as front() needs an element.
    if (found == cycle.end() || std::next(found) == cycle.end()) return cycle.front();
    return *std::next(found);
}

// Steps from the last reading, so the next mode is right only as far as current_ matches the
// player.
void ScriptedMediaController::cycleRepeat() { s_.runner.execute(dialect_.repeatCommand(nextRepeatMode(current_.repeatMode))); }

} // namespace tw
