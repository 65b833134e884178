#include "core/settings.h"
#include "monitors/hud_manager.h"
#include "other_client.h"
#include "platform/pulse/pulse_audio_output.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_media_keys.h"
#include "support/child_services.h"
#include "support/fake_backlight.h"
#include "support/memory_defaults_store.h"
#include "support/pulse_server.h"
#include "support/recording_notches.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace tw::test {
namespace {

struct Rig {
    explicit Rig(const PulseServer& server) : audio(queue, server.address().toStdString()) {}
    MemoryDefaultsStore store;
    NotificationCenter center;
    Settings settings{store, center};
    QtMainQueue queue;
    RecordingNotches notches{1};
    X11MediaKeys keys{X11Connection::shared(queue)};
    PulseAudioOutput audio;
    FakeBacklight backlight;
    HUDManager hud{{settings, queue, notches, keys, audio, backlight}};

    bool grabsVolume() const { return hud.isIntercepting() && hud.servableKeys().count(MediaKey::volumeUp); }
};

class PulseAudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PulseServer::installed()) << "pulseaudio and pactl are not installed";
    }
    PulseServer server;
};

TEST_F(PulseAudioOutputTest, TheRaiseKeyStepsTheNullSinkAndOutsideChangesAreFollowed) {
    ASSERT_TRUE(server.start());
    server.setVolume({"32768"});
    Rig r(server);
    r.hud.start();
    ASSERT_TRUE(waitFor([&] { return r.audio.volume() == 0.5 && r.grabsVolume(); }));

    OtherClient other;
    const xcb_keycode_t key = other.code(raiseVolume);
    ASSERT_NE(key, 0);
    other.tap(key);
    ASSERT_TRUE(waitFor([&] { return !r.notches[0].shown.empty(); }));
    const auto shown = r.notches[0].take();
    EXPECT_DOUBLE_EQ(shown.back().value, 0.5625);
    EXPECT_EQ(shown.back().icon, "speaker.wave.2.fill");
    // 9/16 of the normal volume (65536) on both channels.
    EXPECT_TRUE(waitFor([&] { return server.channels() == "36864 36864"; })) << server.channels().toStdString();

    // Changes made by others reach the cache.
    server.setVolume({"25%"});
    EXPECT_TRUE(waitFor([&] { return r.audio.volume() == 0.25; }));
    ASSERT_TRUE(server.pactl({"set-sink-mute", "null", "1"}));
    EXPECT_TRUE(waitFor([&] { return r.audio.muted() == true; }));

    // Unbalanced channels read as the loudest one; a write sets that one and
    // keeps the balance.
    server.setVolume({"16384", "32768"});
    ASSERT_TRUE(waitFor([&] { return r.audio.volume() == 0.5; }));
    ASSERT_TRUE(r.audio.setVolume(0.75));
    EXPECT_EQ(r.audio.volume(), 0.75);
    EXPECT_TRUE(waitFor([&] { return server.channels() == "24576 49152"; })) << server.channels().toStdString();

    // Above the normal volume a raise keeps the level where it is.
    server.setVolume({"150%"});
    ASSERT_TRUE(waitFor([&] { return server.channels() == "98304 98304" && r.audio.volume() == 1.5; }));
    other.tap(key);
    ASSERT_TRUE(waitFor([&] { return !r.notches[0].shown.empty(); }));
    // The figure is the real one; the bar is full.
    EXPECT_DOUBLE_EQ(r.notches[0].take().back().value, 1.5);
    // The key also unmuted; once the server has that, it has any volume write before it.
    ASSERT_TRUE(waitFor([&] { return server.pactl({"get-sink-mute", "null"}).value_or("").contains("no"); }));
    EXPECT_EQ(server.channels(), "98304 98304");
}

// 120 % lowered by one step is 113.75 %, not 100 % − 6.25 %.
TEST_F(PulseAudioOutputTest, TheLowerKeyStepsDownFromAboveTheNormalVolume) {
    ASSERT_TRUE(server.start());
    server.setVolume({"78643"});
    Rig r(server);
    r.hud.start();
    ASSERT_TRUE(waitFor([&] { return r.audio.volume() > 1.19 && r.grabsVolume(); }));
    OtherClient other;
    other.tap(other.code(lowerVolume));
    ASSERT_TRUE(waitFor([&] { return !r.notches[0].shown.empty(); }));
    EXPECT_NEAR(r.notches[0].take().back().value, 74547.0 / 65536, 1e-4);
    EXPECT_TRUE(waitFor([&] { return server.channels() == "74547 74547"; })) << server.channels().toStdString();
}

TEST_F(PulseAudioOutputTest, AServerOrSinkThatGoesAndComesBackIsFollowed) {
    // Made while no server runs: nothing is readable and the volume keys stay free.
    Rig r(server);
    r.hud.start();
    EXPECT_EQ(r.audio.volume(), std::nullopt);
    EXPECT_FALSE(r.hud.servableKeys().count(MediaKey::volumeUp));
    EXPECT_FALSE(r.audio.setVolume(0.5));

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitFor([&] { return r.audio.volume().has_value() && r.grabsVolume(); }));

    server.stop();
    ASSERT_TRUE(waitFor([&] { return !r.audio.volume() && !r.hud.servableKeys().count(MediaKey::volumeUp); }));
    EXPECT_FALSE(r.audio.serverReached());

    ASSERT_TRUE(server.start());
    server.setVolume({"50%"});
    ASSERT_TRUE(waitFor([&] { return r.audio.volume() == 0.5 && r.grabsVolume(); }));

    // Without a default sink there is no device to read.
    const auto modules = server.pactl({"list", "short", "modules"}).value_or(QString());
    QString sinkModule;
    for (const QString& line : modules.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("module-null-sink"))) sinkModule = line.section(QLatin1Char('\t'), 0, 0);
    ASSERT_FALSE(sinkModule.isEmpty()) << modules.toStdString();
    ASSERT_TRUE(server.pactl({"unload-module", sinkModule}));
    ASSERT_TRUE(waitFor([&] { return !r.audio.volume() && !r.hud.servableKeys().count(MediaKey::volumeUp); }));
    EXPECT_TRUE(r.audio.serverReached());
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink"}));
    EXPECT_TRUE(waitFor([&] { return r.audio.volume().has_value() && r.grabsVolume(); }));
}

// The server refuses a write (its sink went between our reading it and the
// write): the refusal is told only once the cache holds what the server has,
// so the HUD that hears of it shows the real state, not the refused level.
TEST_F(PulseAudioOutputTest, ARefusalIsToldOnceTheCacheHoldsTheServersState) {
    ASSERT_TRUE(server.start());
    server.setVolume({"50%"});
    QtMainQueue queue;
    PulseAudioOutput audio(queue, server.address().toStdString());
    ASSERT_TRUE(waitFor([&] { return audio.volume() == 0.5; }));
    int refusals = 0;
    std::optional<double> heard = 0.75;
    audio.setFailureHandler([&] {
        ++refusals;
        heard = audio.volume();
    });
    QString sinkModule;
    for (const QString& line : server.pactl({"list", "short", "modules"}).value_or(QString()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("module-null-sink"))) sinkModule = line.section(QLatin1Char('\t'), 0, 0);
    ASSERT_FALSE(sinkModule.isEmpty());
    // pactl returns once the sink is gone; no event has reached the cache yet.
    ASSERT_TRUE(server.pactl({"unload-module", sinkModule}));
    ASSERT_TRUE(audio.setVolume(0.75));
    EXPECT_EQ(audio.volume(), 0.75);
    ASSERT_TRUE(waitFor([&] { return refusals > 0; }));
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(heard, std::nullopt) << "told while the cache still held the refused level";
}

} // namespace
} // namespace tw::test
