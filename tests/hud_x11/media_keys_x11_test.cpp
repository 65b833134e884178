#include "app/core/settings.h"
#include "monitors/hud_manager.h"
#include "platform/media_keys_x11.h"
#include "platform/x11_connection.h"
#include "support/child_services.h"
#include "support/fake_audio_output.h"
#include "support/fake_backlight.h"
#include "support/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace tw::test {
namespace {

// Another client on the test's server: presses keys and holds grabs.
struct OtherClient {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ~OtherClient() { xcb_disconnect(c); }

    xcb_keycode_t code(unsigned sym) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int first = setup->min_keycode, count = setup->max_keycode - first + 1;
        auto* map = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i)
            if (syms[i] == sym) found = xcb_keycode_t(first + i / map->keysyms_per_keycode);
        std::free(map);
        return found;
    }
    void tap(xcb_keycode_t key) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

constexpr unsigned raiseVolume = 0x1008FF13;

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
    ASSERT_TRUE(waitFor([&] { return !r.notches[0].shown.empty(); }));
    EXPECT_DOUBLE_EQ(*r.audio.level, 0.5625);
    EXPECT_EQ(r.notches[0].take().back().icon, "speaker.wave.2.fill");

    // Turning the volume switch off lets the key go: the other client may grab it.
    r.settings.set(key::hudShowsVolume, false);
    auto* error = xcb_request_check(other.c, xcb_grab_key_checked(other.c, 0, other.root, XCB_MOD_MASK_ANY, key,
                                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    std::free(error);
}

TEST(X11MediaKeys, AKeyHeldByAnotherClientIsRefused) {
    OtherClient other;
    const xcb_keycode_t key = other.code(raiseVolume);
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
