#pragma once

#include "core/settings.h"
#include "media/media_source_factory.h"
#include "media/music_manager.h"
#include "platform/dbus/linux_apps.h"
#include "platform/dbus/mpris_now_playing.h"
#include "platform/qt/qt_main_queue.h"
#include "support/child_services.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"

#include <QElapsedTimer>
#include <cstdio>

namespace tw::test {

// The now-playing service as the playback owner uses it, counting the
// readings it hands over, so a test can wait until the app has stopped
// reading before it changes something: a change seen after that came by
// its own signal, not by a re-read made for another reason.
class CountedNowPlaying final : public NowPlaying {
public:
    explicit CountedNowPlaying(NowPlaying& inner) : inner_(inner) { sinceLast_.start(); }

    bool providesInfo() const override { return inner_.providesInfo(); }
    bool needsFirstAnswer() const override { return inner_.needsFirstAnswer(); }
    void getNowPlayingInfo(std::function<void(const Answer&)> completion) override {
        ++asked_;
        sinceLast_.restart();
        inner_.getNowPlayingInfo([this, completion = std::move(completion)](const Answer& answer) {
            ++answered_;
            sinceLast_.restart();
            completion(answer);
        });
    }
    void registerForNotifications() override { inner_.registerForNotifications(); }
    NotificationCenter& notifications() override { return inner_.notifications(); }
    void sendCommand(NowPlayingCommand command) override { inner_.sendCommand(command); }
    void setElapsedTime(double seconds) override { inner_.setElapsedTime(seconds); }
    void setShuffle(bool on) override { inner_.setShuffle(on); }
    void setRepeatMode(const QString& mode) override { inner_.setRepeatMode(mode); }
    void setPreferredPlayer(PreferredPlayer kind) override { inner_.setPreferredPlayer(kind); }
    void raisePlayer() override { inner_.raisePlayer(); }

    // True once every reading asked for has been handed over and none has
    // been asked for `quiet` seconds, counted from now at the earliest:
    // longer than any delayed re-read of the app (0.35 s after a command,
    // 0.5 s after names change on the bus).
    bool readsAreOver(double quiet = 2.0, double deadline = 30.0) const {
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        const qint64 quietMs = static_cast<qint64>(quiet * 1000);
        return waitFor([&] {
            return asked_ == answered_ && sinceLast_.elapsed() > quietMs && sinceAsked.elapsed() > quietMs;
        }, deadline);
    }

private:
    NowPlaying& inner_;
    int asked_ = 0;
    int answered_ = 0;
    QElapsedTimer sinceLast_;
};

// The service, the now-playing source and the playback owner on the test's
// bus, on a connection that closes after all of them.
struct PlaybackRoad {
    struct Owner {
        explicit Owner(const QString& address) : bus(QDBusConnection::connectToBus(address, "owner")) {}
        ~Owner() {
            bus = QDBusConnection(QString());
            QDBusConnection::disconnectFromBus("owner");
        }
        QDBusConnection bus;
    };
    explicit PlaybackRoad(const QString& address) : owner(address) {}

    Owner owner;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    QtMainQueue queue;
    MprisNowPlaying service{owner.bus, queue};
    CountedNowPlaying counted{service};
    LinuxApps apps{owner.bus};
    SystemMediaSourceFactory sources{counted, queue};
    RecordingNotches notches;
    MusicManager music{settings, queue, notifications, notches, sources, apps};
};

// How long something took, as the user sees it; printed for the record.
class Latency {
public:
    explicit Latency(const char* what) : what_(what) { timer_.start(); }
    // Waits for `condition` and prints how long it took.
    bool until(const std::function<bool()>& condition, double deadline = 15.0) {
        const bool met = waitFor(condition, deadline);
        std::printf("[ latency  ] %s: %lld ms%s\n", what_, static_cast<long long>(timer_.elapsed()),
                    met ? "" : " (not met)");
        std::fflush(stdout);
        return met;
    }

private:
    const char* what_;
    QElapsedTimer timer_;
};

} // namespace tw::test
