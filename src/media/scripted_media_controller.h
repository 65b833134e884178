#pragma once

#include "media/media_controller.h"
#include "platform/main_queue.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppleScriptRunner;
class ArtworkDownloads;
class BrowserTabs;

// What differs between the scriptable players.
struct ScriptDialect {
    QString bundleIdentifier;
    QString applicationName;
    QString notificationName;
    bool durationInMilliseconds = false;
    QString stateScript;
    QString artworkScript;
    std::function<QString(bool on)> shuffleCommand;
    std::function<QString(RepeatMode mode)> repeatCommand;
    // The repeat modes the player knows, in the order a press steps through.
    std::vector<RepeatMode> repeatCycle;
};

// The media source that reads and drives the Music or Spotify application
// by script: a poll every second, cover art fetched separately, commands as
// one-line scripts.
class ScriptedMediaController final : public MediaController {
public:
    struct Services {
        AppleScriptRunner& runner;
        BrowserTabs& apps; // which scriptable applications run
        MainQueue& queue;
        ArtworkDownloads& artwork;
    };

    static constexpr Seconds pollInterval = 1.0;
    // Music answers with a few bytes when a track has no cover.
    static constexpr qsizetype smallestArtwork = 128;

    // None for the kinds that are not scriptable players.
    static std::optional<ScriptDialect> dialect(MediaControllerType type);
    static std::unique_ptr<ScriptedMediaController> make(MediaControllerType type, Services services);

    ScriptedMediaController(ScriptDialect dialect, MediaControllerType type, Services services);
    ~ScriptedMediaController() override;

    MediaControllerType type() const override { return type_; }
    bool isAvailable() const override;
    void start() override;
    void stop() override;
    void refresh() override;
    void togglePlayPause() override { tell(QStringLiteral("playpause")); }
    void nextTrack() override { tell(QStringLiteral("next track")); }
    void previousTrack() override { tell(QStringLiteral("previous track")); }
    void seek(double seconds) override;
    void toggleShuffle() override;
    void cycleRepeat() override;

    // The mode after `mode` in this player's cycle.
    RepeatMode nextRepeatMode(RepeatMode mode) const;
    const TrackInfo& current() const { return current_; }
    const ScriptDialect& scriptDialect() const { return dialect_; }
    bool isPolling() const { return timer_.isPending(); }

    // Installed players, Apple Music before Spotify; none without a script engine.
    static bool isInstalled(MediaControllerType type, const BrowserTabs& apps, bool engineAvailable);
    // A reading from a state reply; none for a reply that is too short.
    static std::optional<TrackInfo> parseState(const QString& rawState, const ScriptDialect& dialect, double now);

private:
    bool playerRuns() const;
    void tell(const QString& command);
    void apply(const QString& rawState);
    void fetchArtwork(const QString& key);
    void downloadArtwork(const QString& address, const QString& key);
    void setArtwork(const QByteArray& bytes, const QString& key);
    double now() const;

    MediaControllerType type_;
    ScriptDialect dialect_;
    Services s_;
    TimerToken timer_;
    TrackInfo current_;
    QString lastArtworkKey_;
    bool isFetchingArtwork_ = false;
    Lifetime lifetime_;
};

} // namespace tw
