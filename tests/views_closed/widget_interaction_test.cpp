/*
 * Checks what happens when someone points at or clicks a widget in the closed notch, and how long
 * its readout stays subscribed. A test stores the widgets in the settings, shows the notch and
 * sends clicks or hovers through the host. The fakes record launches, location requests,
 * subscriptions and reads, and the assertions compare those records. The last test puts a
 * reporting workspace between the widget and the desktop, to follow a failed launch from the click
 * to the notice and the log.
 */
#include "core/desktop_applications.h"
#include "core/diagnostic_log.h"
#include "feeds/reporting_workspace.h"
#include "support/closed_fixture.h"
#include "support/fake_view_model_directory.h"
#include "support/fake_workspace.h"

namespace tw::test {
namespace {

struct WidgetClickTest : ClosedViewTest {
    // The right side is written even when it is left out, so widgets from the default settings
    // cannot add subscribers or take clicks.
    void showWidgets(std::vector<NotchWidget> left, std::vector<NotchWidget> right = {}) {
        settings.set(key::idleLeftWidgets, left);
        settings.set(key::idleRightWidgets, right);
        show();
    }
};

TEST_F(WidgetClickTest, EachKindRunsItsActionWithoutOpeningTheNotch) {
    showWidgets({NotchWidget::clock, NotchWidget::cpu, NotchWidget::nowPlaying},
                {NotchWidget::disk, NotchWidget::battery, NotchWidget::weather});
    host->clickOn("widget.Clock");
    host->clickOn("widget.CPU");
    host->clickOn("widget.Now playing");
    host->clickOn("widget.Disk");
    host->clickOn("widget.Battery");
    host->clickOn("widget.Weather");
    // Six clicks give five launches, because the player is opened by another route and counted on
    // its own. The indexes follow the order of the clicks without it: Disk is the fourth click but
    // launched[2]. The size is asserted first, since the lines below would otherwise read past the
    // end.
    ASSERT_EQ(sources.launched.size(), 5u);
    EXPECT_TRUE(sources.launched[0].contains("org.gnome.Calendar"));
    EXPECT_TRUE(sources.launched[1].contains("org.gnome.SystemMonitor"));
    EXPECT_TRUE(sources.launched[2].contains("org.gnome.Nautilus"));
    EXPECT_TRUE(sources.launched[3].contains("gnome-power-panel"));
    // An entry is a list of strings. The weather is compared as a whole list, so a second name in
    // it would fail; the others are only searched for one name.
    EXPECT_EQ(sources.launched[4], QStringList{"org.gnome.Weather"});
    EXPECT_EQ(sources.playingAppOpens, 1);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(vm->notchState(), NotchState::closed);

    // Beside the widgets, a click on the body still opens it.
    host->click(host->frame("closed.housing").center());
    EXPECT_EQ(opens, 1);
}

// Unlike the clicks above, this one is meant to open the notch, and it must also select the tab.
TEST_F(WidgetClickTest, FocusTimerOpensTheNotchOnTheFocusTab) {
    showWidgets({NotchWidget::focusTimer});
    host->clickOn("widget.Focus timer");
    EXPECT_EQ(vm->notchState(), NotchState::open);
    EXPECT_EQ(vm->currentTab(), NotchTab::focus);
}

TEST_F(WidgetClickTest, WiFiAsksForLocationAccessUntilItHasIt) {
    showWidgets({NotchWidget::wifi});
    host->clickOn("widget.Wi-Fi");
    // The first click asks for access and launches nothing. After access is given, the count must
    // stay at 1 while the launches grow.
    EXPECT_EQ(readouts.locationRequests, 1);
    EXPECT_TRUE(sources.launched.empty());
    readouts.weatherState.isLocationAuthorized = true;
    emit readouts.changed();
    host->advance(0);
    host->clickOn("widget.Wi-Fi");
    EXPECT_EQ(readouts.locationRequests, 1);
    ASSERT_EQ(sources.launched.size(), 1u);
    EXPECT_TRUE(sources.launched[0].contains("gnome-wifi-panel"));

    // Without a location service there is nothing to grant: the network settings open.
    readouts.weatherState.isLocationAuthorized = false;
    readouts.weatherState.isLocationAvailable = false;
    emit readouts.changed();
    host->advance(0);
    EXPECT_EQ(host->texts(), QStringList{"Offline"});
    host->clickOn("widget.Wi-Fi");
    EXPECT_EQ(readouts.locationRequests, 1);
    ASSERT_EQ(sources.launched.size(), 2u);
    EXPECT_TRUE(sources.launched[1].contains("nm-connection-editor"));
}

TEST_F(WidgetClickTest, WidgetsGrowUnderThePointerExceptTheMoon) {
    showWidgets({NotchWidget::clock, NotchWidget::clock, NotchWidget::moonPhase});
    const auto clocks = host->findAll("widget.Clock");
    ASSERT_EQ(clocks.size(), 2u);
    const QRectF first = host->frame(*clocks[0]), second = host->frame(*clocks[1]);
    host->hover(first.center());
    // Looks in the middle of the growth, where the width must lie strictly between its start and
    // its end. A jump straight to 1.06 would fail here; the next advance goes past the end of the
    // animation.
    host->advance(0.075);
    const double midway = host->frame(*host->findAll("widget.Clock")[0]).width() / first.width();
    EXPECT_GT(midway, 1.0);
    EXPECT_LT(midway, 1.06);
    host->advance(0.2);
    EXPECT_NEAR(host->frame(*host->findAll("widget.Clock")[0]).width() / first.width(), 1.06, 1e-6);
    // Identified by position: the other clock keeps its own state.
    EXPECT_DOUBLE_EQ(host->frame(*host->findAll("widget.Clock")[1]).width(), second.width());

    const QRectF moon = host->frame("widget.Moon phase");
    host->hover(moon.center());
    // Longer than the 0.275 seconds the clock was given to reach its full size, so an unchanged
    // width means no growth and not a slow start.
    host->advance(0.3);
    EXPECT_DOUBLE_EQ(host->frame("widget.Moon phase").width(), moon.width());
    host->clickOn("widget.Moon phase");
    EXPECT_TRUE(sources.launched.empty());
    EXPECT_EQ(opens, 1) << "the moon is no button: the click reaches the notch";
}

TEST_F(WidgetClickTest, ReadoutsSubscribeWhileOnScreenAndPollOnlyThen) {
    // CPU stands on both sides to make two subscribers share one poller: two subscriptions but a
    // single start. The Wi-Fi widget counts as a weather subscriber, because its look comes from
    // the same state.
    showWidgets({NotchWidget::cpu, NotchWidget::weather}, {NotchWidget::cpu, NotchWidget::wifi});
    EXPECT_EQ(readouts.statsSubscribers, 2);
    EXPECT_EQ(readouts.statsStarts, 1);
    EXPECT_EQ(readouts.weatherSubscribers, 2);
    EXPECT_EQ(readouts.weatherStarts, 1);
    // Counts from here, so that reads made while the notch was being shown do not matter. Three
    // reads in 9 seconds mean one every 3 seconds.
    const int reads = readouts.statsReads;
    host->advance(9);
    EXPECT_EQ(readouts.statsReads, reads + 3);

    // Rebuilds keep the counts.
    emit readouts.changed();
    host->advance(0);
    EXPECT_EQ(readouts.statsSubscribers, 2);

    // One CPU goes: the poller keeps running for the other.
    settings.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::wifi});
    host->advance(0);
    EXPECT_EQ(readouts.statsSubscribers, 1);

    // The focus countdown hides the widgets: nothing polls unseen.
    sources.focusState = {true, false, "25m"};
    focus.publish(true);
    host->advance(1);
    EXPECT_EQ(readouts.statsSubscribers, 0);
    EXPECT_EQ(readouts.weatherSubscribers, 0);
    // The count is taken after the widgets have gone. A whole minute without a new read shows that
    // the poller has stopped, not merely that its subscribers were dropped.
    const int hiddenReads = readouts.statsReads;
    host->advance(60);
    EXPECT_EQ(readouts.statsReads, hiddenReads);

    focus.publish(false);
    host->advance(1);
    EXPECT_EQ(readouts.statsSubscribers, 1);
    // The poller had stopped when its last subscriber left, so coming back is a second start.
    EXPECT_EQ(readouts.statsStarts, 2);

    // A notch that goes away releases what its readouts held.
    host.reset();
    EXPECT_EQ(readouts.statsSubscribers, 0);
    EXPECT_EQ(readouts.weatherSubscribers, 0);
}

TEST_F(WidgetClickTest, OpeningTheNotchUnsubscribesItsReadouts) {
    showWidgets({NotchWidget::memory});
    EXPECT_EQ(readouts.statsSubscribers, 1);
    // The second that follows gives the change of state time to finish, so the closed readouts are
    // gone before the count is read. Closing must subscribe again, once.
    vm->open();
    host->advance(1);
    EXPECT_EQ(readouts.statsSubscribers, 0);
    vm->close();
    host->advance(1);
    EXPECT_EQ(readouts.statsSubscribers, 1);
}

// A click whose program is not there is said in the notch, once, and
// logged with the desktop's reason.
TEST_F(WidgetClickTest, AProgramThatDoesNotOpenIsSaidOnceInTheNotch) {
    FakeWorkspace desktop;
    desktop.result = {OpenResult::Kind::failed, "Failed to execute child process \u201cxfce4-taskmanager\u201d"};
    ListedViewModels notches;
    notches.list = {vm.get()};
    // Built on the desktop and the list of notches, so both are declared before it and outlive it.
    // The list holds the notch under test, which is where the failure is announced.
    ReportingWorkspace workspace(desktop, notches);
    sources.workspace = &workspace;
    readouts.reporting = &workspace;
    showWidgets({NotchWidget::cpu});

    host->clickOn("widget.CPU");
    host->advance(0.5);
    EXPECT_EQ(vm->expandingView().type, SneakContentType::openFailure);
    // Taken once and used for both checks: the notice is the first text and the reason the second.
    const QStringList shown = host->texts();
    EXPECT_TRUE(shown.contains("Could not open the system monitor")) << shown.join('|').toStdString();
    // The reason, cut to what the strip holds; the log keeps it whole.
    EXPECT_TRUE(shown.value(1).startsWith("Failed to execute child process")) << shown.join("|").toStdString();
    EXPECT_EQ(vm->notchState(), NotchState::closed);
    // Flushed first, so that the line just logged is there when the tail is read.
    DiagnosticLog::flush();
    EXPECT_TRUE(DiagnosticLog::tail(4096).contains("could not open the system monitor: " + desktop.result.reason));
    // Said for its time, then gone: nothing repeats it.
    host->advance(ReportingWorkspace::announcementSeconds + 1);
    EXPECT_FALSE(host->texts().contains("Could not open the system monitor"));
    host->advance(30);
    EXPECT_FALSE(host->texts().contains("Could not open the system monitor"));

    // What each failure says.
    using K = OpenResult::Kind;
    // The title depends on what was to be opened: a file is named by its ending, a file without
    // one by its name, and a link by its scheme with the host as detail. The desktop's own "not
    // supported" does not appear in the notice.
    EXPECT_EQ(ReportingWorkspace::noticeFor(QUrl::fromLocalFile("/srv/notes.zzqq"), {K::noProgram, "not supported"}),
              (OpenFailureNotice{"No program opens .zzqq files", "notes.zzqq"}));
    EXPECT_EQ(ReportingWorkspace::noticeFor(QUrl::fromLocalFile("/srv/README"), {K::noProgram, {}}).title,
              "No program opens README");
    EXPECT_EQ(ReportingWorkspace::noticeFor(QUrl("zoommtg://zoom.us/join"), {K::noProgram, {}}),
              (OpenFailureNotice{"No program opens zoommtg: links", "zoom.us"}));
    EXPECT_EQ(ReportingWorkspace::noticeFor(*programFor("com.apple.weather"), {K::noProgram, {}}),
              (OpenFailureNotice{"Could not open the weather", "None is installed"}));
}

} // namespace
} // namespace tw::test
