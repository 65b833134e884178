/*
 * Drives the app's launch, reopen and termination logic in-process, with fakes in place of the
 * host, bus name, login item and screens. The fakes and the recording callbacks append to one
 * shared journal, so a test proves the order of events across collaborators by comparing a single
 * list. A test first sets up settings, claim or callbacks, then builds the delegate, calls it and
 * reads the journal, host output, store or log. Time moves only when a test advances the manual
 * queue, which makes the delayed opening of the notch exact.
 */
#include "app_fakes.h"
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "platform/manual_main_queue.h"
#include "shell/app_delegate.h"
#include "shell/login_item_manager.h"
#include "support/fake_screens.h"
#include "support/fake_view_model_directory.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Journal;

// The expected start order, written out by hand so that a change to the sequence in the app fails
// here. The strings match the names the recording services note.
const QStringList serviceOrder = {"SystemActivityMonitor", "MusicManager",      "BatteryManager",
                                  "CalendarManager",       "FullscreenMediaDetector", "ScreenshotWatcher",
                                  "DownloadWatcher",       "ClipboardManager",  "BluetoothMonitor",
                                  "NotchWindowManager",    "HUDManager"};

// Members are initialized in declaration order, so the journal, store and queue come before what
// is built from them. The delegate comes last and is therefore destroyed first, while its
// collaborators still exist.
class Launch : public ::testing::Test {
protected:
    Launch() {
        DiagnosticLog::useFile(home.state() + "/tarnwick.log");
        screens.list = {test::FakeScreens::plain("Screen", 1, QRectF(0, 0, 1920, 1080))};
        // Built here rather than in the member list because it takes the address of the first
        // screen, so the screen list has to be filled first.
        viewModel = std::make_unique<NotchViewModel>(&screens.list.front(),
                                                     NotchViewModel::Dependencies{settings, queue, notifications, screens});
        notches.list = {viewModel.get()};
    }

    // One recorder per service, given by position: moving an entry would note the wrong name for a
    // service.
    LongLivedServices recordingServices() {
        // The inner lambda copies the name, since it runs long after this call's argument is gone.
        auto step = [this](const QString& name) { return [this, name] { journal.note(name); }; };
        return {step("SystemActivityMonitor"), step("MusicManager"),     step("BatteryManager"),
                step("CalendarManager"),       step("FullscreenMediaDetector"), step("ScreenshotWatcher"),
                step("DownloadWatcher"),       step("ClipboardManager"), step("BluetoothMonitor"),
                step("NotchWindowManager"),    step("HUDManager")};
    }

    // In order: preview, file check, self test, diagnostics. The first three only note that they
    // ran; diagnostics returns text, which the delegate is expected to print and follow with an
    // exit.
    CommandLineModes recordingModes() {
        return {[this](const QString& folder) { journal.note("preview " + folder); },
                [this](const QString& path) { journal.note("check " + path); },
                [this] { journal.note("self test"); },
                [this] {
                    journal.note("diagnostics");
                    return QStringLiteral("REPORT");
                }};
    }

    // Builds a delegate from the fixture's current state, so settings and callbacks a test wants
    // have to be in place before the call. A further call replaces the previous delegate and
    // leaves earlier references to it dangling. Without an argument all modes are empty, as in a
    // build that lacks them.
    AppDelegate& delegate(CommandLineModes modes = {}) {
        app = std::make_unique<AppDelegate>(AppDelegate::Dependencies{
            settings, queue, host, instance, loginItems, notches, std::move(modes), recordingServices(),
            [this](bool show) { journal.note(show ? "status bar shown" : "status bar hidden"); },
            showSettings, [this] { journal.note("stop pointer tracking"); }, [this] { journal.note("stop camera"); }});
        return *app;
    }

    QString logText() {
        // Flushed first so that lines still waiting to be written are in the tail.
        DiagnosticLog::flush();
        return DiagnosticLog::tail(4096);
    }

    test::TempHome home;
    Journal journal;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    test::FakeAppHost host{journal};
    test::FakeSingleInstance instance{journal};
    test::FakeLoginItem loginItem{journal};
    test::FakeSystemLog systemLog;
    LoginItemManager loginItems{loginItem, systemLog, instance, host, queue};
    test::FakeScreens screens;
    std::unique_ptr<NotchViewModel> viewModel;
    test::ListedViewModels notches;
    // Empty unless a test assigns it, which stands for an app with no settings window to show.
    std::function<void()> showSettings;
    std::unique_ptr<AppDelegate> app;
};

TEST_F(Launch, PlainStartClaimsTheSessionThenStartsEveryServiceInOrder) {
    settings.set(key::launchAtLogin, true);
    delegate().applicationDidFinishLaunching({});

    // Fourteen entries in all: the claim, the eleven services, the status bar item, then the login
    // item, which is registered because the setting is on and the fake starts out disabled.
    QStringList expected = QStringList{"acquire"} + serviceOrder;
    expected << "status bar shown" << "register";
    EXPECT_EQ(journal.entries, expected);
    EXPECT_FALSE(host.exitStatus);
}

TEST_F(Launch, MenuBarIconOffMakesTheItemWithoutShowingIt) {
    settings.set(key::menubarIcon, false);
    delegate().applicationDidFinishLaunching({});
    EXPECT_TRUE(journal.entries.contains("status bar hidden"));
}

// Covers all four combinations; a call is due only in the two where setting and login item
// disagree.
TEST_F(Launch, TheLoginItemIsChangedOnlyWhenItDiffersFromTheSetting) {
    const std::vector<std::tuple<bool, bool, QStringList>> cases = {
        {true, false, {"register"}}, {true, true, {}}, {false, true, {"unregister"}}, {false, false, {}}};
    for (const auto& [setting, enabled, calls] : cases) {
        settings.set(key::launchAtLogin, setting);
        loginItem.enabled = enabled;
        journal.entries.clear();
        delegate().applicationDidFinishLaunching({});
        QStringList seen = journal.entries;
        // A launch also notes the claim, the services and the status bar, so everything but the
        // login item calls is dropped before comparing.
        seen.removeIf([](const QString& e) { return e != "register" && e != "unregister"; });
        EXPECT_EQ(seen, calls) << setting << enabled;
    }
}

// The two services are assigned in reverse order, yet run as music, then clipboard. Empty ones
// still appear among the names but are skipped when the sequence runs.
TEST_F(Launch, TheLongLivedOrderIsFixedAndMissingServicesKeepTheirPlace) {
    LongLivedServices some;
    some.clipboardManager = [this] { journal.note("ClipboardManager"); };
    some.musicManager = [this] { journal.note("MusicManager"); };
    const StartupSequence sequence = longLivedServiceSequence(some);
    EXPECT_EQ(sequence.names(), serviceOrder);
    sequence.run();
    EXPECT_EQ(journal.entries, (QStringList{"MusicManager", "ClipboardManager"}));
}

struct ModeCase {
    const char* name;
    QStringList arguments;
    QStringList journal;
    QString output;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class Modes : public Launch, public ::testing::WithParamInterface<ModeCase> {};

// The exact journal match shows that no claim was made and no service started.
TEST_P(Modes, AModeRunsAloneAndStartsNothing) {
    delegate(recordingModes()).applicationDidFinishLaunching(GetParam().arguments);
    EXPECT_EQ(journal.entries, GetParam().journal);
    EXPECT_EQ(host.output, GetParam().output);
    // An absent key reads as an invalid QVariant, so this checks that a mode leaves the
    // first-launch mark unset.
    EXPECT_EQ(store.values.value("hasCompletedOnboarding"), QVariant());
}

// With two modes given, a fixed precedence decides, not the position: the file check wins although
// the self test comes first, and the self test wins over a leading diagnostics option.
INSTANTIATE_TEST_SUITE_P(
    Table, Modes,
    ::testing::Values(ModeCase{"previewWithSelfTest", {"--render-preview", "/out", "--self-test"}, {"preview /out"}, ""},
                      ModeCase{"fileProbeWithSelfTest", {"--self-test", "--check-file", "/x y"}, {"check /x y"}, ""},
                      ModeCase{"selfTestWithDiagnostics", {"--diagnostics", "--self-test"}, {"self test"}, ""},
                      ModeCase{"diagnosticsPrintsAndExits", {"--diagnostics"}, {"diagnostics", "exit 0"}, "REPORT\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Both options need a value after them. As the last argument they have none, and the launch goes
// on as if they were not there; the first two journal entries are enough to tell.
TEST_F(Launch, AFolderOrFileOptionLastIsAPlainStart) {
    for (const char* option : {"--render-preview", "--check-file"}) {
        journal.entries.clear();
        delegate(recordingModes()).applicationDidFinishLaunching({QString::fromUtf8(option)});
        EXPECT_EQ(journal.entries.mid(0, 2), (QStringList{"acquire", "SystemActivityMonitor"})) << option;
    }
}

// The status depends on the mode: 1 for the preview and the self test, 0 for the file check and
// diagnostics.
TEST_F(Launch, AModeThisBuildLacksSaysSoAndEndsWithItsFailureStatus) {
    const std::vector<std::pair<QStringList, int>> cases = {
        {{"--render-preview", "/out"}, 1}, {{"--check-file", "/p"}, 0}, {{"--self-test"}, 1}, {{"--diagnostics"}, 0}};
    for (const auto& [arguments, status] : cases) {
        journal.entries.clear();
        host.errors.clear();
        delegate().applicationDidFinishLaunching(arguments);
        EXPECT_EQ(journal.entries, QStringList{QStringLiteral("exit %1").arg(status)}) << arguments.join(' ').toStdString();
        EXPECT_EQ(host.errors, "Tarnwick: " + arguments.first() + " is not available in this build\n");
    }
}

// The hand-over comes before the first-launch mark, so the store stays untouched by the second
// process.
TEST_F(Launch, ASecondLaunchHandsOverToTheFirstAndStartsNothing) {
    instance.claim = SingleInstance::Claim::heldElsewhere;
    delegate().applicationDidFinishLaunching({});
    EXPECT_EQ(journal.entries, (QStringList{"acquire", "ask to reopen", "exit 0"}));
    EXPECT_FALSE(store.values.contains("hasCompletedOnboarding"));
}

TEST_F(Launch, AHolderThatDoesNotAnswerIsAFailure) {
    instance.claim = SingleInstance::Claim::heldElsewhere;
    instance.otherAnswers = false;
    delegate().applicationDidFinishLaunching({});
    EXPECT_EQ(journal.entries, (QStringList{"acquire", "ask to reopen", "exit 1"}));
    EXPECT_TRUE(host.errors.contains("does not answer"));
}

// HUDManager is last in the order, so its entry shows that the sequence ran to its end.
TEST_F(Launch, WithoutASessionBusTheAppStillRuns) {
    instance.claim = SingleInstance::Claim::unavailable;
    delegate().applicationDidFinishLaunching({});
    EXPECT_TRUE(journal.entries.contains("HUDManager"));
    EXPECT_TRUE(logText().contains("[app] no session bus"));
}

TEST_F(Launch, FirstLaunchMarksOnboardingAndOpensTheNotchOneSecondLater) {
    std::optional<QString> changedKey;
    auto subscription = notifications.observe(notice::settingsChanged, [&](const Notification& n) { changedKey = n.key; });
    delegate().applicationDidFinishLaunching({});

    EXPECT_TRUE(settings.get(key::hasCompletedOnboarding));
    EXPECT_EQ(changedKey, "hasCompletedOnboarding");
    // The two steps add up to one second: still closed at 0.99, open at 1.0.
    queue.advance(0.99);
    EXPECT_EQ(viewModel->notchState(), NotchState::closed);
    queue.advance(0.01);
    EXPECT_EQ(viewModel->notchState(), NotchState::open);
}

TEST_F(Launch, LaterLaunchesDoNotOpenTheNotch) {
    settings.set(key::hasCompletedOnboarding, true);
    // Counted after the mark is stored above, so any further write comes from the launch itself.
    const int writes = store.writes;
    delegate().applicationDidFinishLaunching({});
    queue.advance(5);
    EXPECT_EQ(viewModel->notchState(), NotchState::closed);
    EXPECT_EQ(store.writes, writes);
}

// Advancing two seconds passes the moment of the delayed opening with an empty list, which must do
// no harm; the mark is stored all the same.
TEST_F(Launch, FirstLaunchWithoutAnyNotchOpensNothing) {
    notches.list.clear();
    delegate().applicationDidFinishLaunching({});
    queue.advance(2);
    EXPECT_TRUE(settings.get(key::hasCompletedOnboarding));
}

// Terminated before the queue has moved, so the opening is still pending. Advancing past its one
// second then shows that it was dropped.
TEST_F(Launch, TerminationStopsPointerTrackingThenTheCameraAndDropsThePendingOpen) {
    AppDelegate& app = delegate();
    app.applicationDidFinishLaunching({});
    journal.entries.clear();
    app.applicationWillTerminate();
    EXPECT_EQ(journal.entries, (QStringList{"stop pointer tracking", "stop camera"}));
    queue.advance(2);
    EXPECT_EQ(viewModel->notchState(), NotchState::closed);
}

TEST_F(Launch, ReopenShowsTheSettingsWindowOrLogsThatItCannot) {
    // The first half goes through the handler that the launch installs on the instance; the second
    // calls a new delegate directly, without launching it.
    AppDelegate& withoutWindow = delegate();
    withoutWindow.applicationDidFinishLaunching({});
    ASSERT_TRUE(instance.onReopen);
    instance.onReopen();
    EXPECT_TRUE(logText().contains("[app] asked to reopen"));

    int shown = 0;
    showSettings = [&] { ++shown; };
    EXPECT_TRUE(delegate().applicationShouldHandleReopen());
    EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace tw
