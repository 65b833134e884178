#pragma once

#include "media/media_controller.h"

#include <functional>
#include <memory>
#include <optional>

namespace tw {

class AppleScriptRunner;
class ArtworkDownloads;
class BrowserTabs;
class MainQueue;
class NowPlaying;

// Makes a fresh media source of a kind; the playback owner asks for one on
// every selection and keeps at most one.
class MediaSourceFactory {
public:
    virtual ~MediaSourceFactory() = default;
    virtual std::unique_ptr<MediaController> make(MediaControllerType type) = 0;
};

// A source whose player can only be reached by script while there is no
// script engine: it is never available and does nothing.
class ScriptlessSource final : public MediaController {
public:
    explicit ScriptlessSource(MediaControllerType type) : type_(type) {}
    MediaControllerType type() const override { return type_; }
    bool isAvailable() const override { return false; }
    void start() override {}
    void stop() override {}
    void refresh() override {}
    void togglePlayPause() override {}
    void nextTrack() override {}
    void previousTrack() override {}
    void seek(double) override {}
    void toggleShuffle() override {}
    void cycleRepeat() override {}

private:
    MediaControllerType type_;
};

// What the Music, Spotify and browser sources reach their players with.
struct ScriptSources {
    AppleScriptRunner& runner;
    BrowserTabs& apps;
    ArtworkDownloads& artwork;
    std::function<bool()> isScreenIdle;
};

// The sources of this system: the now-playing service for `nowPlaying`;
// Music, Spotify and the browsers are reached by script, and are available
// only while the script engine is (never on Linux).
class SystemMediaSourceFactory final : public MediaSourceFactory {
public:
    SystemMediaSourceFactory(NowPlaying& nowPlaying, MainQueue& queue) : nowPlaying_(nowPlaying), queue_(queue) {}
    // Without these, the scripted kinds are scriptless sources.
    void useScripts(ScriptSources scripts) { scripts_.emplace(std::move(scripts)); }
    std::unique_ptr<MediaController> make(MediaControllerType type) override;

private:
    NowPlaying& nowPlaying_;
    MainQueue& queue_;
    std::optional<ScriptSources> scripts_;
};

} // namespace tw
