/*
 * Drives the HUD manager against a real X server while a second client taps the raise-volume key
 * or competes for it. A tap passes through the server to the HUD, which changes the fake audio
 * level and shows a notice on a recording notch. A key can be grabbed by one client at a time, so
 * a grab attempt also reveals who holds it.
 */
#include "app/core/settings.h"
#include "monitors/hud_manager.h"
#include "platform/media_keys_x11.h"
#include "platform/x11_connection.h"
#include "other_client.h"
#include "support/child_services.h"
#include "support/fake_audio_output.h"
#include "support/fake_backlight.h"
#include "support/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// hud is built from members above it, so it is declared last and destroyed first.
struct Rig {
    MemoryDefaultsStore store;
    NotificationCenter center;
    Settings settings{store, center};
    ManualMainQueue queue;
    RecordingNotches notches{1};
    X11MediaKeys keys{X11Connection::shared()};
    FakeAudioOutput audio;
    FakeBacklight backlight;
    HUDManager hud{{settings, queue, notches, keys, audio, backlight}};
};

TEST(X11MediaKeys, APressOfTheRaiseKeyStepsTheVolumeAndShowsIt) {
    OtherClient other;
    const xcb_keycode_t key = other.code(raiseVolume);
    ASSERT_NE(key, 0) << "the server's keymap has XF86AudioRaiseVolume";
    Rig r;
    r.hud.start();
    ASSERT_TRUE(r.hud.isIntercepting());
    other.tap(key);
    // The key event arrives asynchronously, so the checks below wait for the notch.
    ASSERT_TRUE(waitFor([&] { return !r.notches[0].shown.empty(); }));
    EXPECT_DOUBLE_EQ(*r.audio.level, 0.5625);
    EXPECT_EQ(r.notches[0].take().back().icon, "speaker.wave.2.fill");

    // Turning the volume switch off lets the key go: the other client may grab it.
    r.settings.set(key::hudShowsVolume, false);
    // With XCB_MOD_MASK_ANY this conflicts with another client's grab of the key under any
    // modifiers, so a null error means none is left.
    auto* error = xcb_request_check(other.c, xcb_grab_key_checked(other.c, 0, other.root, XCB_MOD_MASK_ANY, key,
                                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    std::free(error);
}

TEST(X11MediaKeys, AKeyHeldByAnotherClientIsRefused) {
    OtherClient other;
    const xcb_keycode_t key = other.code(raiseVolume);
    // Taken before the rig starts, so that start() meets a key already held.
    auto* error = xcb_request_check(other.c, xcb_grab_key_checked(other.c, 0, other.root, XCB_MOD_MASK_ANY, key,
                                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);
    Rig r;
    r.hud.start();
    EXPECT_FALSE(r.hud.isIntercepting());
    EXPECT_EQ(r.hud.lastError(), "The X server refused the media-key grab");
}

} // namespace
} // namespace tw::test
