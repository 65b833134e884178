/*
 * Takes one HudStatusAdapter from the time before its HUDManager exists through start, a failed
 * volume key and stop. The manager works on fakes, so the test sets each condition on a fake and
 * reads the outcome back through the adapter.
 */
#include "core/settings.h"
#include "monitors/hud_manager.h"
#include "platform/manual_main_queue.h"
#include "shell/hud_status_adapter.h"
#include "support/fake_audio_output.h"
#include "support/fake_backlight.h"
#include "support/fake_media_keys.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// The settings window may open before the start-up sequence reaches the HUD.
TEST(HudStatusAdapter, ReadsAsNotStartedUntilTheHudIsMadeThenFollowsIt) {
    MemoryDefaultsStore store;
    NotificationCenter center;
    Settings settings{store, center};
    ManualMainQueue queue;
    RecordingNotches notches{1};
    FakeMediaKeys keys;
    FakeAudioOutput audio;
    FakeBacklight backlight;
    HudStatusAdapter status;
    int changes = 0;
    QObject::connect(&status, &HudStatus::changed, [&] { ++changes; });
    EXPECT_FALSE(status.isIntercepting());
    EXPECT_EQ(status.lastError(), std::nullopt);

    // The page's switch makes the HUD and starts it.
    std::unique_ptr<HUDManager> hud;
    // hud is declared after the adapter and the fakes, so it is destroyed before them. attach()
    // gets a plain pointer, and hud keeps the ownership.
    status.makeWith([&]() -> HUDManager& {
        hud = std::make_unique<HUDManager>(HUDManager::Services{settings, queue, notches, keys, audio, backlight});
        status.attach(hud.get());
        return *hud;
    });
    // A key that is already held cannot be grabbed: mute ends up in keysLeftOut() while volumeUp
    // is still grabbed and interception counts as running.
    keys.held = {MediaKey::mute};
    status.start();
    ASSERT_TRUE(hud);
    EXPECT_TRUE(status.isIntercepting());
    EXPECT_EQ(status.keysLeftOut(), std::set<MediaKey>{MediaKey::mute});
    EXPECT_TRUE(keys.grabbed.count(MediaKey::volumeUp));
    EXPECT_TRUE(status.hasDisplayBrightness());
    backlight.keyboard.reset();
    EXPECT_FALSE(status.hasKeyboardBacklight());
    EXPECT_GT(changes, 1);

    // With no level to read, the press leaves an error behind.
    audio.level.reset();
    keys.press(MediaKey::volumeUp);
    EXPECT_EQ(status.lastError(), "No readable audio output device");
    status.stop();
    EXPECT_FALSE(status.isIntercepting());
    EXPECT_TRUE(keys.grabbed.empty());
}

} // namespace
} // namespace tw::test
