/*
 * Answers for an MPRIS player on a bus connection of its own. Incoming calls reach
 * handleMessage(), which builds replies to property reads from the public fields at that moment
 * and notes commands in `calls` without acting on them. change() goes the other way: it stores a
 * value and then signals it, and the track-changing helpers and an accepted Set all go through it.
 * A test that assigns a field directly changes what later reads return but sends no signal.
 */
#include "test_player.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <QUrl>

namespace tw::test {

namespace {
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString namePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString applicationInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

// Qt keeps connections by name for the whole process, so the name is built from the player's own
// and quit() must build the same one to close it.
TestPlayer::TestPlayer(const QString& busAddress, const QString& name)
    : connection_(QDBusConnection::connectToBus(busAddress, QStringLiteral("player-") + name)), name_(name) {
    // The object goes up before the bus name, so a client that reads as soon as the name appears
    // finds something to answer it. If the object fails, the name is not requested at all.
    registered_ = connection_.registerVirtualObject(objectPath, this) && alsoOwn(name);
}

TestPlayer::~TestPlayer() { quit(); }

void TestPlayer::quit() {
    // A test may call quit() itself and the destructor calls it again. After the first call
    // connection_ is an unconnected placeholder, so the second ends here.
    if (!connection_.isConnected()) return;
    for (const QString& name : std::as_const(names_)) connection_.unregisterService(namePrefix + name);
    names_.clear();
    connection_.unregisterObject(objectPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("player-") + name_);
    // Qt closes a connection only when the last QDBusConnection referring to it is gone, so the
    // member has to let go too.
    connection_ = QDBusConnection(QString());
}

// A name is remembered only once the bus has granted it, so quit() and release() give up names
// this player really holds.
bool TestPlayer::alsoOwn(const QString& name) {
    if (!connection_.registerService(namePrefix + name)) return false;
    names_ << name;
    return true;
}

void TestPlayer::release(const QString& name) {
    // removeAll() returns how many entries it removed, so a name that was not held gives 0 and
    // nothing is sent to the bus.
    if (names_.removeAll(name)) connection_.unregisterService(namePrefix + name);
}

QVariantMap TestPlayer::properties() const {
    QVariantMap all = extra;
    // Inserting over a copy of `extra` replaces equal keys, so these four fields win over entries
    // of the same name there. A default QDeadlineTimer has already expired, so without a seek
    // Position is simply `position`.
    all.insert({{QStringLiteral("PlaybackStatus"), status},
                {QStringLiteral("Metadata"), metadata},
                {QStringLiteral("Position"), seekLag_.hasExpired() ? position : positionBeforeSeek_},
                {QStringLiteral("Rate"), rate}});
    return all;
}

void TestPlayer::change(const QString& property, const QVariant& value) {
    // The field is stored before the signal goes out, so a client that reads in response gets the
    // new value. Names other than these four land in `extra`.
    if (property == QLatin1String("PlaybackStatus")) status = value.toString();
    else if (property == QLatin1String("Metadata")) metadata = value.toMap();
    else if (property == QLatin1String("Position")) position = value.toLongLong();
    else if (property == QLatin1String("Rate")) rate = value.toDouble();
    else extra.insert(property, value);
    auto signal = QDBusMessage::createSignal(objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"));
    // The arguments of PropertiesChanged are the interface, the changed values and the names of
    // invalidated properties, which are none here.
    signal << playerInterface << QVariantMap{{property, value}} << QStringList();
    connection_.send(signal);
}

void TestPlayer::seekInPlayer(qlonglong microseconds, int lagMs) {
    // With position at 10'000'000, seekInPlayer(60'000'000, 300) signals 60'000'000 while reads
    // return 10'000'000 for 300 ms. A second seek during the lag makes the first target the old
    // position.
    positionBeforeSeek_ = position;
    position = microseconds;
    seekLag_ = lagMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(lagMs);
    auto signal = QDBusMessage::createSignal(objectPath, playerInterface, QStringLiteral("Seeked"));
    signal << microseconds;
    connection_.send(signal);
}

void TestPlayer::changeTrackWithStop(const QVariantMap& newMetadata, int gapMs) {
    change(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped"));
    // Passing `this` as context cancels the callback if the player is destroyed during the gap.
    // Metadata is changed before the status, so whoever reacts to Playing already reads the new
    // track.
    QTimer::singleShot(gapMs, this, [this, newMetadata] {
        change(QStringLiteral("Metadata"), newMetadata);
        change(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing"));
    });
}

void TestPlayer::writeCover(const QString& coverFile, const QByteArray& cover, const QDateTime& modified) {
    QFile file(coverFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(cover);
    file.flush(); // a later write would set the time again
    if (modified.isValid()) file.setFileTime(modified, QFileDevice::FileModificationTime);
}

void TestPlayer::changeTrackWithCover(QVariantMap newMetadata, const QString& coverFile, const QByteArray& cover,
                                      const QDateTime& modified) {
    // The cover is written before the signal, so a client that opens the address at once finds the
    // new bytes. The metadata is taken by value, so the inserted address stays out of the caller's
    // map.
    writeCover(coverFile, cover, modified);
    newMetadata.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(coverFile).toString());
    change(QStringLiteral("Metadata"), newMetadata);
}

QString TestPlayer::introspect(const QString&) const { return {}; }

// Returning true tells Qt that the message has been dealt with, reply included; false leaves it
// unhandled.
bool TestPlayer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    if (message.interface() == propertiesInterface) {
        const QString interface = args.value(0).toString();
        if (interface != playerInterface && interface != applicationInterface) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                                     interface));
            return true;
        }
        const QVariantMap values = interface == playerInterface ? properties() : application;
        if (member == QLatin1String("GetAll")) {
            // Only GetAll on the player interface counts as a read; Get and the application
            // interface leave `reads` alone.
            if (interface == playerInterface) ++reads;
            connection.send(message.createReply(QVariant::fromValue(values)));
        } else if (member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(values.value(args.value(1).toString())))));
        } else if (member == QLatin1String("Set") && interface == playerInterface) {
            const QString name = args.value(1).toString();
            const QVariant value = args.value(2).value<QDBusVariant>().variant();
            calls << QStringLiteral("Set %1 %2").arg(name, value.toString());
            // The reply goes out before the change signal. With followsSets off the caller still
            // gets a success reply, but the property keeps its value.
            connection.send(message.createReply());
            if (followsSets) change(name, value);
        } else {
            return false;
        }
        return true;
    }
    // Commands are matched by member name alone, whatever interface they name. An entry holds the
    // arguments in microseconds, such as "Seek 2500000" or "SetPosition /track/7 42500000".
    if (member == QLatin1String("Seek")) {
        calls << QStringLiteral("Seek %1").arg(args.value(0).toLongLong());
    } else if (member == QLatin1String("SetPosition")) {
        calls << QStringLiteral("SetPosition %1 %2")
                     .arg(args.value(0).value<QDBusObjectPath>().path())
                     .arg(args.value(1).toLongLong());
    } else if (QStringList{"PlayPause", "Next", "Previous", "Raise"}.contains(member)) {
        calls << member;
    } else {
        return false;
    }
    // Accepted commands get an empty reply while status and position stay as they are; a test that
    // wants the player to obey calls change() itself.
    connection.send(message.createReply());
    return true;
}

} // namespace tw::test
