/*
 * Sets up a MusicManager whose surroundings are all under the test's control: the settings store,
 * main queue, notches, media sources and applications. The manager asks FakeSourceFactory for
 * sources, and these log the calls they get to the factory's log. Tests push player readings in
 * through FakeSource::send() and application changes through FakeApps::launchOrQuit(), then look
 * at the log, the notches and the store.
 */
#pragma once

#include "core/settings.h"
#include "media/music_manager.h"
#include "platform/apps.h"
#include "platform/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace tw::test {

// Writes what the owner asked of it to a shared log, e.g. "start Spotify".
class FakeSource final : public MediaController {
public:
    // `log` is kept by reference, so it must outlive the source.
    FakeSource(MediaControllerType type, bool available, std::vector<std::string>& log)
        : type_(type), available_(available), log_(log) {}
    MediaControllerType type() const override { return type_; }
    bool isAvailable() const override { return available_; }
    void start() override { note("start"); }
    void stop() override { note("stop"); }
    void refresh() override { note("refresh"); }
    void togglePlayPause() override { note("togglePlayPause"); }
    void nextTrack() override { note("nextTrack"); }
    void previousTrack() override { note("previousTrack"); }
    // The position is dropped: the log tells that a seek was asked for, not where to.
    void seek(double) override { note("seek"); }
    void toggleShuffle() override { note("toggleShuffle"); }
    void cycleRepeat() override { note("cycleRepeat"); }
    void raisePlayer() override { note("raisePlayer"); }
    void send(const TrackInfo& reading) { publish(reading); }

private:
    void note(const char* what) { log_.push_back(std::string(what) + " " + rawValue(type_).toStdString()); }
    MediaControllerType type_;
    bool available_;
    std::vector<std::string>& log_;
};

class FakeSourceFactory final : public MediaSourceFactory {
public:
    std::unique_ptr<MediaController> make(MediaControllerType type) override {
        // Availability is fixed when the source is made; changing `available` later affects only
        // sources made after that.
        return std::make_unique<FakeSource>(type, available.count(type) > 0, log);
    }
    std::set<MediaControllerType> available;
    std::vector<std::string> log;
};

class FakeApps final : public Apps {
public:
    NotificationCenter::Subscription observeLaunchesAndQuits(std::function<void()> onChange) override {
        return center.observe("apps", [onChange](const Notification&) { onChange(); });
    }
    bool openApplication(const QString& id) override {
        opened << id;
        return true;
    }
    QIcon applicationIcon(const QString&) const override { return icon; }
    void launchOrQuit() { center.post("apps"); }
    // Separate from the fixture's `notifications`, so "apps" posts do not mix with settings
    // changes.
    NotificationCenter center;
    QStringList opened;
    QIcon icon; // every application's
};

class MusicManagerTest : public ::testing::Test {
protected:
    // Null when the manager has no controller or one that is not a FakeSource.
    FakeSource* active() const { return dynamic_cast<FakeSource*>(music.controller()); }

    TrackInfo reading(const QString& title, bool playing, ArtworkRef artwork = nullptr) const {
        // Stamped with the manual queue's clock rather than the system's, so the reading's time
        // agrees with the time the test sets. An empty title also empties the artist, while the
        // album stays "Disc".
        TrackInfo t = TrackInfo::empty(queue.clock().now());
        t.title = title;
        t.artist = title.isEmpty() ? QString() : QStringLiteral("Ann");
        t.album = QStringLiteral("Disc");
        t.isPlaying = playing;
        t.artwork = std::move(artwork);
        return t;
    }

    // The order matters: members are built from top to bottom and destroyed in reverse. `settings`
    // needs the store and notifications, `left` and `right` refer into `notches`, and `music`
    // comes last because it is given references to objects above it, which must still exist while
    // it is destroyed.
    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    RecordingNotches notches;
    RecordingNotch& left = notches[0];
    RecordingNotch& right = notches[1];
    FakeSourceFactory sources;
    FakeApps apps;
    MusicManager music{settings, queue, notifications, notches, sources, apps};
};

} // namespace tw::test
