#include "test_player.h"

#include <QDBusMessage>

namespace tw::test {

TestPlayer::TestPlayer(const QString& busAddress, const QString& name)
    : connection_(QDBusConnection::connectToBus(busAddress, QStringLiteral("player-") + name)), name_(name) {
    new TestPlayerAdaptor(this);
    registered_ = connection_.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this) &&
                  connection_.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name);
}

TestPlayer::~TestPlayer() { quit(); }

void TestPlayer::quit() {
    if (!connection_.isConnected()) return;
    connection_.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.") + name_);
    connection_.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
    QDBusConnection::disconnectFromBus(QStringLiteral("player-") + name_);
    connection_ = QDBusConnection(QString());
}

void TestPlayer::change(const QString& property, const QVariant& value) {
    if (property == QLatin1String("PlaybackStatus")) status = value.toString();
    if (property == QLatin1String("Metadata")) metadata = value.toMap();
    if (property == QLatin1String("Position")) position = value.toLongLong();
    auto signal = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                             QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << QVariantMap{{property, value}} << QStringList();
    connection_.send(signal);
}

} // namespace tw::test
