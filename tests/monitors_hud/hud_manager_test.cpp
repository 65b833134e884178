/*
 * Presses media keys on a fake and follows each press through HUDManager to the level it writes
 * and the announcement the notches record. Each test, and each case of a table, builds its own
 * Rig, so no state passes between them. A press is handled without start(); start() matters for
 * which keys are grabbed and for clearing the last error. Time moves only when a test advances the
 * manual queue, which makes the hide and retry delays exact. Device faults, held keys and refused
 * grabs are set on the fakes before or between the calls.
 */
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "monitors/hud_manager.h"
#include "platform/manual_main_queue.h"
#include "support/fake_audio_output.h"
#include "support/fake_backlight.h"
#include "support/fake_media_keys.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using Kind = HUDManager::Kind;

// Members are built in the order they are declared, so the manager comes last: it is made from the
// ones above it and is destroyed before them.
struct Rig {
    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter center;
    Settings settings{store, center};
    ManualMainQueue queue;
    RecordingNotches notches{2};
    FakeMediaKeys keys;
    FakeAudioOutput audio;
    FakeBacklight backlight;
    HUDManager hud{{settings, queue, notches, keys, audio, backlight}};

    // Takes the records of both notches, so a second call sees only what was shown in between, and
    // returns just the newest. The empty fallback lets a missing announcement fail as a mismatch
    // instead of calling back() on an empty list.
    ShownAnnouncement last() {
        EXPECT_FALSE(notches[1].shown.empty());
        auto shown = notches[0].take();
        EXPECT_EQ(notches[1].take(), shown) << "every notch shows the same level";
        return shown.empty() ? ShownAnnouncement{} : shown.back();
    }
    // Takes the records as last() does, so a passing check covers what was shown since the
    // previous one.
    bool nothingShown() { return notches[0].take().empty() && notches[1].take().empty(); }
};

// The 1.4 is the same time that HudShowing advances the queue by before showing() clears.
ShownAnnouncement hud(double value, const char* icon) {
    return {ShownAnnouncement::expandingView, SneakContentType::hud, value, icon, 1.4};
}

// One key press: fine selects a step of 1/64 instead of 1/16, and start is the level before the
// press.
struct StepCase {
    const char* name;
    MediaKey key;
    bool fine;
    double start;
    double expected;
};
// Lets a failing case print its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const StepCase& c) { return out << c.name; }

class HudSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(HudSteps, StepAndClampEachLevel) {
    const StepCase c = GetParam();
    Rig r;
    // All three levels get the same start, so a key that moved the wrong device leaves the one
    // checked below at its start and fails.
    r.audio.level = r.backlight.display = r.backlight.keyboard = c.start;
    r.keys.press(c.key, c.fine);
    // A key that is neither volume nor brightness counts as a keyboard backlight key below, so the
    // mute key does not belong in this table.
    const bool volume = c.key == MediaKey::volumeUp || c.key == MediaKey::volumeDown;
    const bool display = c.key == MediaKey::brightnessUp || c.key == MediaKey::brightnessDown;
    const double now = volume ? *r.audio.level : display ? *r.backlight.display : *r.backlight.keyboard;
    EXPECT_DOUBLE_EQ(now, c.expected);
    EXPECT_DOUBLE_EQ(r.hud.value(), c.expected);
    EXPECT_EQ(r.hud.showing(), volume ? Kind::volume : display ? Kind::brightness : Kind::keyboardBacklight);
    EXPECT_EQ(r.last(), hud(c.expected, volume    ? "speaker.wave.2.fill"
                                        : display ? "sun.max.fill"
                                                  : "keyboard.fill"));
}

// A coarse step gives 0.5 + 1/16 = 0.5625 and a fine one 0.5 - 1/64 = 0.484375. The clamp cases
// start less than one step from the end: 0.98 + 0.0625 would be 1.0425.
INSTANTIATE_TEST_SUITE_P(Keys, HudSteps,
                         ::testing::Values(StepCase{"volumeUp", MediaKey::volumeUp, false, 0.5, 0.5625},
                                           StepCase{"volumeDownFine", MediaKey::volumeDown, true, 0.5, 0.484375},
                                           StepCase{"volumeUpClampsAt1", MediaKey::volumeUp, false, 0.98, 1.0},
                                           StepCase{"volumeDownClampsAt0", MediaKey::volumeDown, false, 0.03, 0.0},
                                           StepCase{"brightnessUpFine", MediaKey::brightnessUp, true, 0.25, 0.265625},
                                           StepCase{"brightnessDown", MediaKey::brightnessDown, false, 0.25, 0.1875},
                                           StepCase{"keyboardUpClamps", MediaKey::keyboardUp, false, 0.99, 1.0},
                                           StepCase{"keyboardDown", MediaKey::keyboardDown, false, 0.5, 0.4375}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(HudMute, FollowsTheMuteRules) {
    Rig r;
    // Raising while muted unmutes.
    r.audio.mute = true;
    // The fake starts at 0.5, so one step up gives 0.5625.
    r.keys.press(MediaKey::volumeUp);
    EXPECT_EQ(r.audio.mute, false);
    EXPECT_FALSE(r.hud.isMuted());
    EXPECT_EQ(r.last(), hud(0.5625, "speaker.wave.2.fill"));

    // Lowering while muted unmutes while the level stays above 0 ...
    r.audio.mute = true;
    r.keys.press(MediaKey::volumeDown);
    EXPECT_EQ(r.audio.mute, false);
    EXPECT_EQ(r.last(), hud(0.5, "speaker.wave.2.fill"));
    // ... and to 0 keeps it muted, shown at 0.
    r.audio.mute = true;
    // Less than one step above 0: 0.05 - 0.0625 is negative and clamps to 0.
    r.audio.level = 0.05;
    r.keys.press(MediaKey::volumeDown);
    EXPECT_EQ(r.audio.mute, true);
    EXPECT_TRUE(r.hud.isMuted());
    EXPECT_EQ(r.last(), hud(0, "speaker.slash.fill"));

    // The mute key: muted unmutes; not muted or unreadable mutes. The published
    // value is the device volume while the notch shows 0.
    r.audio.level = 0.7;
    // Still muted from the step before, so this press takes the unmuting branch and the next one
    // the muting branch.
    r.keys.press(MediaKey::mute);
    EXPECT_EQ(r.audio.mute, false);
    EXPECT_EQ(r.last(), hud(0.7, "speaker.wave.2.fill"));
    r.keys.press(MediaKey::mute);
    EXPECT_EQ(r.audio.mute, true);
    EXPECT_DOUBLE_EQ(r.hud.value(), 0.7);
    EXPECT_EQ(r.last(), hud(0, "speaker.slash.fill"));
    // An empty value stands for a mute state that cannot be read; the key then mutes instead of
    // doing nothing.
    r.audio.mute.reset();
    r.keys.press(MediaKey::mute);
    EXPECT_EQ(r.audio.mute, true);
}

TEST(HudGates, EachSwitchStopsItsOwnKeysOnly) {
    Rig r;
    r.settings.set(key::hudShowsBrightness, false);
    r.keys.press(MediaKey::brightnessUp);
    // The gate is checked before the device is written, so the level stays put as well as the
    // notch.
    EXPECT_DOUBLE_EQ(*r.backlight.display, 0.5);
    EXPECT_TRUE(r.nothingShown());
    r.keys.press(MediaKey::volumeUp);
    EXPECT_EQ(r.last(), hud(0.5625, "speaker.wave.2.fill"));

    // present() checks the gate again: the level is published but not shown.
    r.hud.present(Kind::brightness, 0.3, false);
    EXPECT_EQ(r.hud.showing(), Kind::brightness);
    EXPECT_DOUBLE_EQ(r.hud.value(), 0.3);
    EXPECT_TRUE(r.nothingShown());

    // The main switch overrides the category switches: volume and keyboard are still on here, yet
    // neither key does anything.
    r.settings.set(key::hudEnabled, false);
    r.keys.press(MediaKey::volumeUp);
    r.keys.press(MediaKey::keyboardUp);
    EXPECT_TRUE(r.nothingShown());
    // 0.5625 is what the earlier allowed press left; a leaked press would make it 0.625.
    EXPECT_DOUBLE_EQ(*r.audio.level, 0.5625);
    EXPECT_DOUBLE_EQ(*r.backlight.keyboard, 0.5);
}

TEST(HudShowing, ClearsOnePointFourSecondsAfterTheLastKey) {
    Rig r;
    int changes = 0;
    QObject::connect(&r.hud, &HUDManager::changed, [&] { ++changes; });
    r.keys.press(MediaKey::volumeUp);
    r.queue.advance(1.0);
    r.keys.press(MediaKey::volumeUp);
    // 2.3 s after the first press but only 1.3 s after the second. A hide left over from the first
    // would have fired at 1.4 s and cleared this too early.
    r.queue.advance(1.3);
    EXPECT_EQ(r.hud.showing(), Kind::volume);
    r.queue.advance(0.1);
    EXPECT_EQ(r.hud.showing(), std::nullopt);
    // Two presses and one clear give at least three signals; extra ones are allowed.
    EXPECT_GE(changes, 3);
    // present() works without start().
    r.hud.present(Kind::keyboardBacklight, 0.2, false);
    EXPECT_EQ(r.hud.showing(), Kind::keyboardBacklight);
    r.queue.advance(1.4);
    EXPECT_EQ(r.hud.showing(), std::nullopt);
    // Dismissed early: clear at once, and no hide still due.
    r.hud.present(Kind::volume, 0.42, false);
    r.hud.dismiss();
    EXPECT_EQ(r.hud.showing(), std::nullopt);
    // A hide left in the queue could clear a later announcement before its time, so dismiss() has
    // to cancel it.
    EXPECT_EQ(r.queue.pendingCount(), 0);
}

TEST(HudErrors, EachUnservableKeySetsItsTextAndShowsNothing) {
    // arrange breaks one thing on a fresh Rig, then a single press must end in the given error
    // text.
    struct Case {
        const char* what;
        std::function<void(Rig&)> arrange;
        MediaKey key;
        QString error;
    };
    // An emptied level means the device cannot be read; failWrites keeps it readable but makes the
    // write fail. The two have different texts for each level. Mute needs a readable volume too,
    // so it reports the same missing device as the volume key.
    const std::vector<Case> cases{
        {"no audio device", [](Rig& r) { r.audio.level.reset(); }, MediaKey::volumeUp, hud_text::noAudio},
        {"no audio device, mute", [](Rig& r) { r.audio.level.reset(); }, MediaKey::mute, hud_text::noAudio},
        {"volume write fails", [](Rig& r) { r.audio.failWrites = true; }, MediaKey::volumeDown, hud_text::audioWrite},
        {"mute write fails", [](Rig& r) { r.audio.failWrites = true; }, MediaKey::mute, hud_text::audioWrite},
        {"no display", [](Rig& r) { r.backlight.display.reset(); }, MediaKey::brightnessUp, hud_text::noDisplay},
        {"display write fails", [](Rig& r) { r.backlight.failWrites = true; }, MediaKey::brightnessDown,
         hud_text::displayWrite},
        {"no keyboard", [](Rig& r) { r.backlight.keyboard.reset(); }, MediaKey::keyboardUp, hud_text::noKeyboard},
        {"keyboard write fails", [](Rig& r) { r.backlight.failWrites = true; }, MediaKey::keyboardDown,
         hud_text::keyboardWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        c.arrange(r);
        r.keys.press(c.key);
        EXPECT_EQ(r.hud.lastError(), c.error);
        EXPECT_EQ(r.hud.showing(), std::nullopt);
        EXPECT_TRUE(r.nothingShown());
        // A later good key leaves the text; only a good start clears it.
        r.audio = FakeAudioOutput{};
        r.audio.handler = nullptr;
        r.keys.press(MediaKey::volumeUp);
        EXPECT_EQ(r.hud.lastError(), c.error);
        // The backlight cases still have their fault here. A start counts as good when some keys
        // can be grabbed, and the volume keys are enough for that.
        r.hud.start();
        EXPECT_EQ(r.hud.lastError(), std::nullopt);
    }
}

TEST(HudGrabs, StartGrabsWhatCanBeServedAndFollowsTheSettings) {
    Rig r;
    DiagnosticLog::useFile(r.home.state() + "/hud.log");
    // With no keyboard level to read, its two keys are not asked for and stay with the desktop.
    r.backlight.keyboard.reset();
    r.hud.start();
    r.hud.start();
    EXPECT_TRUE(r.hud.isIntercepting());
    EXPECT_EQ(r.keys.grabs, 1) << "a second start changes nothing";
    EXPECT_EQ(r.keys.grabbed, (std::set<MediaKey>{MediaKey::volumeUp, MediaKey::volumeDown, MediaKey::mute,
                                                  MediaKey::brightnessUp, MediaKey::brightnessDown}));
    // The mute key belongs to the volume category and goes with it.
    r.settings.set(key::hudShowsVolume, false);
    EXPECT_EQ(r.keys.grabbed, (std::set<MediaKey>{MediaKey::brightnessUp, MediaKey::brightnessDown}));
    r.backlight.keyboard = 0.1;
    // The level alone is not watched; it is this notice that makes the manager look again at which
    // keys it can serve.
    r.backlight.changed();
    EXPECT_TRUE(r.keys.grabbed.count(MediaKey::keyboardUp));
    r.settings.set(key::hudEnabled, false);
    EXPECT_TRUE(r.keys.grabbed.empty());
    EXPECT_FALSE(r.hud.isIntercepting());
    r.settings.set(key::hudEnabled, true);
    EXPECT_TRUE(r.hud.isIntercepting());
    // Volume is still switched off, so two brightness and two keyboard keys remain. The main
    // switch does not reset the category switches.
    EXPECT_EQ(r.keys.grabbed.size(), 4u);

    r.hud.stop();
    // A second stop must be harmless.
    r.hud.stop();
    EXPECT_FALSE(r.hud.isIntercepting());
    EXPECT_TRUE(r.keys.grabbed.empty());
    r.settings.set(key::hudShowsVolume, true);
    EXPECT_TRUE(r.keys.grabbed.empty()) << "after stop the settings grab nothing";

    // "hudEnabled" off at start: nothing is grabbed.
    r.settings.set(key::hudEnabled, false);
    r.hud.start();
    EXPECT_FALSE(r.hud.isIntercepting());
    EXPECT_TRUE(r.keys.grabbed.empty());

    // Flushed first so that tail() finds the lines logged so far.
    DiagnosticLog::flush();
    EXPECT_TRUE(DiagnosticLog::tail(4096).contains("intercepting media keys"));
}

TEST(HudGrabs, ARefusedGrabIsReported) {
    Rig r;
    DiagnosticLog::useFile(r.home.state() + "/hud.log");
    // Refuses the grab as a whole, unlike held, which denies single keys and lets the others
    // through.
    r.keys.refuse = true;
    r.hud.start();
    EXPECT_FALSE(r.hud.isIntercepting());
    EXPECT_EQ(r.hud.lastError(), hud_text::refused);
    DiagnosticLog::flush();
    EXPECT_TRUE(DiagnosticLog::tail(4096).contains("event tap refused"));
    r.keys.refuse = false;
    // No stop() is needed after a refused start: calling start() again makes a new attempt and
    // clears the error on success.
    r.hud.start();
    EXPECT_TRUE(r.hud.isIntercepting());
    EXPECT_EQ(r.hud.lastError(), std::nullopt);
}

TEST(HudGrabs, AKeyHeldElsewhereIsLeftToItAndTheOthersAreTaken) {
    Rig r;
    DiagnosticLog::useFile(r.home.state() + "/hud.log");
    r.keys.held = {MediaKey::mute};
    r.hud.start();
    EXPECT_TRUE(r.hud.isIntercepting());
    // A partial grab is not an error; the missing key is reported by keysLeftOut() instead.
    EXPECT_EQ(r.hud.lastError(), std::nullopt);
    EXPECT_EQ(r.hud.keysLeftOut(), std::set<MediaKey>{MediaKey::mute});
    EXPECT_EQ(r.keys.grabbed.size(), 6u);
    EXPECT_FALSE(r.keys.grabbed.count(MediaKey::mute));
    EXPECT_EQ(r.hud.keysTaken().size(), 6u);
    // Mute is left out, but volume up and down are taken, so the volume kind is still named.
    EXPECT_EQ(HUDManager::keyKindNames(r.hud.keysTaken()), "the volume, brightness and keyboard backlight keys");
    r.keys.press(MediaKey::volumeUp);
    EXPECT_EQ(r.last(), hud(0.5625, "speaker.wave.2.fill"));

    // Levels moving outside ask the server nothing and log nothing new.
    const int grabs = r.keys.grabs;
    // The volume stays readable throughout, so the set of keys to serve does not change and there
    // is no reason to grab again.
    for (double level : {0.3, 0.4, 0.6}) {
        r.audio.level = level;
        r.audio.changed();
    }
    EXPECT_EQ(r.keys.grabs, grabs);

    // A new keyboard map is grabbed again; once the holder let go, all seven are ours.
    r.keys.held.clear();
    r.keys.keymapChanged();
    EXPECT_EQ(r.keys.grabs, grabs + 1);
    EXPECT_TRUE(r.keys.grabbed.count(MediaKey::mute));
    EXPECT_TRUE(r.hud.keysLeftOut().empty());

    // start() tries again for keys another program held.
    r.keys.held = {MediaKey::brightnessUp, MediaKey::brightnessDown};
    // Switching the category off and on makes the manager ask for the brightness keys again, and
    // this time both are held elsewhere.
    r.settings.set(key::hudShowsBrightness, false);
    r.settings.set(key::hudShowsBrightness, true);
    EXPECT_EQ(HUDManager::keyNames(r.hud.keysLeftOut()), "brightness up, brightness down");
    // Both brightness keys are missing, so their kind drops out of the text.
    EXPECT_EQ(HUDManager::keyKindNames(r.hud.keysTaken()), "the volume and keyboard backlight keys");
    r.keys.held.clear();
    // Unlike a second start() with nothing left out, this one does ask again, because two keys are
    // still missing.
    r.hud.start();
    EXPECT_TRUE(r.hud.keysLeftOut().empty());
    EXPECT_EQ(r.keys.grabbed.size(), 7u);

    DiagnosticLog::flush();
    const QString log = DiagnosticLog::tail(8192);
    // Each change in the keys left out is logged once. Interception never stopped in between, so
    // its line appears once despite the repeated grabs.
    EXPECT_EQ(log.count("event tap refused for mute"), 1) << log.toStdString();
    EXPECT_EQ(log.count("event tap refused for brightness up, brightness down"), 1);
    EXPECT_EQ(log.count("intercepting media keys"), 1);
}

TEST(HudGrabs, ARefusalIsLoggedOncePerChangeOfState) {
    Rig r;
    DiagnosticLog::useFile(r.home.state() + "/hud.log");
    r.keys.refuse = true;
    r.hud.start();
    for (double level : {0.3, 0.4, 0.6}) {
        r.audio.level = level;
        r.audio.changed();
    }
    // A retry that is refused again leaves the state as it was and adds no second line.
    r.hud.start();
    EXPECT_FALSE(r.hud.isIntercepting());
    EXPECT_EQ(r.hud.lastError(), hud_text::refused);
    DiagnosticLog::flush();
    EXPECT_EQ(DiagnosticLog::tail(8192).count("event tap refused"), 1);
}

// What the status says when no key could be taken, for each reason.
TEST(HudGrabs, NothingToTakeIsNotIntercepting) {
    // Each case leaves no key to take for a different reason, and lastError() must tell the
    // reasons apart.
    struct Case {
        const char* what;
        std::function<void(Rig&)> arrange;
        QString error;
    };
    const std::vector<Case> cases{
        {"no sound server and no backlight",
         [](Rig& r) {
             r.audio.level.reset();
             r.backlight.display.reset();
             r.backlight.keyboard.reset();
         },
         hud_text::nothingReadable},
        {"every category off",
         [](Rig& r) {
             // The main switch stays on; it is the three category switches together that leave
             // nothing to serve.
             for (const auto* gate : {&key::hudShowsVolume, &key::hudShowsBrightness, &key::hudShowsBacklight})
                 r.settings.set(*gate, false);
         },
         hud_text::allSwitchedOff},
        {"a Wayland session", [](Rig& r) { r.keys.wayland = true; }, hud_text::wayland},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        c.arrange(r);
        r.hud.start();
        EXPECT_FALSE(r.hud.isIntercepting());
        EXPECT_EQ(r.hud.lastError(), c.error);
        EXPECT_TRUE(r.keys.grabbed.empty());
    }

    // A level that becomes readable is taken.
    Rig r;
    r.audio.level.reset();
    r.backlight.display.reset();
    r.backlight.keyboard.reset();
    r.hud.start();
    r.audio.level = 0.5;
    // The change notice is enough to start intercepting and clear the error, with no second
    // start().
    r.audio.changed();
    EXPECT_TRUE(r.hud.isIntercepting());
    EXPECT_EQ(r.hud.lastError(), std::nullopt);
    EXPECT_TRUE(r.keys.grabbed.count(MediaKey::mute));
}

// The device refuses a change after the level was shown: the HUD shows the
// level the device has, says so, and gives that level's keys back to the
// desktop until a setting changes or the grab is tried again.
TEST(HudErrors, ARefusalReportedLaterShowsTheRealLevelAndGivesItsKeysBack) {
    // refuse makes the fake report the refusal and the level it really has; level reads that
    // device back, so one loop body serves all three kinds.
    struct Case {
        const char* what;
        MediaKey key;
        std::function<void(Rig&)> refuse;
        std::function<double(Rig&)> level;
        QString error;
        const char* icon;
        // What brings the keys back: a setting written, or the retry button's start().
        std::function<void(Rig&)> takeBack;
    };
    using Level = Backlight::Level;
    // Writes the volume switch with the value it already has. The display case uses it, so the
    // write brings keys back even though it concerns another category and changes nothing.
    const auto settingChanged = [](Rig& r) { r.settings.set(key::hudShowsVolume, true); };
    const auto retried = [](Rig& r) { r.hud.start(); };
    const std::vector<Case> cases{
        {"volume", MediaKey::volumeUp, [](Rig& r) { r.audio.refuseLater(0.5); },
         [](Rig& r) { return *r.audio.level; }, hud_text::audioRefused, "speaker.wave.2.fill", retried},
        {"display", MediaKey::brightnessUp, [](Rig& r) { r.backlight.refuseLater(Level::display, 0.5); },
         [](Rig& r) { return *r.backlight.display; }, hud_text::displayRefused, "sun.max.fill", settingChanged},
        {"keyboard", MediaKey::keyboardUp, [](Rig& r) { r.backlight.refuseLater(Level::keyboard, 0.5); },
         [](Rig& r) { return *r.backlight.keyboard; }, hud_text::keyboardRefused, "keyboard.fill", retried},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        DiagnosticLog::useFile(r.home.state() + "/hud.log");
        r.hud.start();
        // Recorded before the refusal, as the reference for what is kept and for what must come
        // back.
        const std::set<MediaKey> all = r.keys.grabbed;
        r.keys.press(c.key);
        EXPECT_EQ(r.last(), hud(0.5625, c.icon));
        // The press moved the level from 0.5 to 0.5625; now the device says it is still at 0.5.
        c.refuse(r);
        EXPECT_EQ(r.hud.lastError(), c.error);
        EXPECT_EQ(r.last(), hud(0.5, c.icon)) << "the level the device has, not the refused one";
        EXPECT_DOUBLE_EQ(r.hud.value(), 0.5);

        // Its keys go to the desktop; the others stay taken.
        EXPECT_FALSE(r.keys.grabbed.count(c.key));
        EXPECT_TRUE(r.hud.isIntercepting());
        EXPECT_TRUE(r.hud.keysGivenBack().count(c.key));
        // The expected set is everything grabbed before minus what the manager says it gave back,
        // so a key released without being reported fails here.
        std::set<MediaKey> kept = all;
        for (MediaKey k : r.hud.keysGivenBack()) kept.erase(k);
        EXPECT_EQ(r.keys.grabbed, kept);
        // A press the server had already sent does nothing.
        r.keys.press(c.key);
        EXPECT_DOUBLE_EQ(c.level(r), 0.5);
        EXPECT_TRUE(r.nothingShown());
        // Level changes from outside keep them with the desktop.
        r.audio.changed();
        r.backlight.changed();
        EXPECT_FALSE(r.keys.grabbed.count(c.key));

        c.takeBack(r);
        EXPECT_EQ(r.keys.grabbed, all);
        EXPECT_TRUE(r.hud.keysGivenBack().empty());
        EXPECT_EQ(r.hud.lastError(), std::nullopt);
        r.keys.press(c.key);
        // 0.5 + 1/16 = 0.5625; stepping from the refused 0.5625 would give 0.625.
        EXPECT_DOUBLE_EQ(c.level(r), 0.5625) << "stepped from the real level, not from the refused one";
        DiagnosticLog::flush();
        // The outside changes and the taking back after the refusal must not log it again.
        EXPECT_EQ(DiagnosticLog::tail(8192).count(c.error), 1);
    }
}

// A level whose keys are the only ones served: nothing is taken after the
// refusal, and the status still says why.
TEST(HudErrors, ARefusalOfTheOnlyServedLevelLeavesNothingTaken) {
    Rig r;
    // With volume and keyboard unreadable, the two brightness keys are the whole grabbed set.
    r.audio.level.reset();
    r.backlight.keyboard.reset();
    r.hud.start();
    r.keys.press(MediaKey::brightnessDown);
    r.backlight.refuseLater(Backlight::Level::display, 0.5);
    EXPECT_FALSE(r.hud.isIntercepting());
    EXPECT_TRUE(r.keys.grabbed.empty());
    // The display is still readable, and the refusal must not be replaced by one of the general
    // texts for having nothing to take.
    EXPECT_EQ(r.hud.lastError(), hud_text::displayRefused);
    // Starting again forgets the refusal, so the brightness keys are asked for once more.
    r.hud.start();
    EXPECT_TRUE(r.hud.isIntercepting());
    EXPECT_EQ(r.hud.lastError(), std::nullopt);
}

// X says nothing when the holder of a key lets go: while any key is left
// out it is asked for again every 30 s, and no timer runs otherwise.
TEST(HudGrabs, AKeyLeftOutIsTriedAgainEveryThirtySecondsWhileAnyIsLeftOut) {
    Rig r;
    r.hud.start();
    EXPECT_EQ(r.queue.pendingCount(), 0) << "every key taken: an idle HUD arms nothing";

    r.keys.held = {MediaKey::mute};
    // Every key was taken, so a start() alone would not ask again. Stopping lets go of them, and
    // the new start meets the held one.
    r.hud.stop();
    r.hud.start();
    ASSERT_EQ(r.hud.keysLeftOut(), std::set<MediaKey>{MediaKey::mute});
    const int grabs = r.keys.grabs;
    // Just short of the 30 s, so a retry that comes early fails here; the next 0.1 s completes it.
    r.queue.advance(29.9);
    EXPECT_EQ(r.keys.grabs, grabs);
    r.queue.advance(0.1);
    EXPECT_EQ(r.keys.grabs, grabs + 1);
    // Other grabs in between (a keymap change) do not put the next try off.
    r.queue.advance(20);
    r.keys.keymapChanged();
    EXPECT_EQ(r.keys.grabs, grabs + 2);
    // 20 + 10 s since the last timed try. Had the keymap grab restarted the wait, this one would
    // come only after another 20 s.
    r.queue.advance(10);
    EXPECT_EQ(r.keys.grabs, grabs + 3);

    r.keys.held.clear();
    // This fourth grab gets the missing key, so no further try is queued and the 300 s below add
    // none.
    r.queue.advance(30);
    EXPECT_TRUE(r.keys.grabbed.count(MediaKey::mute));
    EXPECT_TRUE(r.hud.keysLeftOut().empty());
    EXPECT_EQ(r.queue.pendingCount(), 0);
    r.queue.advance(300);
    EXPECT_EQ(r.keys.grabs, grabs + 4);

    // Stopped, or switched off, with a key left out: nothing is tried.
    for (const auto& end : std::vector<std::function<void()>>{[&] { r.hud.stop(); },
                                                              [&] { r.settings.set(key::hudEnabled, false); }}) {
        // The first pass ends stopped and the second switched off; this brings both to the same
        // point, and the start() below then meets the held key.
        r.hud.stop();
        r.settings.set(key::hudEnabled, true);
        r.keys.held = {MediaKey::volumeUp};
        r.hud.start();
        ASSERT_FALSE(r.hud.keysLeftOut().empty());
        end();
        EXPECT_EQ(r.queue.pendingCount(), 0);
    }
}

TEST(HudSteps, AVolumeAboveTheNormalLevelStepsDownFromWhereItIs) {
    Rig r;
    // 1.2 - 0.0625 = 1.1375. Clamping to 1 before the step would give 0.9375, a sudden drop for
    // one press.
    r.audio.level = 1.2;
    r.keys.press(MediaKey::volumeDown);
    EXPECT_DOUBLE_EQ(*r.audio.level, 1.1375);
    // The real level is shown, not a false 100 %.
    EXPECT_EQ(r.last(), hud(1.1375, "speaker.wave.2.fill"));
    // A raise is limited to 1 or to the present level, whichever is higher, so it neither adds to
    // 1.1375 nor pulls it down to 1.
    r.keys.press(MediaKey::volumeUp);
    r.keys.press(MediaKey::volumeUp);
    EXPECT_DOUBLE_EQ(*r.audio.level, 1.1375) << "a raise keeps a level above 1";
    r.keys.press(MediaKey::mute);
    // Muting publishes the device volume unclamped.
    EXPECT_DOUBLE_EQ(r.hud.value(), 1.1375);
}

} // namespace
} // namespace tw::test
