#include "platform/dbus/mpris_now_playing.h"

#include "platform/dbus/dbus.h"
#include "platform/dbus/mpris_player_choice.h"
#include "platform/dbus/org.freedesktop.DBus.h"
#include "platform/dbus/org.mpris.MediaPlayer2.Player.h"
#include "platform/dbus/org.mpris.MediaPlayer2.h"
#include "platform/number_kind.h"
#include "platform/outside_text.h"
#include "platform/qt/qt_artwork_fetch.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(mprisLog, "tarnwick.dbus.mpris")

namespace tw {

namespace {
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
const QString playing = QStringLiteral("Playing");
const QString stopped = QStringLiteral("Stopped");

QVariant plain(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return plain(value.value<QDBusVariant>().variant());
    return value;
}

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
    switch (numberKind(v)) {
    case NumberKind::whole: return v.toLongLong();
    case NumberKind::unsignedWhole: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    case NumberKind::real: {
        const double d = v.toDouble();
        // -2^63 and 2^63 are exact in a double; everything between converts.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
        return static_cast<qint64>(d);
    }
    case NumberKind::boolean:
    case NumberKind::none: return std::nullopt;
    }
    return std::nullopt;
}

// Microseconds as a qint64, when they fit.
std::optional<qint64> microsecondsOf(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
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

QString trackIdOf(const QVariantMap& metadata) {
    const QVariant v = plain(metadata.value(QStringLiteral("mpris:trackid")));
    if (v.userType() == qMetaTypeId<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
    if (v.typeId() == QMetaType::QString) return v.toString();
    return {};
}

// What tells one track of a player from the next.
QString trackOf(const QVariantMap& metadata) {
    return trackIdOf(metadata) + QLatin1Char('\n') + plain(metadata.value(QStringLiteral("xesam:title"))).toString() +
           QLatin1Char('\n') + plain(metadata.value(QStringLiteral("xesam:url"))).toString();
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

// The answer for the checked properties of a player, as they were read.
NowPlaying::Answer answerFromProperties(const QVariantMap& properties, ArtworkFetch* artwork) {
    NowPlaying::Answer answer;
    const QVariantMap metadata = mapOf(properties.value(QStringLiteral("Metadata")));
    // A player's texts are cut to what a view can show where they come in.
    if (metadata.contains(QStringLiteral("xesam:title")))
        answer.insert(nowplaying::titleKey, cappedOutsideText(plain(metadata.value(QStringLiteral("xesam:title"))).toString()));
    if (metadata.contains(QStringLiteral("xesam:artist")))
        answer.insert(nowplaying::artistKey, cappedOutsideText(artistOf(metadata.value(QStringLiteral("xesam:artist")))));
    if (metadata.contains(QStringLiteral("xesam:album")))
        answer.insert(nowplaying::albumKey, cappedOutsideText(plain(metadata.value(QStringLiteral("xesam:album"))).toString()));
    if (auto length = integerOf(metadata.value(QStringLiteral("mpris:length"))); length && *length >= 0)
        answer.insert(nowplaying::durationKey, static_cast<double>(*length) / 1e6);
    if (auto position = integerOf(properties.value(QStringLiteral("Position"))))
        answer.insert(nowplaying::elapsedTimeKey, static_cast<double>(*position) / 1e6);

    if (const QVariant shuffle = plain(properties.value(QStringLiteral("Shuffle"))); shuffle.typeId() == QMetaType::Bool)
        answer.insert(nowplaying::shuffleKey, shuffle.toBool());
    const QString loop = plain(properties.value(QStringLiteral("LoopStatus"))).toString();
    for (const auto& [status, mode] : loopStatuses)
        if (loop == QLatin1String(status)) answer.insert(nowplaying::repeatModeKey, QString::fromLatin1(mode));

    const bool isPlaying = plain(properties.value(QStringLiteral("PlaybackStatus"))).toString() == playing;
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
} // namespace

bool MprisNowPlaying::Player::playing() const { return status == tw::playing || settling.isPending(); }

MprisNowPlaying::MprisNowPlaying(QDBusConnection bus, MainQueue& queue, std::unique_ptr<ArtworkFetch> artwork,
                                 QObject* parent)
    : QObject(parent), bus_(std::move(bus)), queue_(queue), artwork_(std::move(artwork)) {
    if (!artwork_) artwork_ = std::make_unique<QtArtworkFetch>();
    connect(artwork_.get(), &ArtworkFetch::fetched, this, [this] {
        if (!chosen_.isEmpty()) notifications_.post(nowplaying::infoDidChange);
    });
    if (!bus_.isConnected()) return;
    // Following a signal waits on the bus: taken after the start instead of
    // before the first panel.
    queue_.post(lifetime_, [this] { follow(); });
}

void MprisNowPlaying::follow() {
    daemon_ = new OrgFreedesktopDBusInterface(QStringLiteral("org.freedesktop.DBus"),
                                              QStringLiteral("/org/freedesktop/DBus"), bus_, this);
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
                                       [this, name](const QString& owner) { addName(name, owner); });
        }
    });
}

MprisNowPlaying::~MprisNowPlaying() = default;

QString MprisNowPlaying::currentPlayer() const {
    const auto found = players_.find(chosen_);
    return found == players_.end() ? QString() : found->second.names.value(0);
}

void MprisNowPlaying::nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    if (!name.startsWith(mprisPlayerPrefix)) return;
    if (!oldOwner.isEmpty()) removeName(name, oldOwner);
    if (!newOwner.isEmpty()) addName(name, newOwner);
}

void MprisNowPlaying::addName(const QString& name, const QString& owner) {
    if (auto found = players_.find(owner); found != players_.end()) {
        if (!found->second.names.contains(name)) found->second.names << name;
        return;
    }
    Player& player = players_[owner];
    player.names << name;
    player.since = ++sequence_;
    // Spoken to by its unique name: a call never starts a player that just left.
    player.properties = std::make_unique<dbus::PropertyWatch>(
        bus_, owner, objectPath, dbus::interface<OrgMprisMediaPlayer2PlayerInterface>(), mprisLog());
    connect(player.properties.get(), &dbus::PropertyWatch::changed, this,
            [this, owner](const QStringList& names) { playerChanged(owner, names); });
    player.application = std::make_unique<dbus::PropertyWatch>(
        bus_, owner, objectPath, dbus::interface<OrgMprisMediaPlayer2Interface>(), mprisLog());
    connect(player.application.get(), &dbus::PropertyWatch::changed, this, [this, owner] {
        if (owner == chosen_) notifications_.post(nowplaying::infoDidChange);
    });
    player.player = std::make_unique<OrgMprisMediaPlayer2PlayerInterface>(owner, objectPath, bus_);
    connect(player.player.get(), &OrgMprisMediaPlayer2PlayerInterface::Seeked, this,
            [this, owner](qlonglong position) { seeked(owner, position); });
    player.root = std::make_unique<OrgMprisMediaPlayer2Interface>(owner, objectPath, bus_);
    // Its status decides its rank.
    player.properties->refresh();
    player.application->refresh();
    choose();
}

void MprisNowPlaying::removeName(const QString& name, const QString& owner) {
    auto found = players_.find(owner);
    if (found == players_.end()) return;
    found->second.names.removeAll(name);
    if (!found->second.names.isEmpty()) {
        // Its first name, which its kind is read from, may have changed.
        choose();
        return;
    }
    std::vector<Completion> waiting = std::move(found->second.waiting);
    players_.erase(found);
    choose();
    for (const Completion& completion : waiting) completion({});
}

void MprisNowPlaying::playerChanged(const QString& owner, const QStringList& names) {
    auto found = players_.find(owner);
    if (found == players_.end()) return;
    Player& player = found->second;
    const bool wasPlaying = player.playing();
    bool statusShows = false; // a change of status that answers tell
    if (names.contains(QStringLiteral("PlaybackStatus"))) {
        const QString before = player.status;
        player.status = player.properties->get<QString>(QStringLiteral("PlaybackStatus")).value_or(QString());
        if (player.status != before) {
            player.signalled.reset();
            const bool resumed = player.settling.isPending() && player.status == playing;
            // A stop after playing may be the moment between two tracks.
            const bool settles = before == playing && player.status == stopped;
            if (settles)
                player.settling = queue_.after(settleTime, [this, owner] { settled(owner); });
            else
                player.settling.cancel();
            statusShows = !settles && !resumed;
        }
    }
    if (names.contains(QStringLiteral("Metadata"))) {
        const QString track = trackOf(mapOf(player.properties->value(QStringLiteral("Metadata"))));
        if (track != player.track) {
            player.track = track;
            player.signalled.reset();
            // A player may keep each track's cover in one file.
            if (owner == chosen_) artwork_->forgetFiles();
        }
    }
    if (names.contains(QStringLiteral("Rate")) && player.signalled) {
        // Moved at the old rate until now, at the new one from here.
        const Seconds now = queue_.clock().monotonic();
        player.signalled->microseconds = positionOf(player).value_or(player.signalled->microseconds);
        player.signalled->at = now;
        player.signalled->rate = rateOf(player);
    }
    // Starting and stopping both re-rank: a chosen player that pauses gives
    // way to one that plays. A stop that may be a track change does not.
    const bool startedOrStopped = player.playing() != wasPlaying;
    if (startedOrStopped) {
        player.since = ++sequence_;
        choose();
    }
    if (owner != chosen_) return;
    if (startedOrStopped) notifications_.post(nowplaying::isPlayingDidChange);
    // The position moves on its own; only a signal says it jumped (Seeked).
    const bool others = std::any_of(names.begin(), names.end(), [](const QString& name) {
        return name != QLatin1String("Position") && name != QLatin1String("PlaybackStatus");
    });
    if (others || statusShows) notifications_.post(nowplaying::infoDidChange);
}

void MprisNowPlaying::seeked(const QString& owner, qint64 position) {
    auto found = players_.find(owner);
    if (found == players_.end()) return;
    Player& player = found->second;
    player.signalled = SignalledPosition{position, queue_.clock().monotonic(), rateOf(player), player.playing()};
    if (owner == chosen_) notifications_.post(nowplaying::infoDidChange);
}

void MprisNowPlaying::settled(const QString& owner) {
    auto found = players_.find(owner);
    if (found == players_.end()) return;
    // Still stopped: it was a stop after all.
    found->second.since = ++sequence_;
    choose();
    if (owner == chosen_) notifications_.post(nowplaying::isPlayingDidChange);
}

double MprisNowPlaying::rateOf(const Player& player) const {
    const double rate = player.properties->get<double>(QStringLiteral("Rate")).value_or(1.0);
    return std::isfinite(rate) && rate > 0 ? rate : 1.0;
}

std::optional<qint64> MprisNowPlaying::positionOf(const Player& player) const {
    if (!player.signalled) return integerOf(player.properties->value(QStringLiteral("Position")));
    const SignalledPosition& s = *player.signalled;
    if (!s.playing) return s.microseconds;
    const double position = double(s.microseconds) + (queue_.clock().monotonic() - s.at) * s.rate * 1e6;
    if (!std::isfinite(position) || position >= 9223372036854775808.0) return s.microseconds;
    return static_cast<qint64>(std::llround(position));
}

void MprisNowPlaying::setPreferredPlayer(PreferredPlayer kind) {
    if (kind == preferred_) return;
    preferred_ = kind;
    choose();
}

void MprisNowPlaying::choose() {
    std::vector<PlayerStanding> standings;
    for (const auto& [owner, player] : players_) standings.push_back({player.names.value(0), player.playing(), player.since});
    const QString best = choosePlayer(standings, preferred_);
    QString owner;
    for (const auto& [unique, player] : players_)
        if (!best.isEmpty() && player.names.value(0) == best) owner = unique;
    if (owner == chosen_) return;
    chosen_ = owner;
    artwork_->forgetFiles();
    notifications_.post(nowplaying::applicationDidChange);
}

MprisNowPlaying::Player* MprisNowPlaying::chosenPlayer() {
    const auto found = players_.find(chosen_);
    return found == players_.end() ? nullptr : &found->second;
}

NowPlaying::Answer MprisNowPlaying::answerFor(const Player& player) const {
    Answer answer = answerFromProperties(player.properties->values(), artwork_.get());
    // A read answered after a Seeked may still give the old position.
    if (player.signalled)
        if (const std::optional<qint64> position = positionOf(player))
            answer.insert(nowplaying::elapsedTimeKey, static_cast<double>(*position) / 1e6);
    // A stop that may be a track change still plays.
    if (player.settling.isPending()) answer.insert(nowplaying::playbackRateKey, rateOf(player));
    if (const auto entry = player.application->get<QString>(QStringLiteral("DesktopEntry")); entry && !entry->isEmpty())
        answer.insert(nowplaying::desktopEntryKey, cappedOutsideText(*entry));
    if (const auto canRaise = player.application->get<bool>(QStringLiteral("CanRaise")))
        answer.insert(nowplaying::canRaiseKey, *canRaise);
    return answer;
}

void MprisNowPlaying::getNowPlayingInfo(std::function<void(const Answer&)> completion) {
    if (!completion) return;
    Player* player = chosenPlayer();
    if (!player) {
        queue_.post(lifetime_, [completion] { completion(nothingPlaying()); });
        return;
    }
    // One read answers everyone who asked while it was under way.
    player->waiting.push_back(std::move(completion));
    if (player->waiting.size() > 1) return;
    player->properties->refresh([this, owner = chosen_](bool ok) { answerWaiting(owner, ok); });
}

void MprisNowPlaying::answerWaiting(const QString& owner, bool ok) {
    auto found = players_.find(owner);
    if (found == players_.end()) return;
    const std::vector<Completion> waiting = std::move(found->second.waiting);
    found->second.waiting.clear();
    // A reply from a player that is no longer the chosen one says nothing:
    // publishing it would bring its track back after a switch.
    const Answer answer = ok && owner == chosen_ ? answerFor(found->second) : Answer{};
    for (const Completion& completion : waiting) completion(answer);
}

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

void MprisNowPlaying::raisePlayer() {
    Player* player = chosenPlayer();
    if (!player || player->application->get<bool>(QStringLiteral("CanRaise")) != true) return;
    dbus::onReply(player->root->Raise(), this, mprisLog(), [] {});
}

dbus::PropertyWatch* MprisNowPlaying::controllable(const QString& property) {
    Player* player = chosenPlayer();
    if (!player || !player->properties->has(property)) return nullptr;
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
    for (const auto& [status, name] : loopStatuses)
        if (mode == QLatin1String(name)) properties->set(QStringLiteral("LoopStatus"), QString::fromLatin1(status));
}

void MprisNowPlaying::setElapsedTime(double seconds) {
    Player* player = chosenPlayer();
    const std::optional<qint64> target = microsecondsOf(seconds);
    if (!player || !target) return;
    const QString trackId = trackIdOf(mapOf(player->properties->value(QStringLiteral("Metadata"))));
    if (!trackId.isEmpty() && trackId != noTrack) {
        dbus::onReply(player->player->SetPosition(QDBusObjectPath(trackId), *target), this, mprisLog(), [] {});
        // Where it went comes with its Seeked, or with the next read.
        player->signalled.reset();
        return;
    }
    // Without a track id only a relative seek is possible: ask where it stands.
    player->properties->refresh([this, owner = chosen_, target = *target](bool ok) {
        Player* now = chosenPlayer();
        if (!ok || !now || owner != chosen_) return;
        const auto position = positionOf(*now);
        qint64 offset = 0;
        if (!position || __builtin_sub_overflow(target, *position, &offset)) return;
        dbus::onReply(now->player->Seek(offset), this, mprisLog(), [] {});
        now->signalled.reset();
    });
}

} // namespace tw
