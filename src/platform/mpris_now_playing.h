#pragma once

#include "platform/artwork_fetch.h"
#include "platform/now_playing.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <functional>
#include <map>
#include <memory>

namespace tw {

namespace detail {
// Receives one player's signals, so the handler knows whose they are.
class MprisPlayerWatch : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QDBusMessage&)>;
    MprisPlayerWatch(Handler onPropertiesChanged, Handler onSeeked)
        : onPropertiesChanged_(std::move(onPropertiesChanged)), onSeeked_(std::move(onSeeked)) {}
public slots:
    void propertiesChanged(const QDBusMessage& message) { onPropertiesChanged_(message); }
    void seeked(const QDBusMessage& message) { onSeeked_(message); }

private:
    Handler onPropertiesChanged_;
    Handler onSeeked_;
};
} // namespace detail

// The now-playing service over MPRIS on the session bus. It follows every
// "org.mpris.MediaPlayer2.*" player and speaks for one of them: the player
// that most recently started playing, else the one that played last.
class MprisNowPlaying : public QObject, public NowPlaying {
    Q_OBJECT
public:
    explicit MprisNowPlaying(QDBusConnection bus, std::unique_ptr<ArtworkFetch> artwork = nullptr,
                             QObject* parent = nullptr);
    ~MprisNowPlaying() override;

    bool providesInfo() const override { return bus_.isConnected(); }
    bool needsFirstAnswer() const override { return false; }
    void getNowPlayingInfo(std::function<void(const Answer&)> completion) override;
    void registerForNotifications() override {}
    NotificationCenter& notifications() override { return notifications_; }
    void sendCommand(NowPlayingCommand command) override;
    void setElapsedTime(double seconds) override;

    // Bus name of the player spoken for; empty when there is none.
    QString currentPlayer() const { return chosen_; }

    // The answer for one GetAll of the player interface.
    static Answer answerFromProperties(const QVariantMap& properties, ArtworkFetch* artwork);

private slots:
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    struct Player {
        QString status;
        QString trackId;
        quint64 playStamp = 0; // when it last started playing
        quint64 seenStamp = 0; // when it appeared
        std::unique_ptr<detail::MprisPlayerWatch> watch;
    };

    void addPlayer(const QString& service);
    void removePlayer(const QString& service);
    void readPlayer(const QString& service);
    void takeProperties(const QString& service, const QVariantMap& properties);
    void propertiesChanged(const QString& service, const QDBusMessage& message);
    void choose();
    void callPlayer(const QString& method, const QVariantList& arguments = {});

    QDBusConnection bus_;
    std::unique_ptr<ArtworkFetch> artwork_;
    NotificationCenter notifications_;
    std::map<QString, Player> players_;
    QString chosen_;
    quint64 sequence_ = 0;
};

} // namespace tw
