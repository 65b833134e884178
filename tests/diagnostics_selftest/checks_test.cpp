/*
 * Runs the self-test groups, the report, the file probe and the overlay store inside the test
 * process, with fakes in place of system services. Most tests take one path: a fake is given its
 * values, the real object is built on it, a SelfTestChecks group judges that object, and SelfTest
 * passes its output line by line to a callback that collects it in lines. Expectations then match
 * the text, so the [PASS], [FAIL] or [SKIP] mark and the detail in brackets are both under test.
 * Tests that run a group repeatedly clear lines in between, and many also check that the user's
 * state is left as it was.
 */
#include "diagnostics/diagnostics_facts.h"
#include "diagnostics/diagnostics_report.h"
#include "diagnostics/file_access_probe.h"
#include "diagnostics/self_test.h"
#include "diagnostics/self_test_checks.h"
#include "game/breakout_game.h"
#include "media/apple_script_runner.h"
#include "monitors/battery_manager.h"
#include "monitors/hud_manager.h"
#include "platform/status_item.h"
#include "platform/overlay_defaults_store.h"
#include "shelf/clipboard_manager.h"
#include "support/fake_audio_output.h"
#include "support/fake_backlight.h"
#include "support/fake_clipboard.h"
#include "support/fake_frontmost_app.h"
#include "support/fake_media_keys.h"
#include "support/fake_power_sources.h"
#include "support/recording_notches.h"
#include "support/shelf_fixture.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Settings, queue, shelf, bookmarks and home come from the base fixture. GoogleTest builds a new
// fixture for each test and each parameter, so nothing carries over between them; loops inside one
// test do share it.
class SelfTestOnFakes : public test::ShelfFixture {
protected:
    test::FakeClipboard clipboard;
    test::FakeFrontmostApp frontmost;
    QStringList lines;
    // Keep this below lines: the callback appends to that list, and members are built from top to
    // bottom and destroyed in reverse.
    SelfTest selfTest{[this](const QString& line) { lines.append(line); }};
    test::RecordingNotches notches{1};
};

// The maximum is fixed at 100, so the capacity passed in is also the percentage: 42 of 100 is
// shown as 42%. The state is battery power, which the "plugged in: false" line depends on.
PowerSources::Description internalBattery(qint64 percent) {
    return {{powersource::typeKey, powersource::internalBattery},
            {powersource::currentCapacityKey, percent},
            {powersource::maxCapacityKey, qint64(100)},
            {powersource::stateKey, powersource::batteryPower}};
}

struct BatteryCase {
    // Used as the suffix of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    // No value means the source gave no answer; a vector is an answer, even if no entry in it is
    // an internal battery. The two lead to different [SKIP] lines.
    std::optional<std::vector<PowerSources::Description>> reported;
    bool managerStarted;
    bool answered;
    QString line;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const BatteryCase& c, std::ostream* os) { *os << c.name; }

class BatteryGroup : public SelfTestOnFakes, public ::testing::WithParamInterface<BatteryCase> {};

// The group waits until UPower answered and the battery service agrees; it
// fails only where the system reports a battery the notch would not show.
TEST_P(BatteryGroup, ChecksTheBatteryAgainstWhatTheSystemReports) {
    test::FakePowerSources sources;
    sources.sources = GetParam().reported;
    BatteryManager battery(sources, settings, queue, notches);
    // An unstarted manager has not taken over the source's reading, which is how the case of a
    // battery that is not shown is made.
    if (GetParam().managerStarted) battery.start();
    EXPECT_EQ(SelfTestChecks::batteryAnswered(battery, sources), GetParam().answered);
    // The last argument is the waiting time quoted in the output: 5 here gives "within 5 s" in the
    // silent case.
    SelfTestChecks::battery(selfTest, battery, sources, 5);
    // The first line is the [INFO] reading and the second the verdict. The size is asserted first
    // because indexing past the end of the list is not allowed.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], GetParam().line);
}

// In the last case the source reports 42 of 100, but the manager was not started and still shows
// 100%. The values disagree, so the group answers [FAIL] with the manager's number, not the
// system's.
INSTANTIATE_TEST_SUITE_P(
    Table, BatteryGroup,
    ::testing::Values(
        BatteryCase{"silent", std::nullopt, true, false, "[SKIP] battery was detected  (UPower did not answer within 5 s)"},
        BatteryCase{"desktop",
                    std::vector<PowerSources::Description>{{{powersource::typeKey, QStringLiteral("UPower device")}}},
                    true, true, "[SKIP] battery was detected  (UPower reports no internal battery on this machine)"},
        BatteryCase{"laptop", std::vector{internalBattery(42)}, true, true, "[PASS] battery was detected  (42%)"},
        BatteryCase{"notShown", std::vector{internalBattery(42)}, false, false,
                    "[FAIL] battery was detected  (100%)"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SelfTestOnFakes, TheBatteryLineShowsTheLevelTheSystemReported) {
    test::FakePowerSources sources;
    sources.sources = std::vector{internalBattery(42)};
    BatteryManager battery(sources, settings, queue, notches);
    battery.start();
    SelfTestChecks::battery(selfTest, battery, sources, 5);
    EXPECT_EQ(lines.value(0), "[INFO] battery: 42%, plugged in: false");
}

struct VolumeCase {
    const char* name;
    std::optional<double> level;
    // Tells apart the two cases without a level: a server that answered but gave no volume fails,
    // while no server at all is skipped.
    bool reached;
    QString line;
};
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

class VolumeGroup : public SelfTestOnFakes, public ::testing::WithParamInterface<VolumeCase> {};

// No sound server is the desktop's choice; one that answers with no output
// volume is a fault the volume keys would meet.
TEST_P(VolumeGroup, ReadsTheVolumeTheSoundServerGave) {
    test::FakeMediaKeys keys;
    test::FakeAudioOutput audio;
    audio.level = GetParam().level;
    test::FakeBacklight backlight;
    // The HUD is not started, so its volume has to be available from construction or on request: a
    // level of 0.42 must already count as answered.
    HUDManager hud({settings, queue, notches, keys, audio, backlight});
    EXPECT_EQ(SelfTestChecks::volumeAnswered(hud), GetParam().level.has_value());
    SelfTestChecks::displayControls(selfTest, hud, GetParam().reached, 5);
    // The group is handed the whole HUD, so the volume line is looked for anywhere in the output
    // rather than at a fixed position.
    EXPECT_TRUE(lines.contains(GetParam().line)) << lines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, VolumeGroup,
    ::testing::Values(
        VolumeCase{"read", 0.42, true, "[PASS] volume is readable through the sound server  (42%)"},
        VolumeCase{"noOutput", std::nullopt, true,
                   "[FAIL] volume is readable through the sound server  (the server gave no default output's volume)"},
        VolumeCase{"noServer", std::nullopt, false,
                   "[SKIP] volume is readable through the sound server  (no sound server answered within 5 s)"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The HUD group judges what the HUD does, not what the settings read: a
// category switched off gives its keys back and leaves the others' held;
// with no keys held there is nothing to judge. Keys may be held only where
// they reach the process: in an X11 session, not in a Wayland one.
TEST_F(SelfTestOnFakes, TheHudGroupSwitchesEachCategoryAsTheUserWould) {
    // The third value starts as an X11 session, so that keys are taken, and turns into a Wayland
    // one afterwards. That produces the forbidden state of keys held where none can arrive.
    enum class Session { x11, wayland, waylandAfterTheGrabs };
    struct Case {
        const char* name;
        std::optional<double> volume, display, keyboard;
        // Fragments searched for in the joined output, not whole lines. Some stop at "holds volume
        // up" so that the rest of the list of held keys is left open.
        QStringList expected;
        Session session = Session::x11;
    };
    const Case cases[] = {
        {"every level",
         0.5,
         0.5,
         0.5,
         {"[PASS] the HUD never intercepts without Accessibility  (X11 key grabs need no Accessibility trust; the HUD "
          "holds volume up",
          "[PASS] every HUD category can be switched independently  (the volume keys, the brightness keys, the keyboard "
          "backlight keys)"}},
        {"volume alone",
         0.5,
         std::nullopt,
         std::nullopt,
         {"[PASS] every HUD category can be switched independently  (the volume keys)"}},
        {"no level to change",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"[PASS] the HUD never intercepts without Accessibility  (X11 key grabs need no Accessibility trust; the HUD "
          "holds no keys)",
          "[SKIP] every HUD category can be switched independently  (the HUD holds no keys here: No volume, display "
          "brightness or keyboard backlight can be read on this computer, so no key is taken)"}},
        {"a Wayland session",
         0.5,
         0.5,
         0.5,
         {"[PASS] the HUD never intercepts without Accessibility  (a Wayland session, where no key reaches an X client; "
          "the HUD holds no keys)"},
         Session::wayland},
        {"keys held where they reach nothing",
         0.5,
         0.5,
         0.5,
         {"[FAIL] the HUD never intercepts without Accessibility  (a Wayland session, where no key reaches an X client; "
          "the HUD holds volume up"},
         Session::waylandAfterTheGrabs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // Off is the value that a group switching everything on and leaving it there would lose.
        // The first case still expects the brightness keys to be judged, so the group must switch
        // this category on itself and then restore it.
        settings.set(key::hudShowsBrightness, false);
        test::FakeMediaKeys keys;
        keys.wayland = c.session == Session::wayland;
        test::FakeAudioOutput audio;
        audio.level = c.volume;
        test::FakeBacklight backlight;
        backlight.display = c.display;
        backlight.keyboard = c.keyboard;
        HUDManager hud({settings, queue, notches, keys, audio, backlight});
        hud.start();
        // This has to come after start(): set earlier, it would be the plain Wayland case, in
        // which the HUD takes no keys.
        if (c.session == Session::waylandAfterTheGrabs) keys.wayland = true;
        SelfTestChecks::hud(selfTest, hud, settings);
        const QString out = lines.join('\n');
        for (const QString& line : c.expected) EXPECT_TRUE(out.contains(line)) << out.toStdString();
        EXPECT_FALSE(settings.get(key::hudShowsBrightness)) << "the user's switch is put back";
        settings.set(key::hudShowsBrightness, true);
    }
}

// The report group records failures in the runner's store and expects the
// report to show them, as the settings page and --diagnostics do.
class ReportGroup : public SelfTestOnFakes {
protected:
    // Copies the runner's failures as they stand at the moment of the call. With false they are
    // left out, which imitates a report that is not connected to the runner.
    DiagnosticsReport::Content build(bool readsTheRunner) {
        DiagnosticsFacts facts;
        facts.logFile = home.state() + "/test.log";
        if (readsTheRunner)
            for (const auto& f : errors.current()) facts.scriptFailures.push_back({f.application, f.message, {}});
        return diagnostics::build(facts);
    }
    ScriptErrors errors{queue.clock()};
};

TEST_F(ReportGroup, PassesWhenTheReportReadsTheScriptRunnersRecordsAndLeavesNoneBehind) {
    // The report is given a function rather than finished content, so failures the group records
    // after this line can still appear in it.
    DiagnosticsReport report([this] { return build(true); }, queue.clock());
    SelfTestChecks::diagnosticsReport(selfTest, report, errors);
    EXPECT_TRUE(selfTest.failures().isEmpty()) << lines.join('\n').toStdString();
    // The group's own records must be gone from the store, and the text asked for afterwards must
    // no longer name the application they were filed under.
    EXPECT_TRUE(errors.current().empty());
    EXPECT_FALSE(report.plainText().contains("Google Chrome"));
}

TEST_F(ReportGroup, FailsWhenTheReportNeverReadsThem) {
    DiagnosticsReport report([this] { return build(false); }, queue.clock());
    SelfTestChecks::diagnosticsReport(selfTest, report, errors);
    // Joining with a bar makes this an exact match on one failure: a second one would add "|" and
    // its name.
    EXPECT_EQ(selfTest.failures().join('|'), "an Automation refusal says where to fix it");
}

// Pure logic of this build: nothing to skip for want of a facility, and
// nothing fails on a sound build.
TEST_F(SelfTestOnFakes, TheGroupsOfPureLogicRunAndPass) {
    SelfTestChecks::browserMedia(selfTest, {});
    SelfTestChecks::pageAccess(selfTest, {}, settings);
    SelfTestChecks::sampleAgenda(selfTest);
    SelfTestChecks::meetingLinks(selfTest);
    SelfTestChecks::themes(selfTest);
    EXPECT_TRUE(selfTest.failures().isEmpty()) << lines.join('\n').toStdString();
    // Without this, a group that skipped its checks would also show no failures and seem to pass.
    EXPECT_EQ(selfTest.skipped(), 0) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("[PASS] an empty day is only filled when the setting is on"));
    EXPECT_TRUE(lines.contains("[PASS] built-in themes are available  (6)"));
}

// A tray item that keeps its title, with a host that shows it or not and
// reads the title back as it comes or not.
struct TitledItem final : StatusItem {
    bool installed = true;
    QString title;
    bool isHostAvailable() const override { return true; }
    bool isInstalled() const override { return installed; }
    void install(std::vector<StatusMenuEntry>, std::function<void()>) override { installed = true; }
    void remove() override { installed = false; }
    void setImage(const StatusImage&) override {}
    void setTitle(const QString& t) override { title = t; }
    void setEntry(int, const QString&, bool) override {}
};

// The readout goes through the item the panel shows; where no panel shows
// it, or the icon is off, there is nothing to check.
TEST_F(SelfTestOnFakes, TheMenuBarReadoutGoesThroughAShownItem) {
    struct Case {
        const char* what;
        // In the "icon off" case shown is true and the expected reason is still the icon, so a
        // missing or uninstalled item takes precedence over the question of a panel.
        bool made, installed, shown, readsBack;
        QString line;
    };
    const QString name = "the menu bar can be given a readout";
    const std::vector<Case> cases{
        {"no item", false, false, false, true, "[SKIP] " + name + "  (the menu bar icon is off)"},
        {"icon off", true, false, true, true, "[SKIP] " + name + "  (the menu bar icon is off)"},
        {"no host", true, true, false, true, "[SKIP] " + name + "  (no panel on this desktop shows tray items)"},
        {"shown", true, true, true, true, "[PASS] " + name + "  (the panel reads \"42%\")"},
        {"text lost", true, true, true, false, "[FAIL] " + name + "  (the panel reads \"\")"},
    };
    for (const Case& c : cases) {
        lines.clear();
        TitledItem item;
        item.installed = c.installed;
        // The leading space matters: the readout callback trims it to "7", yet the item must end
        // with " 7", so putting back the trimmed readout would not be enough.
        item.title = " 7";
        // Holds a pointer to item and callbacks that refer to it and to c, so it must not outlive
        // this pass of the loop.
        SelfTestChecks::TrayReadout tray{
            .item = c.made ? &item : nullptr,
            .shown = [&] { return c.shown; },
            .readout = [&] { return c.readsBack ? item.title.trimmed() : QString(); },
        };
        SelfTestChecks::menuBarReadout(selfTest, tray);
        // Comparing the joined output also proves that the group wrote one line and nothing more.
        EXPECT_EQ(lines.join('\n'), c.line) << c.what;
        if (c.readsBack) {
            EXPECT_EQ(item.title, " 7") << c.what << ": the item's own readout is given back";
        }
    }
}

// The round trip runs on a selection of the test's own name; only the text
// written coming back passes.
TEST_F(SelfTestOnFakes, TheClipboardRoundTripPassesOnlyWhenTheTextComesBack) {
    struct Case {
        const char* what;
        // Takes the selection's name and the text to write, and returns what was read back, or no
        // value if nothing came. The "no display" case leaves the function itself empty; calling
        // that would throw, so the group has to test it first.
        std::function<std::optional<QString>(const QString&, const QString&)> roundTrip;
        QString line;
    };
    // Declared outside the loop because the first case stores the selection's name here through a
    // reference, and it is read after the last case. The other cases do not write to it.
    QString asked;
    const std::vector<Case> cases{
        {"back as written",
         [&](const QString& selection, const QString& text) {
             asked = selection;
             return std::optional<QString>(text);
         },
         "[PASS] a pasteboard round trip preserves text"},
        {"changed on the way", [](const QString&, const QString&) { return std::optional<QString>("self test"); },
         "[FAIL] a pasteboard round trip preserves text"},
        {"no answer", [](const QString&, const QString&) { return std::optional<QString>(); },
         "[FAIL] a pasteboard round trip preserves text  (nothing came back)"},
        {"no display", {}, "[FAIL] a pasteboard round trip preserves text  (nothing came back)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        ClipboardManager history(settings, queue, clipboard, frontmost, *shelf);
        SelfTestChecks::clipboard(selfTest, history, c.roundTrip);
        // value(0) gives an empty string when nothing was written, so a silent group fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(lines.value(0), c.line);
    }
    EXPECT_EQ(asked, "tarnwick.selftest.clip");
}

// The hint's switch is written off, read back, and left as it was found.
TEST_F(SelfTestOnFakes, ThePageAccessHintCanBeSwitchedOffAndIsLeftAsItWas) {
    // Both starting values are needed: true catches a group that leaves the hint off, false one
    // that always turns it back on.
    for (const bool stored : {true, false}) {
        settings.set(key::showPageAccessHint, stored);
        lines.clear();
        SelfTestChecks::pageAccess(selfTest, {}, settings);
        EXPECT_TRUE(lines.contains("[PASS] the page-access hint can be switched off")) << lines.join('\n').toStdString();
        EXPECT_EQ(settings.get(key::showPageAccessHint), stored);
    }
}

TEST_F(SelfTestOnFakes, ShelfRoundTripLeavesTheShelfAsItWasAndNeverTakesTheUsersItem) {
    const QString mine = userFile("parked.txt");
    ASSERT_TRUE(shelf->add(url(mine), false));
    SelfTestChecks::shelfRoundTrip(selfTest, *shelf, home.path());
    // The group adds and removes an item of its own beside this one, so a clean-up that emptied
    // the whole shelf would show here.
    EXPECT_EQ(itemNames(), QStringList{"parked.txt"});
    EXPECT_TRUE(selfTest.failures().isEmpty()) << lines.join('\n').toStdString();
    // The group works with a real file in the folder it is given, and must delete that as well as
    // the shelf item.
    EXPECT_FALSE(QFile::exists(home.path() + "/tarnwick-selftest.txt"));

    // The user parked a file of the test's name: the group fails, the item stays.
    const QString same = userFile("tarnwick-selftest.txt", "the user's own");
    ASSERT_TRUE(shelf->add(url(same), false));
    lines.clear();
    SelfTestChecks::shelfRoundTrip(selfTest, *shelf, home.path());
    // The newest item comes first. The user's file has the very path the group would use, so the
    // group's add is refused, and it must then not remove an item it did not add.
    EXPECT_EQ(itemNames(), (QStringList{"tarnwick-selftest.txt", "parked.txt"}));
    EXPECT_TRUE(lines.contains("[FAIL] a file can be added to the shelf"));
}

TEST_F(SelfTestOnFakes, FileProbeTakesAndGivesBackOnlyWhatItAdded) {
    const QString mine = userFile("parked.txt");
    ASSERT_TRUE(shelf->add(url(mine), false));
    const QString other = userFile("other.bin", "12345678901");

    const QStringList probed = FileAccessProbe::run(other, *shelf, bookmarks);
    // The count is taken while the probed file is on the shelf: the parked item plus this one
    // makes 2. The check of the names below shows that it was taken off again.
    EXPECT_TRUE(probed.contains("ShelfManager.add: true, shelf now holds 2"));
    // The file has 11 bytes, so this line reports a short read from the start, while the size line
    // gives the full length.
    EXPECT_TRUE(probed.contains("first bytes readable: 8"));
    EXPECT_TRUE(probed.contains("size: 11"));
    EXPECT_EQ(itemNames(), QStringList{"parked.txt"});

    // Probing a file already on the shelf makes the add return false and leaves the count at 1.
    // The probe must use that result to decide on removal, or it would take the user's item away.
    const QStringList again = FileAccessProbe::run(mine, *shelf, bookmarks);
    EXPECT_TRUE(again.contains("ShelfManager.add: false, shelf now holds 1"));
    EXPECT_EQ(itemNames(), QStringList{"parked.txt"});
}

TEST_F(SelfTestOnFakes, FileProbePrintsANameWithALineFeedOnOneLine) {
    const QString odd = userFile("two\nlines.txt", "x");
    const QStringList probed = FileAccessProbe::run(odd, *shelf, bookmarks);
    // The line feed is printed as a backslash followed by n, two visible characters, so each entry
    // remains one line of output.
    EXPECT_EQ(probed.value(1), "path: " + home.path() + "/two\\nlines.txt");
    EXPECT_TRUE(probed.filter(QStringLiteral("\n")).isEmpty()) << probed.join('|').toStdString();
    // Escaping applies to the printed text only: the file is still found under its real name.
    EXPECT_TRUE(probed.contains("fileExists: true"));
}

TEST_F(SelfTestOnFakes, GamePassesOnAFreshGameAndLeavesTheStoredBestScore) {
    // A known score is stored first, so a result written during the checks and not taken back
    // would show up as something other than 7.
    settings.set(key::gameHighScore, 7);
    BreakoutGame game(settings, 42);
    SelfTestChecks::game(selfTest, game, settings);
    EXPECT_TRUE(selfTest.failures().isEmpty()) << lines.join('\n').toStdString();
    // The exact count notices a check that is dropped or silently not reached, so it has to change
    // whenever the group gains or loses a line.
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(settings.get(key::gameHighScore), 7);
}

TEST(OverlayStore, ReadsThroughAndKeepsEveryWriteInMemory) {
    test::MemoryDefaultsStore base;
    base.setValue("kept", 1);
    base.setValue("removed", "x");
    OverlayDefaultsStore overlay(base);
    EXPECT_EQ(overlay.value("kept"), QVariant(1));
    overlay.setValue("kept", 2);
    overlay.setValue("new", true);
    // The overlay has to remember the removal itself. If it merely dropped a value of its own, the
    // next lookup would fall through to the base and find "x" again.
    overlay.remove("removed");
    EXPECT_EQ(overlay.value("kept"), QVariant(2));
    EXPECT_EQ(overlay.value("new"), QVariant(true));
    EXPECT_FALSE(overlay.contains("removed"));
    // The base must show none of the three changes: the old value 1, no "new" key, and "removed"
    // still present.
    EXPECT_EQ(base.value("kept"), QVariant(1));
    EXPECT_FALSE(base.contains("new"));
    EXPECT_EQ(base.value("removed"), QVariant("x"));
}

} // namespace
} // namespace tw
