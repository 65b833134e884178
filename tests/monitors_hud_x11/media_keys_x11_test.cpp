#include "core/settings.h"
#include "monitors/hud_manager.h"
#include "other_client.h"
#include "platform/manual_main_queue.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_media_keys.h"
#include "support/child_services.h"
#include "support/fake_audio_output.h"
#include "support/fake_backlight.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

struct Rig {
    MemoryDefaultsStore store;
    NotificationCenter center;
    Settings settings{store, center};
    ManualMainQueue queue;
    // The keys' connection is read on Qt's turns, where the presses come.
    QtMainQueue serverTurns;
    RecordingNotches notches{1};
    X11MediaKeys keys{X11Connection::shared(serverTurns)};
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

// A desktop's media-key daemon holding one key leaves the other six to us.
TEST(X11MediaKeys, AKeyHeldByAnotherClientIsLeftToItAndTheOthersAreTaken) {
    OtherClient other;
    const xcb_keycode_t mute = other.code(muteVolume), raise = other.code(raiseVolume);
    ASSERT_TRUE(other.hold(mute));
    Rig r;
    r.hud.start();
    EXPECT_TRUE(r.hud.isIntercepting());
    EXPECT_EQ(r.hud.lastError(), std::nullopt);
    EXPECT_EQ(HUDManager::keyNames(r.hud.keysLeftOut()), "mute");

    // The mute press goes to its holder, the raise that follows it to us.
    other.tap(mute);
    other.tap(raise);
    ASSERT_TRUE(waitFor([&] { return !r.notches[0].shown.empty(); }));
    EXPECT_EQ(r.notches[0].take().size(), 1u);
    EXPECT_EQ(r.audio.mute, false);
    EXPECT_DOUBLE_EQ(*r.audio.level, 0.5625);
}

// The holder quits, and X says nothing of it: the next try, 30 s later on
// the HUD's clock, takes the key.
TEST(X11MediaKeys, AKeyItsHolderLetsGoOfIsTakenOnTheNextTry) {
    Rig r;
    xcb_keycode_t mute = 0;
    {
        OtherClient holder;
        mute = holder.code(muteVolume);
        ASSERT_TRUE(holder.hold(mute));
        r.hud.start();
        ASSERT_EQ(HUDManager::keyNames(r.hud.keysLeftOut()), "mute");
        r.queue.advance(HUDManager::retryLeftOutAfter);
        EXPECT_EQ(HUDManager::keyNames(r.hud.keysLeftOut()), "mute") << "still held at the first try";
        // Let go as it quits, and known to the server before the next try.
        holder.letGo(mute);
    }
    OtherClient other;
    EXPECT_FALSE(r.hud.keysLeftOut().empty()) << "nothing was tried in between";
    r.queue.advance(HUDManager::retryLeftOutAfter);
    EXPECT_TRUE(r.hud.keysLeftOut().empty());
    EXPECT_EQ(r.queue.pendingCount(), 0);
    EXPECT_FALSE(other.hold(mute)) << "ours now";
    other.tap(mute);
    ASSERT_TRUE(waitFor([&] { return !r.notches[0].shown.empty(); }));
    EXPECT_EQ(r.audio.mute, true);
}

TEST(X11MediaKeys, EveryKeyHeldElsewhereIsReportedAsRefused) {
    OtherClient other;
    for (unsigned sym : {0x1008FF13u, 0x1008FF11u, 0x1008FF12u, 0x1008FF02u, 0x1008FF03u, 0x1008FF05u, 0x1008FF06u})
        if (const xcb_keycode_t code = other.code(sym)) {
            ASSERT_TRUE(other.hold(code));
        }
    Rig r;
    r.hud.start();
    EXPECT_FALSE(r.hud.isIntercepting());
    EXPECT_EQ(r.hud.lastError(), "The X server refused the media-key grab");
}

// xmodmap puts the raise key on another code: the grab follows it there.
TEST(X11MediaKeys, AKeyMovedToAnotherCodeIsGrabbedThere) {
    OtherClient other;
    const xcb_keycode_t old = other.code(raiseVolume), moved = other.unusedCode();
    ASSERT_NE(old, 0);
    ASSERT_NE(moved, 0) << "the server's map has an empty key code";
    const auto xmodmap = [](const QStringList& expressions) {
        QStringList arguments;
        for (const QString& e : expressions) arguments << "-e" << e;
        QProcess run;
        run.start("xmodmap", arguments);
        return run.waitForFinished(10000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    };
    const QString oldKey = QString("keycode %1 = ").arg(old), movedKey = QString("keycode %1 = ").arg(moved);
    struct Restore {
        std::function<void()> run;
        ~Restore() { run(); }
    } restore{[&] { xmodmap({oldKey + "XF86AudioRaiseVolume", movedKey}); }};

    Rig r;
    r.hud.start();
    ASSERT_TRUE(r.hud.isIntercepting());
    ASSERT_TRUE(xmodmap({movedKey + "XF86AudioRaiseVolume", oldKey}));
    // Presses of a code nobody holds go nowhere until the grab has moved.
    EXPECT_TRUE(waitFor([&] {
        if (!r.notches[0].shown.empty()) return true;
        other.tap(moved);
        return false;
    }));
    EXPECT_GT(*r.audio.level, 0.5);
    // The old code is free again.
    EXPECT_TRUE(other.hold(old));
}

// Under a Wayland session no key is taken and the status says why.
TEST(X11MediaKeys, AWaylandSessionTakesNoKey) {
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    Rig r;
    qunsetenv("WAYLAND_DISPLAY");
    r.hud.start();
    EXPECT_FALSE(r.hud.isIntercepting());
    EXPECT_EQ(r.hud.lastError(), hud_text::wayland);
    OtherClient other;
    EXPECT_TRUE(other.hold(other.code(raiseVolume)));
}

} // namespace
} // namespace tw::test
