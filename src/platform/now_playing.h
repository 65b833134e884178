#pragma once

#include "platform/notification_center.h"

#include <QString>
#include <QVariantMap>
#include <functional>

namespace tw {

// Answer keys of the now-playing service. An answer is a QVariantMap: texts
// as QString, numbers as double, flags as bool, artwork as QByteArray.
namespace nowplaying {
inline const QString titleKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoTitle");
inline const QString artistKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoArtist");
inline const QString albumKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoAlbum");
inline const QString durationKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoDuration");
inline const QString elapsedTimeKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoElapsedTime");
inline const QString playbackRateKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoPlaybackRate");
inline const QString artworkDataKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoArtworkData");
// Only from players that have them: shuffle as a bool, repeat as "off", "all" or "one".
inline const QString shuffleKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoShuffleMode");
inline const QString repeatModeKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoRepeatMode");
// Only from services that know the playing application: its desktop-file id
// (without ".desktop") as a text, and whether it can be brought forward.
inline const QString desktopEntryKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoDesktopEntry");
inline const QString canRaiseKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoCanRaise");

// Posted on the service's own notification centre.
inline const QString infoDidChange = QStringLiteral("kMRMediaRemoteNowPlayingInfoDidChangeNotification");
inline const QString isPlayingDidChange =
    QStringLiteral("kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification");
inline const QString applicationDidChange =
    QStringLiteral("kMRMediaRemoteNowPlayingApplicationDidChangeNotification");
} // namespace nowplaying

enum class NowPlayingCommand { togglePlayPause = 2, nextTrack = 4, previousTrack = 5 };

// The kind of player the user chose where its own source cannot be reached.
enum class PreferredPlayer { any, spotify, browser };

// The system service that knows what any application is playing. One
// long-lived instance; each now-playing source made on top of it is short.
class NowPlaying {
public:
    using Answer = QVariantMap;

    virtual ~NowPlaying() = default;

    // False when the service cannot be reached at all; the source then stays inert.
    virtual bool providesInfo() const = 0;
    // True where a freshly made source may only be trusted after one answer.
    virtual bool needsFirstAnswer() const = 0;

    // Asks for the current answer; `completion` runs later on the main
    // thread, with an empty map when the service has nothing to say.
    virtual void getNowPlayingInfo(std::function<void(const Answer&)> completion) = 0;
    // Tells the service that someone listens; it posts the notifications above.
    virtual void registerForNotifications() = 0;
    virtual NotificationCenter& notifications() = 0;

    virtual void sendCommand(NowPlayingCommand command) = 0;
    virtual void setElapsedTime(double seconds) = 0;
    // Reach a player that has shuffle and repeat and lets them be set;
    // otherwise they do nothing. `mode` is "off", "all" or "one".
    virtual void setShuffle(bool) {}
    virtual void setRepeatMode(const QString&) {}
    // Brings the playing application forward where the answer said it can.
    virtual void raisePlayer() {}

    // A service that speaks for one of several players lets one of this kind
    // lead among those that play alike; one that plays still outranks a
    // paused one of this kind.
    virtual void setPreferredPlayer(PreferredPlayer) {}
};

} // namespace tw
