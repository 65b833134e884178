/*
 * Keeps a record per MPRIS player on the bus and turns the chosen one's D-Bus properties into
 * now-playing answers. The constructor subscribes to owner changes and then lists the names; both
 * routes end in addPlayer, and removePlayer undoes it. Property changes pass through
 * playerChanged, which may rank the players again through choose and posts notifications that
 * carry no data. A listener fetches the data with getNowPlayingInfo, whose read ends in
 * answerWaiting and answerFromProperties. Commands and seeks go to the player that chosen_ names
 * at that moment.
 */
#include "platform/mpris_now_playing.h"

#include "platform/dbus/dbus.h"
#include "platform/dbus/org.freedesktop.DBus.h"
#include "platform/dbus/org.mpris.MediaPlayer2.Player.h"
#include "platform/mpris_player_choice.h"
#include "platform/outside_text.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <cmath>
#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(mprisLog, "tarnwick.dbus.mpris")

namespace tw {

namespace {
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
const QString playing = QStringLiteral("Playing");

// Unwraps recursively, since a D-Bus variant may hold another variant. The helpers below call this
// first, so their type checks see the inner value.
QVariant plain(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return plain(value.value<QDBusVariant>().variant());
    return value;
}

// A nested map can arrive still marshalled as a QDBusArgument or already converted. Anything else
// gives an empty map, which callers read as "no entries".
QVariantMap mapOf(const QVariant& value) {
    const QVariant v = plain(value);
    if (v.userType() == qMetaTypeId<QDBusArgument>()) return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
    if (v.typeId() == QMetaType::QVariantMap) return v.toMap();
    return {};
}

// Players disagree on the integer type of lengths and positions; a value
// that does not fit a qint64 is no value.
std::optional<qint64> integerOf(const QVariant& value) {
    const QVariant v = plain(value);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return v.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        // -2^63 and 2^63 are exact in a double; everything between converts.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
        // The cast drops the fraction: 1500000.9 becomes 1500000. The range check has to come
        // first, because casting a double that does not fit is undefined.
        return static_cast<qint64>(d);
    }
    default:
        return std::nullopt;
    }
}

// Microseconds as a qint64, when they fit.
std::optional<qint64> microsecondsOf(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    // Rounded before the range check, so the value tested is the one that gets cast. 12.5 seconds
    // gives 12500000.
    const double micro = std::round(seconds * 1e6);
    if (micro < -9223372036854775808.0 || micro >= 9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(micro);
}

// "xesam:artist" is a list of names by the standard, a single text by some players.
QString artistOf(const QVariant& value) {
    const QVariant v = plain(value);
    if (v.typeId() == QMetaType::QString) return v.toString();
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
    if (v.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QStringList>(v.value<QDBusArgument>()).join(QStringLiteral(", "));
    return {};
}

// Accepts the id as an object path or as plain text, since both occur. An empty result means there
// is no usable id, and setElapsedTime then falls back to a relative seek.
QString trackIdOf(const QVariantMap& metadata) {
    const QVariant v = plain(metadata.value(QStringLiteral("mpris:trackid")));
    if (v.userType() == qMetaTypeId<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
    if (v.typeId() == QMetaType::QString) return v.toString();
    return {};
}

QDBusMessage daemonCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

// LoopStatus and the repeat modes of an answer, in the same order.
const std::pair<const char*, const char*> loopStatuses[] = {{"None", "off"}, {"Playlist", "all"}, {"Track", "one"}};

// The answer while no player is on the bus: nothing is playing. Unlike an
// empty answer, which leaves the last reading standing, this clears it.
NowPlaying::Answer nothingPlaying() {
    return {{nowplaying::titleKey, QString()}, {nowplaying::artistKey, QString()},
            {nowplaying::playbackRateKey, 0.0}};
}
} // namespace

MprisNowPlaying::MprisNowPlaying(QDBusConnection bus, std::unique_ptr<ArtworkFetch> artwork, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), artwork_(std::move(artwork)) {
    if (!artwork_) artwork_ = std::make_unique<ArtworkFetch>();
    // A picture can arrive after the answer that wanted it was given. Announcing changed info lets
    // listeners ask again and pick it up.
    connect(artwork_.get(), &ArtworkFetch::fetched, this, [this] {
        if (!chosen_.isEmpty()) notifications_.post(nowplaying::infoDidChange);
    });
    // Without a bus no player is ever added: providesInfo is false, commands do nothing, and a
    // request for info gets the "nothing playing" answer.
    if (!bus_.isConnected()) return;
    daemon_ = new OrgFreedesktopDBusInterface(QStringLiteral("org.freedesktop.DBus"),
                                              QStringLiteral("/org/freedesktop/DBus"), bus_, this);
    // Connected before the names are listed, so a player that starts in between is not missed. One
    // that is seen both ways is added once, as addPlayer ignores a known name.
    connect(daemon_, &OrgFreedesktopDBusInterface::NameOwnerChanged, this, &MprisNowPlaying::nameOwnerChanged);
    // In order with NameOwnerChanged: a player that quits right after it
    // was listed must not be added after its departure was seen.
    dbus::callInOrder<QStringList>(bus_, daemonCall(QStringLiteral("ListNames")), this, mprisLog(),
                                   [this](const QStringList& names) {
        for (const QString& name : names) {
            if (!name.startsWith(mprisPlayerPrefix)) continue;
            QDBusMessage ownerCall = daemonCall(QStringLiteral("GetNameOwner"));
            ownerCall << name;
            dbus::callInOrder<QString>(bus_, ownerCall, this, mprisLog(),
                                       [this, name](const QString& owner) { addPlayer(name, owner); });
        }
    });
}

MprisNowPlaying::~MprisNowPlaying() = default;

void MprisNowPlaying::nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    if (!name.startsWith(mprisPlayerPrefix)) return;
    // When a name passes straight from one owner to another, both steps run. The old record is
    // bound to the old owner's unique name and cannot serve the new one.
    if (!oldOwner.isEmpty()) removePlayer(name);
    if (!newOwner.isEmpty()) addPlayer(name, newOwner);
}

void MprisNowPlaying::addPlayer(const QString& service, const QString& owner) {
    if (players_.count(service)) return;
    Player& player = players_[service];
    player.since = ++sequence_;
    // Spoken to by its unique name: a call never starts a player that just left.
    player.properties = std::make_unique<dbus::PropertyWatch>(
        bus_, owner, objectPath, dbus::interface<OrgMprisMediaPlayer2PlayerInterface>(), mprisLog());
    connect(player.properties.get(), &dbus::PropertyWatch::changed, this,
            [this, service](const QStringList& names) { playerChanged(service, names); });
    player.player = std::make_unique<OrgMprisMediaPlayer2PlayerInterface>(owner, objectPath, bus_);
    connect(player.player.get(), &OrgMprisMediaPlayer2PlayerInterface::Seeked, this, [this, service] {
        if (service == chosen_) notifications_.post(nowplaying::infoDidChange);
    });
    // Its status decides its rank.
    player.properties->refresh();
    // Until its status has been read the new player counts as not playing. If it turns out to be
    // playing, playerChanged ranks it again.
    choose();
}

void MprisNowPlaying::removePlayer(const QString& service) {
    auto found = players_.find(service);
    if (found == players_.end()) return;
    // Taken out before the erase destroys the record, and called last, so a callback that asks
    // again already meets the newly chosen player. These askers get an empty answer, as their read
    // will not finish.
    std::vector<Completion> waiting = std::move(found->second.waiting);
    players_.erase(found);
    choose();
    for (const Completion& completion : waiting) completion({});
}

void MprisNowPlaying::playerChanged(const QString& service, const QStringList& names) {
    auto found = players_.find(service);
    if (found == players_.end()) return;
    Player& player = found->second;
    const QString before = player.status;
    if (names.contains(QStringLiteral("PlaybackStatus"))) {
        // A status that cannot be read becomes empty, which ranks as not playing.
        player.status = player.properties->get<QString>(QStringLiteral("PlaybackStatus")).value_or(QString());
        // Starting and stopping both re-rank: a chosen player that pauses
        // gives way to one that plays.
        if ((player.status == playing) != (before == playing)) {
            // Renewed only when the player crosses between playing and not playing. Going from
            // Paused to Stopped keeps its place.
            player.since = ++sequence_;
            choose();
        }
    }
    // Tested after choose, which may just have changed the chosen player. One that lost its place
    // by pausing posts nothing more here; applicationDidChange has already told the listeners.
    if (service != chosen_) return;
    // Compares the full status, so Paused to Stopped is announced too, although it does not affect
    // the ranking.
    if (player.status != before) notifications_.post(nowplaying::isPlayingDidChange);
    // The position moves on its own; only a signal says it jumped (Seeked).
    if (names.size() > 1 || names.value(0) != QLatin1String("Position"))
        notifications_.post(nowplaying::infoDidChange);
}

void MprisNowPlaying::setPreferredPlayer(PreferredPlayer kind) {
    if (kind == preferred_) return;
    preferred_ = kind;
    choose();
}

void MprisNowPlaying::choose() {
    std::vector<PlayerStanding> standings;
    for (const auto& [service, player] : players_) standings.push_back({service, player.status == playing, player.since});
    const QString best = choosePlayer(standings, preferred_);
    if (best == chosen_) return;
    // Set before the notification goes out, so a listener that asks at once is answered for the
    // new player.
    chosen_ = best;
    notifications_.post(nowplaying::applicationDidChange);
}

// Null when nothing is chosen. The pointer holds until that player is removed, since adding others
// does not move map entries; code that runs later must look it up again.
MprisNowPlaying::Player* MprisNowPlaying::chosenPlayer() {
    const auto found = players_.find(chosen_);
    return found == players_.end() ? nullptr : &found->second;
}

// Fields the player does not give are left out of the answer, while an empty title that is present
// is passed on as empty. The playback rate is the exception and is set in every answer. A null
// `artwork` leaves out the picture.
NowPlaying::Answer MprisNowPlaying::answerFromProperties(const QVariantMap& properties, ArtworkFetch* artwork) {
    Answer answer;
    const QVariantMap metadata = mapOf(properties.value(QStringLiteral("Metadata")));
    // A player's texts are cut to what a view can show where they come in.
    if (metadata.contains(QStringLiteral("xesam:title")))
        answer.insert(nowplaying::titleKey, cappedOutsideText(plain(metadata.value(QStringLiteral("xesam:title"))).toString()));
    if (metadata.contains(QStringLiteral("xesam:artist")))
        answer.insert(nowplaying::artistKey, cappedOutsideText(artistOf(metadata.value(QStringLiteral("xesam:artist")))));
    if (metadata.contains(QStringLiteral("xesam:album")))
        answer.insert(nowplaying::albumKey, cappedOutsideText(plain(metadata.value(QStringLiteral("xesam:album"))).toString()));
    // Microseconds to seconds: 215000000 becomes 215.0. A negative length is dropped like a
    // missing one.
    if (auto length = integerOf(metadata.value(QStringLiteral("mpris:length"))); length && *length >= 0)
        answer.insert(nowplaying::durationKey, static_cast<double>(*length) / 1e6);
    if (auto position = integerOf(properties.value(QStringLiteral("Position"))))
        answer.insert(nowplaying::elapsedTimeKey, static_cast<double>(*position) / 1e6);

    if (const QVariant shuffle = plain(properties.value(QStringLiteral("Shuffle"))); shuffle.typeId() == QMetaType::Bool)
        answer.insert(nowplaying::shuffleKey, shuffle.toBool());
    // A missing or unknown status matches no row of the table, so the repeat mode is then left
    // out.
    const QString loop = plain(properties.value(QStringLiteral("LoopStatus"))).toString();
    for (const auto& [status, mode] : loopStatuses)
        if (loop == QLatin1String(status)) answer.insert(nowplaying::repeatModeKey, QString::fromLatin1(mode));

    const bool isPlaying = plain(properties.value(QStringLiteral("PlaybackStatus"))).toString() == playing;
    // A missing, zero or negative Rate counts as normal speed. With Rate 1.5 the answer is 1.5
    // while playing and 0.0 while paused, so the rate also tells whether the track is moving.
    double rate = 1.0;
    const QVariant rateValue = plain(properties.value(QStringLiteral("Rate")));
    if (rateValue.typeId() == QMetaType::Double && rateValue.toDouble() > 0) rate = rateValue.toDouble();
    answer.insert(nowplaying::playbackRateKey, isPlaying ? rate : 0.0);

    const QString artUrl = plain(metadata.value(QStringLiteral("mpris:artUrl"))).toString();
    if (artwork && !artUrl.isEmpty()) {
        if (auto bytes = artwork->lookup(artUrl); bytes && !bytes->isEmpty())
            answer.insert(nowplaying::artworkDataKey, *bytes);
    }
    return answer;
}

void MprisNowPlaying::getNowPlayingInfo(std::function<void(const Answer&)> completion) {
    if (!completion) return;
    Player* player = chosenPlayer();
    if (!player) {
        // Queued, so this answer does not arrive inside the caller's own call. Qt drops it if this
        // object is destroyed first.
        QMetaObject::invokeMethod(this, [completion] { completion(nothingPlaying()); }, Qt::QueuedConnection);
        return;
    }
    // One read answers everyone who asked while it was under way.
    player->waiting.push_back(std::move(completion));
    // A list that was not empty means a read is already running, so only the first asker starts
    // one. This relies on answerWaiting emptying the list when the read ends, or later askers
    // would wait for good.
    if (player->waiting.size() > 1) return;
    // The name is captured now, so that answerWaiting can tell whether the choice changed during
    // the read.
    player->properties->refresh([this, service = chosen_](bool ok) { answerWaiting(service, ok); });
}

void MprisNowPlaying::answerWaiting(const QString& service, bool ok) {
    auto found = players_.find(service);
    // If the player has gone, removePlayer has already answered those who were waiting.
    if (found == players_.end()) return;
    // Emptied before the callbacks run, so one that asks again starts a fresh read. `found` is not
    // used after them, since a callback may change the players.
    const std::vector<Completion> waiting = std::move(found->second.waiting);
    found->second.waiting.clear();
    // A reply from a player that is no longer the chosen one says nothing:
    // publishing it would bring its track back after a switch.
    const Answer answer = ok && service == chosen_
                              ? answerFromProperties(found->second.properties->values(), artwork_.get())
                              : Answer{};
    for (const Completion& completion : waiting) completion(answer);
}

// The replies are not used for the state: what a command changed comes back through the player's
// own property signals.
void MprisNowPlaying::sendCommand(NowPlayingCommand command) {
    Player* player = chosenPlayer();
    if (!player) return;
    auto* proxy = player->player.get();
    switch (command) {
    case NowPlayingCommand::togglePlayPause: dbus::onReply(proxy->PlayPause(), this, mprisLog(), [] {}); break;
    case NowPlayingCommand::nextTrack: dbus::onReply(proxy->Next(), this, mprisLog(), [] {}); break;
    case NowPlayingCommand::previousTrack: dbus::onReply(proxy->Previous(), this, mprisLog(), [] {}); break;
    }
}

dbus::PropertyWatch* MprisNowPlaying::controllable(const QString& property) {
    Player* player = chosenPlayer();
    if (!player || !player->properties->has(property)) return nullptr;
    // The property is optional here, so a player that does not report CanControl is refused just
    // like one that reports false.
    if (player->properties->get<bool>(QStringLiteral("CanControl")) != true) return nullptr;
    return player->properties.get();
}

void MprisNowPlaying::setShuffle(bool on) {
    if (dbus::PropertyWatch* properties = controllable(QStringLiteral("Shuffle")))
        properties->set(QStringLiteral("Shuffle"), on);
}

void MprisNowPlaying::setRepeatMode(const QString& mode) {
    dbus::PropertyWatch* properties = controllable(QStringLiteral("LoopStatus"));
    if (!properties) return;
    // The table is read backwards here: "all" is sent as "Playlist". An unknown mode matches no
    // row and sends nothing.
    for (const auto& [status, name] : loopStatuses)
        if (mode == QLatin1String(name)) properties->set(QStringLiteral("LoopStatus"), QString::fromLatin1(status));
}

void MprisNowPlaying::setElapsedTime(double seconds) {
    Player* player = chosenPlayer();
    const std::optional<qint64> target = microsecondsOf(seconds);
    if (!player || !target) return;
    // Uses the metadata already held, without a new read. The id goes along with the absolute
    // position, so the player can tell which track was meant.
    const QString trackId = trackIdOf(mapOf(player->properties->value(QStringLiteral("Metadata"))));
    if (!trackId.isEmpty() && trackId != noTrack) {
        dbus::onReply(player->player->SetPosition(QDBusObjectPath(trackId), *target), this, mprisLog(), [] {});
        return;
    }
    // Without a track id only a relative seek is possible: ask where it stands.
    player->properties->refresh([this, service = chosen_, target = *target](bool ok) {
        // Looked up again, because the player may have gone or lost its place while the read ran.
        // The offset would then move a different player's track.
        Player* now = chosenPlayer();
        if (!ok || !now || service != chosen_) return;
        const auto position = integerOf(now->properties->value(QStringLiteral("Position")));
        // The offset is the target minus the current position: from 42000000 to 30000000 gives
        // -12000000, a seek back of 12 seconds. Both come from outside, so a difference that
        // overflows sends no seek.
        qint64 offset = 0;
        if (!position || __builtin_sub_overflow(target, *position, &offset)) return;
        dbus::onReply(now->player->Seek(offset), this, mprisLog(), [] {});
    });
}

} // namespace tw
