#include "platform/mpris_now_playing.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <cmath>
#include <optional>

namespace tw {

namespace {
const QString playerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
const QString playing = QStringLiteral("Playing");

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

// Players disagree on the integer type of lengths and positions.
std::optional<qint64> integerOf(const QVariant& value) {
    const QVariant v = plain(value);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return std::nullopt;
        return static_cast<qint64>(d);
    }
    default:
        return std::nullopt;
    }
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
    connect(artwork_.get(), &ArtworkFetch::fetched, this, [this] {
        if (!chosen_.isEmpty()) notifications_.post(nowplaying::infoDidChange);
    });
    if (!bus_.isConnected()) return;
    bus_.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                 SLOT(nameOwnerChanged(QString, QString, QString)));
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("ListNames"))),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) return;
        for (const QString& name : reply.value())
            if (name.startsWith(playerPrefix)) addPlayer(name);
    });
}

MprisNowPlaying::~MprisNowPlaying() = default;

void MprisNowPlaying::nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    if (!name.startsWith(playerPrefix)) return;
    if (!oldOwner.isEmpty()) removePlayer(name);
    if (!newOwner.isEmpty()) addPlayer(name);
}

void MprisNowPlaying::addPlayer(const QString& service) {
    if (players_.count(service)) return;
    Player& player = players_[service];
    player.seenStamp = ++sequence_;
    player.watch = std::make_unique<detail::MprisPlayerWatch>(
        [this, service](const QDBusMessage& m) { propertiesChanged(service, m); },
        [this, service](const QDBusMessage&) {
            if (service == chosen_) notifications_.post(nowplaying::infoDidChange);
        });
    bus_.connect(service, objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"), player.watch.get(),
                 SLOT(propertiesChanged(QDBusMessage)));
    bus_.connect(service, objectPath, playerInterface, QStringLiteral("Seeked"), player.watch.get(),
                 SLOT(seeked(QDBusMessage)));
    choose();
    readPlayer(service);
}

void MprisNowPlaying::removePlayer(const QString& service) {
    if (players_.erase(service) == 0) return;
    choose();
}

void MprisNowPlaying::readPlayer(const QString& service) {
    auto message = QDBusMessage::createMethodCall(service, objectPath, propertiesInterface, QStringLiteral("GetAll"));
    message << playerInterface;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, service](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *call;
        if (!reply.isError()) takeProperties(service, reply.value());
    });
}

void MprisNowPlaying::takeProperties(const QString& service, const QVariantMap& properties) {
    auto found = players_.find(service);
    if (found == players_.end()) return;
    Player& player = found->second;
    if (properties.contains(QStringLiteral("Metadata")))
        player.trackId = trackIdOf(mapOf(properties.value(QStringLiteral("Metadata"))));
    if (properties.contains(QStringLiteral("PlaybackStatus"))) {
        const QString status = plain(properties.value(QStringLiteral("PlaybackStatus"))).toString();
        const bool started = status == playing && player.status != playing;
        player.status = status;
        if (started) {
            player.playStamp = ++sequence_;
            choose();
        }
    }
}

void MprisNowPlaying::propertiesChanged(const QString& service, const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || args.at(0).toString() != playerInterface) return;
    const QVariantMap changed = mapOf(args.at(1));
    const QString before = players_.count(service) ? players_[service].status : QString();
    takeProperties(service, changed);
    const QStringList invalidated = args.size() > 2 ? args.at(2).toStringList() : QStringList();
    if (invalidated.contains(QStringLiteral("PlaybackStatus")) || invalidated.contains(QStringLiteral("Metadata")))
        readPlayer(service);
    if (service != chosen_) return;
    if (players_.count(service) && players_[service].status != before)
        notifications_.post(nowplaying::isPlayingDidChange);
    notifications_.post(nowplaying::infoDidChange);
}

void MprisNowPlaying::choose() {
    QString best;
    const Player* bestPlayer = nullptr;
    auto rank = [](const Player& p) { return std::tuple(p.status == playing, p.playStamp, p.seenStamp); };
    for (const auto& [service, player] : players_) {
        if (!bestPlayer || rank(player) > rank(*bestPlayer)) {
            best = service;
            bestPlayer = &player;
        }
    }
    if (best == chosen_) return;
    chosen_ = best;
    notifications_.post(nowplaying::applicationDidChange);
}

NowPlaying::Answer MprisNowPlaying::answerFromProperties(const QVariantMap& properties, ArtworkFetch* artwork) {
    Answer answer;
    const QVariantMap metadata = mapOf(properties.value(QStringLiteral("Metadata")));
    if (metadata.contains(QStringLiteral("xesam:title")))
        answer.insert(nowplaying::titleKey, plain(metadata.value(QStringLiteral("xesam:title"))).toString());
    if (metadata.contains(QStringLiteral("xesam:artist")))
        answer.insert(nowplaying::artistKey, artistOf(metadata.value(QStringLiteral("xesam:artist"))));
    if (metadata.contains(QStringLiteral("xesam:album")))
        answer.insert(nowplaying::albumKey, plain(metadata.value(QStringLiteral("xesam:album"))).toString());
    if (auto length = integerOf(metadata.value(QStringLiteral("mpris:length"))))
        answer.insert(nowplaying::durationKey, static_cast<double>(*length) / 1e6);
    if (auto position = integerOf(properties.value(QStringLiteral("Position"))))
        answer.insert(nowplaying::elapsedTimeKey, static_cast<double>(*position) / 1e6);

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

void MprisNowPlaying::getNowPlayingInfo(std::function<void(const Answer&)> completion) {
    if (!completion) return;
    if (chosen_.isEmpty()) {
        QMetaObject::invokeMethod(this, [completion] { completion(nothingPlaying()); }, Qt::QueuedConnection);
        return;
    }
    const QString service = chosen_;
    auto message = QDBusMessage::createMethodCall(service, objectPath, propertiesInterface, QStringLiteral("GetAll"));
    message << playerInterface;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, service, completion](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *call;
                if (reply.isError()) {
                    completion({});
                    return;
                }
                takeProperties(service, reply.value());
                completion(answerFromProperties(reply.value(), artwork_.get()));
            });
}

void MprisNowPlaying::callPlayer(const QString& method, const QVariantList& arguments) {
    if (chosen_.isEmpty()) return;
    auto message = QDBusMessage::createMethodCall(chosen_, objectPath, playerInterface, method);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    bus_.send(message);
}

void MprisNowPlaying::sendCommand(NowPlayingCommand command) {
    switch (command) {
    case NowPlayingCommand::togglePlayPause: callPlayer(QStringLiteral("PlayPause")); break;
    case NowPlayingCommand::nextTrack: callPlayer(QStringLiteral("Next")); break;
    case NowPlayingCommand::previousTrack: callPlayer(QStringLiteral("Previous")); break;
    }
}

void MprisNowPlaying::setElapsedTime(double seconds) {
    if (chosen_.isEmpty() || !std::isfinite(seconds)) return;
    const qint64 target = std::llround(seconds * 1e6);
    const QString trackId = players_[chosen_].trackId;
    if (!trackId.isEmpty() && trackId != noTrack) {
        callPlayer(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(trackId)), target});
        return;
    }
    // Without a track id only a relative seek is possible: ask where it stands.
    const QString service = chosen_;
    auto message = QDBusMessage::createMethodCall(service, objectPath, propertiesInterface, QStringLiteral("Get"));
    message << playerInterface << QStringLiteral("Position");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, service, target](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError() || service != chosen_) return;
        const auto position = integerOf(reply.value().variant());
        if (position) callPlayer(QStringLiteral("Seek"), {static_cast<qlonglong>(target - *position)});
    });
}

} // namespace tw
