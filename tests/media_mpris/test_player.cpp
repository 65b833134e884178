/*
 * Puts a scripted MPRIS player on a message bus, so that a test can set what the player reports
 * and see what was asked of it. Construction opens a private named connection and claims the
 * object path and service name. From then on D-Bus calls arrive in handleMessage, which answers
 * reads from the public fields and logs control calls. A Set runs on into change, the one place
 * that both updates a field and announces it.
 */
#include "test_player.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace tw::test {

namespace {
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

TestPlayer::TestPlayer(const QString& busAddress, const QString& name)
    : connection_(QDBusConnection::connectToBus(busAddress, QStringLiteral("player-") + name)), name_(name) {
    // The object goes up before the service name, so a client that sees the name appear can
    // already call it. If the path fails, && skips the name.
    registered_ = connection_.registerVirtualObject(objectPath, this) &&
                  connection_.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name);
}

TestPlayer::~TestPlayer() { quit(); }

void TestPlayer::quit() {
    // quit() may run twice, by hand and from the destructor; the second call stops here.
    if (!connection_.isConnected()) return;
    connection_.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.") + name_);
    connection_.unregisterObject(objectPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("player-") + name_);
    // Qt keeps a bus connection open while a QDBusConnection still refers to it, so the member has
    // to let go too.
    connection_ = QDBusConnection(QString());
}

QVariantMap TestPlayer::properties() const {
    QVariantMap all = extra;
    // Inserted last, so the named fields win over the same keys in extra.
    all.insert({{QStringLiteral("PlaybackStatus"), status},
                {QStringLiteral("Metadata"), metadata},
                {QStringLiteral("Position"), position},
                {QStringLiteral("Rate"), rate}});
    return all;
}

void TestPlayer::change(const QString& property, const QVariant& value) {
    if (property == QLatin1String("PlaybackStatus")) status = value.toString();
    else if (property == QLatin1String("Metadata")) metadata = value.toMap();
    else if (property == QLatin1String("Position")) position = value.toLongLong();
    else if (property == QLatin1String("Rate")) rate = value.toDouble();
    else extra.insert(property, value);
    // The signal carries the value as given, even where the field above had to convert it. The
    // empty list says that no property was invalidated without its new value.
    auto signal = QDBusMessage::createSignal(objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"));
    signal << playerInterface << QVariantMap{{property, value}} << QStringList();
    connection_.send(signal);
}

QString TestPlayer::introspect(const QString&) const { return {}; }

// Returns true once a reply or error has been sent; false leaves the call to Qt.
bool TestPlayer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    if (message.interface() == propertiesInterface) {
        if (args.value(0).toString() != playerInterface) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                                     args.value(0).toString()));
        } else if (member == QLatin1String("GetAll")) {
            // Only GetAll counts as a read; Get does not.
            ++reads;
            connection.send(message.createReply(QVariant::fromValue(properties())));
        } else if (member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties().value(args.value(1).toString())))));
        } else if (member == QLatin1String("Set")) {
            const QString name = args.value(1).toString();
            const QVariant value = args.value(2).value<QDBusVariant>().variant();
            // Logged even when followsSets is false; setting Shuffle to true gives "Set Shuffle
            // true".
            calls << QStringLiteral("Set %1 %2").arg(name, value.toString());
            connection.send(message.createReply());
            // Runs after the reply, so the caller has its answer before the change signal is sent.
            if (followsSets) change(name, value);
        } else {
            return false;
        }
        return true;
    }
    // Control calls are matched by member name alone and leave the fields as they are: a Seek does
    // not move position unless the test calls change.
    if (member == QLatin1String("Seek")) {
        calls << QStringLiteral("Seek %1").arg(args.value(0).toLongLong());
    } else if (member == QLatin1String("SetPosition")) {
        calls << QStringLiteral("SetPosition %1 %2")
                     .arg(args.value(0).value<QDBusObjectPath>().path())
                     .arg(args.value(1).toLongLong());
    } else if (QStringList{"PlayPause", "Next", "Previous"}.contains(member)) {
        calls << member;
    } else {
        return false;
    }
    connection.send(message.createReply());
    return true;
}

} // namespace tw::test
