#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QStringList>
#include <QVariantMap>

namespace tw::test {

// An MPRIS player of the test's own on its own bus connection. Besides the
// plain player it can act as some real players do: a Position that lags its
// Seeked signal, a brief Stopped between tracks, a second bus name, a cover
// rewritten in one fixed file.
class TestPlayer : public QDBusVirtualObject {
public:
    TestPlayer(const QString& busAddress, const QString& name);
    ~TestPlayer() override;

    bool isRegistered() const { return registered_; }
    // Sets a property and tells the bus about it, as a player does.
    void change(const QString& property, const QVariant& value);
    void quit();

    // Owns a second name, org.mpris.MediaPlayer2.<name>, on the same
    // connection (as "<player>.instance<pid>" beside "<player>"); or gives one up.
    bool alsoOwn(const QString& name);
    void release(const QString& name);

    // A seek made in the player: Seeked carries the new position at once,
    // while reads of Position still give the old one for `lagMs`.
    // A negative lag lasts until catchUp().
    void seekInPlayer(qlonglong microseconds, int lagMs = 0);
    void catchUp() { seekLag_ = QDeadlineTimer(); }
    // A new track with a brief stop: Stopped now, then after `gapMs` the
    // new metadata and Playing.
    void changeTrackWithStop(const QVariantMap& newMetadata, int gapMs);
    // A player that keeps the current cover in one fixed file: writes
    // `cover` there, with the given modification time when there is one
    // (a file system with a coarse clock may keep the one it had)...
    void writeCover(const QString& coverFile, const QByteArray& cover, const QDateTime& modified = {});
    // ...and then announces the track with that file as its artwork.
    void changeTrackWithCover(QVariantMap newMetadata, const QString& coverFile, const QByteArray& cover,
                              const QDateTime& modified = {});

    QString status = QStringLiteral("Stopped");
    QVariantMap metadata;
    qlonglong position = 0;
    double rate = 1.0;
    // Any further property, as the player reports it ("Shuffle", "LoopStatus", "CanControl", …).
    QVariantMap extra;
    // The properties of its org.mpris.MediaPlayer2 interface ("CanRaise", "DesktopEntry", …).
    QVariantMap application;
    // A player that takes a Set changes the property and says so.
    bool followsSets = true;
    // Calls made to the player, with their arguments; reads are only counted.
    QStringList calls;
    int reads = 0;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QVariantMap properties() const;

    QDBusConnection connection_;
    QString name_;
    QStringList names_;
    bool registered_ = false;
    qlonglong positionBeforeSeek_ = 0;
    QDeadlineTimer seekLag_;
};

} // namespace tw::test
