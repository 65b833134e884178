/*
 * Checks how fullscreen windows hide notches: first the plain rule that picks screens out of a
 * window stacking, then the detector that combines it with the user's option and playback and
 * marks the view models. The fixture has two screens side by side with one notch each, and fakes
 * for the window probe, the screens and the list of view models. Stacking, screen and option
 * changes are followed by queue.runPending() before the tests look. Playback changes take effect
 * within the notification itself.
 */
#include "notch/fullscreen_media_detector.h"
#include "support/fake_fullscreen_probe.h"
#include "support/fake_view_model_directory.h"
#include "support/view_model_fixture.h"

namespace tw::test {
namespace {

// The right screen starts exactly where the left one ends, so a window that fills one has no area
// in common with the other.
const QRectF left(0, 0, 1920, 1080);
const QRectF right(1920, 0, 1920, 1080);

TEST(FullscreenScreens, TheTopmostWindowOnEachScreenDecides) {
    const std::vector<ScreenInfo> screens = {FakeScreens::plain("Left", 1, left), FakeScreens::plain("Right", 2, right)};
    // For each screen the first window in the list that lies on it decides, and the screen is in
    // the result if that window is fullscreen. Expected names are the screen's name and number, as
    // in "Left-1".
    struct Case {
        const char* label;
        std::vector<StackedWindow> windows; // topmost first
        std::set<QString> expected;
    };
    // The window from x = 1800 to 2100 crosses the border at 1920, so it is topmost on both
    // screens and neither fullscreen window below it counts. In the last case both windows have
    // the same size: the flag decides, not the area.
    const std::vector<Case> cases = {
        {"no windows", {}, {}},
        {"fullscreen on the left", {{left, true}}, {"Left-1"}},
        {"fullscreen on the right under a small window there",
         {{QRectF(2000, 100, 300, 200), false}, {right, true}}, {}},
        {"a window on the right does not cover the left's fullscreen",
         {{QRectF(2000, 100, 300, 200), false}, {left, true}}, {"Left-1"}},
        {"a normal window across both above a fullscreen one",
         {{QRectF(1800, 0, 300, 300), false}, {right, true}, {left, true}}, {}},
        {"fullscreen on both", {{right, true}, {left, true}}, {"Left-1", "Right-2"}},
        {"a fullscreen window under a normal one is covered", {{left, false}, {left, true}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FullscreenMediaDetector::fullscreenScreens(screens, c.windows), c.expected) << c.label;
}

struct FullscreenDetectorTest : ViewModelTest {
    ScreenInfo second = FakeScreens::plain("Right", 2, right, 32);
    std::unique_ptr<NotchViewModel> other;
    FakeFullscreenProbe probe;
    ListedViewModels notches;
    // Declared last, so that the probe and the list it is given are built before it and destroyed
    // after it.
    FullscreenMediaDetector detector{{settings, queue, screens, probe, notches, &track}};

    // The screens and notches are filled in after the detector has been built, so a test must not
    // call start() any earlier than its own body. The list holds plain pointers; vm and other own
    // the view models.
    FullscreenDetectorTest() {
        screen = FakeScreens::plain("Left", 1, left, 32);
        screens.list = {screen, second};
        vm = make(&screen);
        other = make(&second);
        notches.list = {vm.get(), other.get()};
    }

    void play(bool playing) {
        // The title keeps the track from counting as empty, whether it plays or not.
        track.track.title = "Song";
        track.track.isPlaying = playing;
        track.observers.notify(track.track);
    }
};

TEST_F(FullscreenDetectorTest, TheOptionDecidesWhenAFullscreenScreenHidesItsNotch) {
    struct Case {
        HideNotchOption option;
        bool playing;
        bool hidden;
    };
    // The rows run one after another on the same detector with the stacking unchanged, so each
    // result has to follow from the option and playback alone.
    const std::vector<Case> cases = {
        {HideNotchOption::always, false, true},          {HideNotchOption::always, true, true},
        {HideNotchOption::nowPlayingOnly, false, false}, {HideNotchOption::nowPlayingOnly, true, true},
        {HideNotchOption::never, false, false},          {HideNotchOption::never, true, false},
    };
    // Set without a notification: the detector has to read the current stacking by itself when it
    // starts.
    probe.windows = {{left, true}};
    detector.start();
    queue.runPending();
    EXPECT_EQ(probe.starts, 1);
    EXPECT_EQ(detector.fullscreenScreens(), std::set<QString>{"Left-1"});
    for (const Case& c : cases) {
        const std::string label = rawValue(c.option).toStdString() + (c.playing ? ", playing" : ", paused");
        settings.set(key::hideNotchOption, c.option);
        play(c.playing);
        queue.runPending();
        EXPECT_EQ(vm->hiddenForFullscreen(), c.hidden) << label;
        // No window lies on the right screen, so its notch stays shown in every row.
        EXPECT_FALSE(other->hiddenForFullscreen()) << label;
    }
}

TEST_F(FullscreenDetectorTest, FollowsPlaybackAndTheStackingAtOnce) {
    // The default: only while playing media.
    play(true);
    detector.start();
    queue.runPending();
    EXPECT_FALSE(vm->hiddenForFullscreen());

    int published = 0;
    QObject::connect(&detector, &FullscreenMediaDetector::fullscreenScreensChanged, [&] { ++published; });
    // Starting has already read the probe, so the burst is measured from here.
    const int readsBefore = probe.reads;
    // Three changes before the queue runs. The middle one would show the notch, as a small window
    // lies on top, but just the final stacking is read, so nothing flickers and one change is
    // published.
    probe.set({{left, true}});
    probe.set({{QRectF(10, 10, 50, 50), false}, {left, true}});
    probe.set({{left, true}});
    queue.runPending();
    EXPECT_EQ(probe.reads, readsBefore + 1) << "a burst of changes is read once";
    EXPECT_EQ(published, 1);
    EXPECT_TRUE(vm->hiddenForFullscreen());
    EXPECT_FALSE(other->hiddenForFullscreen());

    // A pause shows the notch again at once, playing hides it again.
    play(false);
    // There is no runPending() between the pause and this check, so the detector must not put
    // playback changes on the queue.
    EXPECT_FALSE(vm->hiddenForFullscreen());
    play(true);
    EXPECT_TRUE(vm->hiddenForFullscreen());

    // An equal stacking publishes nothing.
    probe.set({{left, true}});
    queue.runPending();
    // The stacking may be read again, but the set is still {"Left-1"}, and the signal goes by the
    // set.
    EXPECT_EQ(published, 1);

    // Leaving fullscreen shows the notch without opening it.
    probe.set({{left, false}});
    queue.runPending();
    EXPECT_FALSE(vm->hiddenForFullscreen());
    EXPECT_EQ(vm->notchState(), NotchState::closed);
    // The set went from {"Left-1"} to empty, which is the second change.
    EXPECT_EQ(published, 2);
    EXPECT_TRUE(detector.fullscreenScreens().empty());
}

TEST_F(FullscreenDetectorTest, HidingClosesAnOpenNotchUnlessItIsPinned) {
    settings.set(key::hideNotchOption, HideNotchOption::always);
    detector.start();
    queue.runPending();
    vm->open();
    // A tab other than home is chosen to show that closing also resets the tab.
    vm->setCurrentTab(NotchTab::focus);
    other->open();
    other->setPinnedOpen(true);
    probe.set({{left, true}, {right, true}});
    queue.runPending();
    EXPECT_TRUE(vm->hiddenForFullscreen());
    EXPECT_EQ(vm->notchState(), NotchState::closed);
    EXPECT_EQ(vm->currentTab(), NotchTab::home);
    // Hidden and open are separate states: the pinned notch is marked hidden like the other, yet
    // it stays open.
    EXPECT_TRUE(other->hiddenForFullscreen());
    EXPECT_EQ(other->notchState(), NotchState::open);

    // "Never" shows every notch again, whatever the stacking.
    settings.set(key::hideNotchOption, HideNotchOption::never);
    queue.runPending();
    EXPECT_FALSE(vm->hiddenForFullscreen());
    EXPECT_FALSE(other->hiddenForFullscreen());
}

TEST_F(FullscreenDetectorTest, NotchesMadeLaterAndScreensThatMoveAreBroughtInLine) {
    settings.set(key::hideNotchOption, HideNotchOption::always);
    probe.windows = {{right, true}};
    detector.start();
    queue.runPending();
    EXPECT_TRUE(other->hiddenForFullscreen());

    // The windows were made again: the new view model starts shown.
    auto remade = make(&second);
    notches.list = {vm.get(), remade.get()};
    // Replacing the list sends no signal, so the detector is told. The set of fullscreen screens
    // is the same as before; a detector that acted just on changes of that set would leave the new
    // notch shown.
    detector.viewModelsChanged();
    queue.runPending();
    EXPECT_TRUE(remade->hiddenForFullscreen());

    // The right screen moves away from under the window.
    ScreenInfo moved = FakeScreens::plain("Right", 2, QRectF(-1920, 0, 1920, 1080), 32);
    // The name and number stay, so it is still "Right-2", but it now spans x = -1920 to 0 while
    // the window remains at 1920 to 3840, on no screen at all.
    screens.setScreens({screen, moved});
    queue.runPending();
    EXPECT_FALSE(remade->hiddenForFullscreen());
    EXPECT_TRUE(detector.fullscreenScreens().empty());
}

} // namespace
} // namespace tw::test
