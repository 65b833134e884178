#pragma once

#include "platform/artwork_fetch.h"
#include "platform/main_queue.h"
#include "platform/now_playing.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class OrgFreedesktopDBusInterface;
class OrgMprisMediaPlayer2Interface;
class OrgMprisMediaPlayer2PlayerInterface;

namespace tw {

namespace dbus {
class PropertyWatch;
}

// The now-playing service over MPRIS on the session bus. It follows every
// "org.mpris.MediaPlayer2.*" player through PropertiesChanged and Seeked and
// speaks for one of them, as choosePlayer ranks them; the names one
// connection owns are one player. A player is read again only when a caller
// asks (getNowPlayingInfo, a relative seek).
class MprisNowPlaying : public QObject, public NowPlaying {
    Q_OBJECT
public:
    // Players stop for a moment between tracks: a Stopped that turns into
    // Playing within this time is a track change, not a change of who plays.
    static constexpr Seconds settleTime = 0.5;

    // Finds the players on the queue's next turn.
    MprisNowPlaying(QDBusConnection bus, MainQueue& queue, std::unique_ptr<ArtworkFetch> artwork = nullptr,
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
    void raisePlayer() override;

    // The bus name of the player spoken for (the first of its names); empty
    // when there is none.
    QString currentPlayer() const;

private:
    using Completion = std::function<void(const Answer&)>;
    // Where a Seeked signal put the player, and how it moves on from there.
    struct SignalledPosition {
        qint64 microseconds = 0;
        Seconds at = 0; // main queue's monotonic clock
        double rate = 1.0;
        bool playing = false;
    };
    struct Player {
        QStringList names; // its well-known names, in the order it took them
        QString status;    // as it reports it
        // Running while a stop may still turn out to be a track change.
        TimerToken settling;
        quint64 since = 0; // when it appeared, or last started or stopped playing
        QString track;     // what tells its tracks apart
        // Set by Seeked, and kept until the track or the status changes: a
        // read answered after it may still give the old position.
        std::optional<SignalledPosition> signalled;
        std::unique_ptr<dbus::PropertyWatch> properties;  // org.mpris.MediaPlayer2.Player
        std::unique_ptr<dbus::PropertyWatch> application; // org.mpris.MediaPlayer2
        std::unique_ptr<OrgMprisMediaPlayer2PlayerInterface> player;
        std::unique_ptr<OrgMprisMediaPlayer2Interface> root;
        std::vector<Completion> waiting; // askers of the read under way

        // Playing, or stopped for less than the settle time after playing.
        bool playing() const;
    };

    // Lists the players and follows their comings and goings.
    void follow();
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void addName(const QString& name, const QString& owner);
    void removeName(const QString& name, const QString& owner);
    void playerChanged(const QString& owner, const QStringList& names);
    void seeked(const QString& owner, qint64 position);
    void settled(const QString& owner);
    void answerWaiting(const QString& owner, bool ok);
    Answer answerFor(const Player& player) const;
    void choose();
    Player* chosenPlayer();
    double rateOf(const Player& player) const;
    std::optional<qint64> positionOf(const Player& player) const;
    // The chosen player, when it has `property` and says it may be controlled.
    dbus::PropertyWatch* controllable(const QString& property);

    QDBusConnection bus_;
    MainQueue& queue_;
    std::unique_ptr<ArtworkFetch> artwork_;
    NotificationCenter notifications_;
    OrgFreedesktopDBusInterface* daemon_ = nullptr;
    std::map<QString, Player> players_; // by the unique name of their connection
    QString chosen_;                     // a unique name
    PreferredPlayer preferred_ = PreferredPlayer::any;
    quint64 sequence_ = 0;
    Lifetime lifetime_;
};

} // namespace tw
