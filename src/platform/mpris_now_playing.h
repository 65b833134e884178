#pragma once

#include "platform/artwork_fetch.h"
#include "platform/now_playing.h"

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class OrgFreedesktopDBusInterface;
class OrgMprisMediaPlayer2PlayerInterface;

namespace tw {

namespace dbus {
class PropertyWatch;
}

// The now-playing service over MPRIS on the session bus. It follows every
// "org.mpris.MediaPlayer2.*" player through PropertiesChanged and Seeked and
// speaks for one of them, as choosePlayer ranks them. A player is read again
// only when a caller asks (getNowPlayingInfo, a relative seek).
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
    void setShuffle(bool on) override;
    void setRepeatMode(const QString& mode) override;
    void setPreferredPlayer(PreferredPlayer kind) override;

    // Bus name of the player spoken for; empty when there is none.
    QString currentPlayer() const { return chosen_; }

    // The answer for the checked properties of a player.
    static Answer answerFromProperties(const QVariantMap& properties, ArtworkFetch* artwork);

private:
    using Completion = std::function<void(const Answer&)>;
    struct Player {
        QString status;
        quint64 since = 0; // when it appeared, or last started or stopped playing
        std::unique_ptr<dbus::PropertyWatch> properties;
        std::unique_ptr<OrgMprisMediaPlayer2PlayerInterface> player;
        std::vector<Completion> waiting; // askers of the read under way
    };

    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void addPlayer(const QString& service, const QString& owner);
    void removePlayer(const QString& service);
    void playerChanged(const QString& service, const QStringList& names);
    void answerWaiting(const QString& service, bool ok);
    void choose();
    Player* chosenPlayer();
    // The chosen player, when it has `property` and says it may be controlled.
    dbus::PropertyWatch* controllable(const QString& property);

    QDBusConnection bus_;
    std::unique_ptr<ArtworkFetch> artwork_;
    NotificationCenter notifications_;
    OrgFreedesktopDBusInterface* daemon_ = nullptr;
    std::map<QString, Player> players_;
    QString chosen_;
    PreferredPlayer preferred_ = PreferredPlayer::any;
    quint64 sequence_ = 0;
};

} // namespace tw
