#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace tw::test {

// An MPRIS player of the test's own on its own bus connection.
class TestPlayer : public QObject {
    Q_OBJECT
public:
    TestPlayer(const QString& busAddress, const QString& name);
    ~TestPlayer() override;

    bool isRegistered() const { return registered_; }
    // Sets a property and tells the bus about it, as a player does.
    void change(const QString& property, const QVariant& value);
    void quit();

    QString status = QStringLiteral("Stopped");
    QVariantMap metadata;
    qlonglong position = 0;
    double rate = 1.0;
    QStringList calls;

private:
    QDBusConnection connection_;
    QString name_;
    bool registered_ = false;
};

class TestPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Rate READ rate)
public:
    explicit TestPlayerAdaptor(TestPlayer* player) : QDBusAbstractAdaptor(player), player_(player) {}
    QString playbackStatus() const { return player_->status; }
    QVariantMap metadata() const { return player_->metadata; }
    qlonglong position() const { return player_->position; }
    double rate() const { return player_->rate; }

public slots:
    void PlayPause() { player_->calls << QStringLiteral("PlayPause"); }
    void Next() { player_->calls << QStringLiteral("Next"); }
    void Previous() { player_->calls << QStringLiteral("Previous"); }
    void Seek(qlonglong offset) { player_->calls << QStringLiteral("Seek %1").arg(offset); }
    void SetPosition(const QDBusObjectPath& track, qlonglong at) {
        player_->calls << QStringLiteral("SetPosition %1 %2").arg(track.path()).arg(at);
    }

signals:
    void Seeked(qlonglong position);

private:
    TestPlayer* player_;
};

} // namespace tw::test
