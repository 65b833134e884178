/*
 * Runs a NotchWindowManager with real view models, a real MouseTracker and real drop targets,
 * while screens, pointer, drag data and panels are fakes. A test moves the fake pointer or changes
 * a setting, advances the manual queue past the delay in question, and reads the result from the
 * view model or from what the fake panel was told. Pointer input comes in two ways that must agree
 * for an ordinary move: the place the screens report and the events the tracker passes on. Two
 * plain tests check the geometry by itself.
 */
#include "fake_notch_panel.h"
#include "notch/notch_view_model.h"
#include "platform/manual_main_queue.h"
#include "shelf/clipboard_snapshot.h"
#include "shell/mouse_tracker.h"
#include "shell/notch_window_manager.h"
#include "shell_fixture.h"
#include "support/fake_drag_probe.h"
#include "support/fake_pointer_events.h"
#include "support/fake_screens.h"

#include <QMimeData>
#include <QUrl>

using namespace tw;

namespace {

// The screens lie side by side, so an x of 1920 or more is on the right one, for example {3000,
// 700}.
const QRectF left(0, 0, 1920, 1080);
const QRectF right(1920, 0, 2560, 1440);

// Tests call start() themselves, so that settings and screens can be arranged before the manager
// first reads them.
class NotchWindowManagerTest : public test::ShellFixture {
protected:
    NotchWindowManagerTest() {
        // A bare notch of 185 × 32, without widgets beside it.
        settings.set(key::idleWidgetsEnabled, false);
        screens.list = {test::FakeScreens::plain("Left", 1, left), test::FakeScreens::plain("Right", 2, right)};
        // On the left screen and away from its notch: the manager picks that screen at the start
        // and nothing is hovered.
        screens.pointer = {100, 500};
    }

    void start() {
        manager = std::make_unique<NotchWindowManager>(NotchWindowManager::Dependencies{
            settings, notifications, queue, screens, tracker, panels,
            [this](const ScreenInfo* screen) {
                return std::make_unique<NotchViewModel>(
                    screen, NotchViewModel::Dependencies{settings, queue, notifications, screens});
            },
            [this](const ClipboardSnapshot& content) {
                // Content is recorded before the answer is given, so a refused drop shows up in
                // shelfReceived as well.
                shelfReceived.push_back(content);
                return shelfTakes;
            }});
        manager->start();
    }
    // Keeps the reported place and the event in step. Tests that set just one of them do so to
    // play a pointer that rests, or a system that does not know where it is.
    void moveTo(QPointF p) {
        screens.pointer = p;
        pointer.moveTo(p);
    }
    // Looks the controller up on each call, because a rebuild or a change of screen can replace
    // it. A reference kept across such a step may dangle.
    NotchViewModel& vm(size_t i = 0) { return manager->controllers().at(i)->viewModel(); }
    // The cast holds because the fake factory is what the manager gets its panels from.
    test::FakeNotchPanel& panel(size_t i = 0) {
        return static_cast<test::FakeNotchPanel&>(manager->controllers().at(i)->panel());
    }
    // The middle of the collapsed notch on the left screen.
    static QPointF notchCentre() { return {960, 10}; }

    ManualMainQueue queue;
    test::FakeScreens screens;
    test::FakePointerEvents pointer;
    test::FakeDragProbe drag;
    MouseTracker tracker{pointer, drag, settings, queue};
    test::FakeNotchPanelFactory panels{settings};
    std::vector<ClipboardSnapshot> shelfReceived;
    bool shelfTakes = true;
    // Declared last so that it is destroyed first, while the tracker, queue, screens and factory
    // it refers to still exist.
    std::unique_ptr<NotchWindowManager> manager;
};

TEST(NotchLiveRect, InPanelCoordinates) {
    struct Case {
        const char* name;
        QSizeF content;
        bool collapsed, dragging, extend;
        QRectF expected;
    };
    // The panel is 730 wide and content is centred in it: (730 - 185) / 2 = 272.5. The extended
    // area adds 12 on the left, right and bottom, giving 209 × 44. While collapsed, a drag widens
    // the rectangle to a strip of 730 × 130 whatever the content measures; an open notch keeps its
    // own size. Content wider than the panel is cut to 730.
    const Case cases[] = {
        {"collapsed", {185, 32}, true, false, false, {272.5, 0, 185, 32}},
        {"extended hover area", {185, 32}, true, false, true, {260.5, 0, 209, 44}},
        {"drag strip", {405, 58}, true, true, true, {0, 0, 730, 130}},
        {"open", {690, 216}, false, false, true, {20, 0, 690, 216}},
        {"open during a drag", {690, 216}, false, true, false, {20, 0, 690, 216}},
        {"collapsed content wider than the panel", {900, 32}, true, false, false, {0, 0, 730, 32}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotchWindowController::liveRect(c.content, c.collapsed, c.dragging, c.extend), c.expected) << c.name;
}

// Below the desktop's top panel (the top of the visible frame), never over
// what it shows at its centre; a camera housing's notch sits at the top.
TEST(NotchPanelFrame, HangsFromTheTopPanel) {
    struct Case {
        const char* name;
        ScreenInfo screen;
        QRectF expected;
    };
    // The visible frame of this screen also starts 38 down, so the inset alone tells a housing
    // from a top panel. With it the frame stays at y = 0 instead of 38.
    ScreenInfo housing = test::FakeScreens::plain("Built-in", 1, {0, 0, 1512, 982}, 38);
    housing.topInset = 38;
    // x is the middle of the screen less half the panel: 960 - 365 = 595. y is the top of the
    // visible frame, so the screen at y = 200 with a 27-point panel gives 227. An empty visible
    // frame falls back to the top of the screen.
    const Case cases[] = {
        {"no top panel", test::FakeScreens::plain("A", 1, {0, 0, 1920, 1080}), {595, 0, 730, 236}},
        {"a 32-point top panel", test::FakeScreens::plain("A", 1, {0, 0, 1920, 1080}, 32), {595, 32, 730, 236}},
        {"a screen right of another", test::FakeScreens::plain("B", 2, {1920, 200, 2560, 1440}, 27),
         {1920 + 1280 - 365, 227, 730, 236}},
        {"a camera housing", housing, {756 - 365, 0, 730, 236}},
        {"no visible frame known", ScreenInfo{"C", 3, {0, 0, 1920, 1080}, {}}, {595, 0, 730, 236}},
    };
    for (const Case& c : cases) EXPECT_EQ(NotchWindowController::panelFrame(c.screen), c.expected) << c.name;
}

TEST_F(NotchWindowManagerTest, APanelThatMovesIsFollowed) {
    start();
    ASSERT_EQ(panel().frame(), QRectF(595, 0, 730, 236));
    // The screen keeps its name and number, and just its top panel grows to 40. The controller has
    // to move its panel without a second one appearing.
    screens.setScreens({test::FakeScreens::plain("Left", 1, {0, 0, 1920, 1080}, 40), screens.list[1]});
    queue.advance(NotchWindowManager::screenChangeDelay);
    ASSERT_EQ(manager->controllers().size(), 1u);
    EXPECT_EQ(panel().frame(), QRectF(595, 40, 730, 236));
    // The hover rectangle is in screen coordinates: 595 + 272.5 = 867.5, and it moves down with
    // the panel.
    EXPECT_EQ(manager->controllers()[0]->hoverRect().topLeft(), QPointF(867.5, 40));
}

TEST_F(NotchWindowManagerTest, OnePanelAtTheTopCentreOfThePreferredScreen) {
    start();
    ASSERT_EQ(manager->controllers().size(), 1u);
    EXPECT_EQ(vm().screenIdentifier(), "Left-1");
    EXPECT_EQ(panel().frame(), QRectF(595, 0, 730, 236));
    EXPECT_TRUE(panel().visible);
    EXPECT_EQ(manager->controllers()[0]->hoverRect(), QRectF(867.5, 0, 185, 32));
    EXPECT_EQ(manager->activeViewModel(), &vm());
    EXPECT_EQ(manager->viewModels(), std::vector<NotchViewModel*>{&vm()});
}

TEST_F(NotchWindowManagerTest, PanelActiveRectFollowsEveryChange) {
    start();
    EXPECT_EQ(panel().activeRect, QRectF(272.5, 0, 185, 32));
    // The queue is not advanced here: the active rectangle has to follow the setting at once.
    settings.set(key::extendHoverArea, true);
    EXPECT_EQ(panel().activeRect, QRectF(260.5, 0, 209, 44));
    vm().open();
    EXPECT_EQ(panel().activeRect, QRectF(20, 0, 690, 216));
    EXPECT_EQ(panel().body.rect, QRectF(20, 0, 690, 216));
    vm().close();
    // A hidden notch must leave no area that takes the pointer, neither in the panel nor on the
    // screen.
    vm().setHiddenForFullscreen(true);
    EXPECT_TRUE(panel().activeRect.isEmpty());
    EXPECT_TRUE(manager->controllers()[0]->hoverRect().isEmpty());
}

TEST_F(NotchWindowManagerTest, HoverOpensAfterTheMinimumTimeAndLeavingCloses) {
    start();
    moveTo(notchCentre());
    EXPECT_TRUE(vm().isHovering());
    // This reaches the minimum hover time; the notch opens from a queued step, not from the move
    // itself.
    queue.advance(0.05);
    EXPECT_EQ(vm().notchState(), NotchState::open);
    EXPECT_EQ(panel().keyboardTakes, 0); // hovering never takes the keyboard
    moveTo({960, 200});  // inside the open notch now
    queue.advance(1);
    EXPECT_EQ(vm().notchState(), NotchState::open);
    moveTo({960, 400});
    // The close waits 0.2 s after the pointer leaves. Checking at 0.19 and again at 0.20 pins the
    // delay from both sides.
    queue.advance(0.19);
    EXPECT_EQ(vm().notchState(), NotchState::open);
    queue.advance(0.01);
    EXPECT_EQ(vm().notchState(), NotchState::closed);
}

// Under XWayland the X pointer stays at its last point over an X window
// once it is over a Wayland one: the position still says "on the notch",
// and only the panel's own leave tells otherwise.
TEST_F(NotchWindowManagerTest, ThePanelsLeaveCountsThoughThePositionStaysOnTheNotch) {
    start();
    moveTo(notchCentre());
    queue.advance(0.05);
    ASSERT_EQ(vm().notchState(), NotchState::open);
    moveTo({960, 200});
    // Just the panel reports the leave. The last known position, {960, 200}, still lies on the
    // open notch, which reaches down to 216.
    panel().cross(false);
    EXPECT_FALSE(vm().isHovering());
    // A motion reported before the leave is read after it, at the old point.
    pointer.moveTo({960, 200});
    EXPECT_FALSE(vm().isHovering());
    queue.advance(0.19);
    EXPECT_EQ(vm().notchState(), NotchState::open);
    queue.advance(0.01);
    EXPECT_EQ(vm().notchState(), NotchState::closed);

    // Coming back: the enter counts, with the hover timing.
    screens.pointer = pointer.position = notchCentre();
    panel().cross(true);
    EXPECT_TRUE(vm().isHovering());
    // Short of the 0.05 s needed to open. The leave has to cancel the waiting opening, or the
    // notch would be open after the next second.
    queue.advance(0.04);
    panel().cross(false);
    queue.advance(1);
    EXPECT_EQ(vm().notchState(), NotchState::closed);
    panel().cross(true);
    queue.advance(0.05);
    EXPECT_EQ(vm().notchState(), NotchState::open);

    // On X11 a drag carried onto the panel moves the pointer without an
    // enter: a move reported elsewhere than the leave's point counts.
    panel().cross(false);
    EXPECT_FALSE(vm().isHovering());
    // The leave happened at the notch's centre, so this point differs from it and the move is
    // believed. It lies on the body, which is still open because no time has passed since the
    // leave.
    moveTo({900, 100});
    EXPECT_TRUE(vm().isHovering());
}

TEST_F(NotchWindowManagerTest, APressOutsideTheBodyEndsTheKeyboardHoldOfItsNotch) {
    start();
    vm().open();
    pointer.position = {100, 600};
    pointer.pressLeft();
    pointer.releaseLeft();
    EXPECT_TRUE(panel().pressesOutside.empty()) << "no field holds the keyboard";

    vm().setHoldsKeyboard(true);
    // The open body covers x from 615 to 1305 and y from 0 to 216 on the screen, so this press is
    // inside it.
    pointer.position = {960, 100}; // on the open notch's body
    pointer.pressButton();
    EXPECT_TRUE(panel().pressesOutside.empty());
    pointer.position = {100, 600};
    pointer.pressButton(); // any button, the right one too
    // The panel gets the time of the press itself, which must match the event's own time.
    EXPECT_EQ(panel().pressesOutside, std::vector<EventTime>{pointer.time});
}

TEST_F(NotchWindowManagerTest, ClickOpensOnlyWhenHoverDoesNot) {
    start();
    // The position is set without a move event, so no hover starts and the press alone is tested.
    screens.pointer = notchCentre();
    pointer.position = notchCentre();
    pointer.pressLeft();
    pointer.releaseLeft();
    EXPECT_EQ(vm().notchState(), NotchState::closed);

    settings.set(key::openNotchOnHover, false);
    // With hover opening off, a press still has to land on the notch to open it.
    pointer.position = {100, 100};
    pointer.pressLeft();
    pointer.releaseLeft();
    EXPECT_EQ(vm().notchState(), NotchState::closed);
    pointer.position = notchCentre();
    pointer.pressLeft();
    EXPECT_EQ(vm().notchState(), NotchState::open);
}

TEST_F(NotchWindowManagerTest, APressOnAWidgetIsTheWidgetsAndOneOnTheBodyOpensTheNotch) {
    settings.set(key::openNotchOnHover, false);
    start();
    // A widget stands right of the housing's middle (panel coordinates).
    std::vector<QPointF> asked;
    panel().takesPress = [&](QPointF p) {
        asked.push_back(p);
        return p.x() > 380;
    };
    // The panel starts at x = 595, so the press reaches the content at 990 - 595 = 395, right of
    // 380, and is taken. The centre of the notch comes to 365, which is not, so the later press
    // opens the notch.
    pointer.position = {990, 12};
    pointer.pressLeft();
    pointer.releaseLeft();
    EXPECT_EQ(asked, std::vector<QPointF>{QPointF(395, 12)});
    EXPECT_EQ(vm().notchState(), NotchState::closed);
    EXPECT_TRUE(panel().openingPresses.empty());

    pointer.position = notchCentre();
    pointer.pressLeft();
    EXPECT_EQ(vm().notchState(), NotchState::open);
    // The panel learns which press opened it, to keep it off the open notch.
    EXPECT_EQ(panel().openingPresses, std::vector<EventTime>{pointer.time});
}

TEST_F(NotchWindowManagerTest, ScrollGesturesAccumulateWithinAPause) {
    start();
    pointer.position = notchCentre();
    // Negative deltas open and positive ones close. The pauses of 0.1 s keep one gesture going: -5
    // - 10 = -15 is not enough, and the -8 that follows brings it to -23, which is.
    for (double d : {-5.0, -10.0}) {
        pointer.scroll(d);
        queue.advance(0.1);
    }
    EXPECT_EQ(vm().notchState(), NotchState::closed);
    pointer.scroll(-8);
    EXPECT_EQ(vm().notchState(), NotchState::open);

    // Swiping up closes an open notch.
    pointer.position = {960, 100};
    pointer.scroll(25);
    EXPECT_EQ(vm().notchState(), NotchState::closed);

    // A pause longer than 0.4 s starts a new gesture.
    pointer.position = notchCentre();
    pointer.scroll(-15);
    // Added together the two scrolls would make -30 and open the notch; after the pause the second
    // counts from zero.
    queue.advance(0.5);
    pointer.scroll(-15);
    EXPECT_EQ(vm().notchState(), NotchState::closed);

    // A scroll outside every notch forgets the gesture.
    queue.advance(0.5);
    pointer.scroll(-15);
    pointer.position = {100, 900};
    // No time passes between these three scrolls, so it is the one outside the notch that drops
    // the first -15.
    pointer.scroll(-1);
    pointer.position = notchCentre();
    pointer.scroll(-15);
    EXPECT_EQ(vm().notchState(), NotchState::closed);
}

TEST_F(NotchWindowManagerTest, ScrollGesturesFollowTheirSettings) {
    start();
    pointer.position = notchCentre();
    settings.set(key::gestureSensitivity, 400.0);  // threshold 40
    pointer.scroll(-30);
    EXPECT_EQ(vm().notchState(), NotchState::closed);
    // -30 - 11 = -41 passes the threshold of 40, which -30 alone did not.
    pointer.scroll(-11);
    EXPECT_EQ(vm().notchState(), NotchState::open);

    settings.set(key::closeGestureEnabled, false);
    pointer.position = {960, 100};
    pointer.scroll(50);
    EXPECT_EQ(vm().notchState(), NotchState::open);

    // Pinned during a drag: the swipe is used up but the notch stays.
    settings.set(key::closeGestureEnabled, true);
    vm().setPinnedOpen(true);
    pointer.scroll(50);
    EXPECT_EQ(vm().notchState(), NotchState::open);
    vm().setPinnedOpen(false);
    // Had the pinned swipe of 50 been kept, this would make 51 and close the notch.
    pointer.scroll(1);  // a fresh gesture, far below the threshold
    EXPECT_EQ(vm().notchState(), NotchState::open);

    vm().close();
    settings.set(key::enableGestures, false);
    pointer.position = notchCentre();
    pointer.scroll(-100);
    EXPECT_EQ(vm().notchState(), NotchState::closed);
}

TEST_F(NotchWindowManagerTest, TheNotchFollowsThePointerToAnotherScreenOnlyWhileCollapsed) {
    start();
    moveTo(notchCentre());
    queue.advance(0.05);
    NotchViewModel* first = &vm();
    ASSERT_EQ(first->notchState(), NotchState::open);
    // The pointer is on the other screen, but an open notch must not be moved from under its user;
    // the view model stays the same object.
    moveTo({3000, 700});
    ASSERT_EQ(manager->controllers().size(), 1u);
    EXPECT_EQ(&vm(), first);

    queue.advance(0.2);  // the pointer left: it closes
    ASSERT_EQ(first->notchState(), NotchState::closed);
    // Now that the notch is collapsed, the next move takes it along. first belongs to the old
    // screen's notch and is not used after this.
    moveTo({3000, 701});
    ASSERT_EQ(manager->controllers().size(), 1u);
    EXPECT_EQ(vm().screenIdentifier(), "Right-2");
    EXPECT_EQ(panel().frame(), QRectF(1920 + 1280 - 365, 0, 730, 236));
    // The old panel may already be released, so the factory is asked instead of the panel.
    EXPECT_TRUE(panels.wasOrderedOut(0));

    // Switching off: the notch stays where it is.
    settings.set(key::automaticallySwitchDisplay, false);
    moveTo({100, 100});
    EXPECT_EQ(vm().screenIdentifier(), "Right-2");
}

// Where the screens cannot say where the pointer is (XWayland), the notch is
// on the main screen until a move is reported, then follows that move.
TEST_F(NotchWindowManagerTest, WithoutThePointersPlaceTheMainScreenUntilAMoveTells) {
    screens.pointer.reset();
    // main is an index into the list of screens, so 1 means the right one.
    screens.main = 1;
    start();
    EXPECT_EQ(vm().screenIdentifier(), "Right-2");
    EXPECT_EQ(manager->activeViewModel(), &vm());

    // Just the event is sent; the screens still do not know where the pointer is.
    pointer.moveTo({100, 700});
    EXPECT_EQ(vm().screenIdentifier(), "Left-1");
    // The right screen is still the main one, so a rebuild that forgot the reported move would
    // take the notch back there.
    screens.setScreens(screens.list, 1);  // a rebuild keeps to the reported move
    queue.advance(0.31);
    EXPECT_EQ(vm().screenIdentifier(), "Left-1");
}

TEST_F(NotchWindowManagerTest, RebuildsKeepTheNotchesOfScreensThatStay) {
    settings.set(key::showOnAllDisplays, true);
    start();
    ASSERT_EQ(manager->controllers().size(), 2u);
    NotchViewModel* leftModel = &vm(0);
    leftModel->open();
    leftModel->setCurrentTab(NotchTab::clipboard);

    // The right screen goes, a third comes, the left one grows; bursts of
    // changes rebuild once, after the pause.
    auto grown = test::FakeScreens::plain("Left", 1, {0, 0, 2560, 1440});
    screens.setScreens({grown, test::FakeScreens::plain("Third", 3, {2560, 0, 1920, 1080})});
    screens.setScreens(screens.list);
    // A rebuild is due 0.3 s after the change. Until then both old notches must stay, even the one
    // whose screen has gone.
    queue.advance(0.29);
    EXPECT_EQ(manager->controllers().size(), 2u);
    EXPECT_FALSE(panels.wasOrderedOut(1));
    queue.advance(0.01);
    ASSERT_EQ(manager->controllers().size(), 2u);
    // The same view model has to survive, since it carries the open state and the chosen tab; the
    // panel is just moved to the new middle, 1280 - 365 = 915.
    EXPECT_EQ(&vm(0), leftModel);
    EXPECT_EQ(leftModel->notchState(), NotchState::open);
    EXPECT_EQ(leftModel->currentTab(), NotchTab::clipboard);
    EXPECT_EQ(panel(0).frame(), QRectF(1280 - 365, 0, 730, 236));
    EXPECT_EQ(vm(1).screenIdentifier(), "Third-3");
    // Panels are numbered in the order they were made, so 1 is still the right screen's.
    EXPECT_TRUE(panels.wasOrderedOut(1));
}

TEST_F(NotchWindowManagerTest, GeometrySettingsRebuildAfterTheirOwnPause) {
    start();
    settings.set(key::showOnAllDisplays, true);  // posts the geometry notice
    // Geometry settings wait 0.12 s, less than the 0.3 s of a screen change.
    queue.advance(0.11);
    EXPECT_EQ(manager->controllers().size(), 1u);
    queue.advance(0.01);
    EXPECT_EQ(manager->controllers().size(), 2u);

    settings.set(key::hideFromScreenRecording, true);
    queue.advance(0.12);
    EXPECT_TRUE(panel(0).hiddenFromCapture);
    EXPECT_TRUE(panel(1).hiddenFromCapture);
}

TEST_F(NotchWindowManagerTest, MenuRequestsOpenTheNotchUnderThePointerAndCloseUnpinnedOnes) {
    settings.set(key::showOnAllDisplays, true);
    start();
    // No event is sent: activeViewModel() asks the screens for the pointer's place when it is
    // called.
    screens.pointer = {3000, 700};
    EXPECT_EQ(manager->activeViewModel(), &vm(1));
    notifications.post(notice::openNotchRequested);
    EXPECT_EQ(vm(0).notchState(), NotchState::closed);
    EXPECT_EQ(vm(1).notchState(), NotchState::open);
    // Opened from the menu, that notch takes the keyboard; the other does not.
    EXPECT_EQ(panel(0).keyboardTakes, 0);
    EXPECT_EQ(panel(1).keyboardTakes, 1);

    vm(0).open();
    // A pinned notch ignores the close request, while the other one closes and goes back to the
    // home tab.
    vm(0).setPinnedOpen(true);
    vm(1).setCurrentTab(NotchTab::shelf);
    notifications.post(notice::closeNotchRequested);
    EXPECT_EQ(vm(0).notchState(), NotchState::open);
    EXPECT_EQ(vm(1).notchState(), NotchState::closed);
    EXPECT_EQ(vm(1).currentTab(), NotchTab::home);

    screens.pointer = {-50, -50};  // on no screen: the first notch
    EXPECT_EQ(manager->activeViewModel(), &vm(0));
}

TEST_F(NotchWindowManagerTest, WithoutScreensThereIsNoNotchAndRequestsDoNothing) {
    screens.list.clear();
    // No screen is the main one either, so there is nothing to fall back on.
    screens.main = -1;
    start();
    EXPECT_TRUE(manager->viewModels().empty());
    EXPECT_EQ(manager->activeViewModel(), nullptr);
    notifications.post(notice::openNotchRequested);
    notifications.post(notice::closeNotchRequested);
    // Pointer events still arrive without any notch and must find nothing to act on.
    pointer.moveTo({10, 10});
    pointer.scroll(-50);
    queue.advance(1);
    EXPECT_TRUE(manager->viewModels().empty());
    EXPECT_TRUE(panels.made.empty());

    // The first screen to come gets a collapsed notch: nothing was kept back.
    screens.setScreens({test::FakeScreens::plain("Left", 1, left)});
    queue.advance(NotchWindowManager::screenChangeDelay + 0.01);
    ASSERT_EQ(manager->viewModels().size(), 1u);
    // The earlier open request must not be kept and carried out on the first notch that appears.
    EXPECT_EQ(vm().notchState(), NotchState::closed);
}

TEST_F(NotchWindowManagerTest, AFileDraggedOntoTheNotchGoesToTheShelf) {
    start();
    // The drag starts away from the notch, so it is the tracker's poll that has to tell the notch
    // about it.
    pointer.position = {200, 600};
    pointer.pressLeft();
    drag.offer({"text/uri-list", "text/plain"});
    queue.advance(0.05);
    EXPECT_TRUE(vm().dragDetectorTargeting());
    // The collapsed notch takes a strip across the whole panel while files are dragged, which
    // gives the drag a larger target than 185 × 32.
    EXPECT_EQ(panel().activeRect, QRectF(0, 0, 730, 130));

    // The drag reaches the panel.
    EXPECT_EQ(panel().dropTarget.entered(drag.offered), Qt::CopyAction);
    EXPECT_EQ(vm().notchState(), NotchState::open);
    EXPECT_TRUE(vm().pinnedOpen());
    EXPECT_TRUE(vm().isDropTargeted());
    EXPECT_EQ(vm().currentTab(), NotchTab::shelf);
    // Without the pin this move would close the notch after 0.2 s, in the middle of the drag.
    moveTo({200, 600});  // wandering outside the panel while pinned
    queue.advance(1);
    EXPECT_EQ(vm().notchState(), NotchState::open);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/home/me/notes.txt")});
    EXPECT_TRUE(panel().dropTarget.prepare());
    EXPECT_TRUE(panel().dropTarget.perform(mime));
    panel().dropTarget.concluded();
    ASSERT_EQ(shelfReceived.size(), 1u);
    EXPECT_EQ(shelfReceived[0].fileUrls, (QList<QUrl>{QUrl::fromLocalFile("/home/me/notes.txt")}));
    // The drop ends the pin and the targeting, but the notch stays open on the shelf, where the
    // new item is.
    EXPECT_FALSE(vm().pinnedOpen());
    EXPECT_FALSE(vm().isDropTargeted());
    EXPECT_EQ(vm().notchState(), NotchState::open);
    EXPECT_EQ(vm().currentTab(), NotchTab::shelf);
    // The button still counts as pressed for the tracker, so its drag lasts until the release
    // below.
    EXPECT_TRUE(vm().dragDetectorTargeting());

    pointer.releaseLeft();
    EXPECT_FALSE(vm().dragDetectorTargeting());
    EXPECT_TRUE(log().contains("notch accepted the drag, opening the shelf"));
}

TEST_F(NotchWindowManagerTest, ADragLeavingThePanelUnpinsAndARefusedDropStaysOnTheTab) {
    start();
    pointer.pressLeft();
    // Nothing was put on the drag data, so the tracker has to be told about this drag.
    tracker.noteDragInProgress();
    panel().dropTarget.entered({"text/plain"});
    ASSERT_TRUE(vm().pinnedOpen());
    panel().dropTarget.exited();
    EXPECT_FALSE(vm().pinnedOpen());
    moveTo({200, 600});
    // Once unpinned, the notch closes after the usual delay for a pointer that left.
    queue.advance(0.2);
    EXPECT_EQ(vm().notchState(), NotchState::closed);

    shelfTakes = false;
    panel().dropTarget.entered({"text/plain"});
    ASSERT_EQ(vm().currentTab(), NotchTab::shelf);
    QMimeData mime;
    mime.setText("hello");
    // The shelf's answer travels back through the handler to the drop target, which refuses the
    // drop.
    EXPECT_FALSE(panel().dropTarget.perform(mime));
    panel().dropTarget.concluded();
    EXPECT_EQ(shelfReceived.size(), 1u);
    EXPECT_FALSE(vm().pinnedOpen());
    // A refusal ends the pin just as an accepted drop does, and leaves both the open state and the
    // tab alone.
    EXPECT_EQ(vm().notchState(), NotchState::open);
    EXPECT_EQ(vm().currentTab(), NotchTab::shelf);
}

TEST_F(NotchWindowManagerTest, WithTheShelfOffADragOpensNothing) {
    settings.set(key::shelfEnabled, false);
    start();
    pointer.pressLeft();
    drag.offer({"text/uri-list"});
    queue.advance(0.05);
    EXPECT_EQ(panel().dropTarget.entered(drag.offered), Qt::IgnoreAction);
    EXPECT_EQ(vm().notchState(), NotchState::closed);
    EXPECT_FALSE(vm().pinnedOpen());
    // The files are of a type the notch takes, so it is the shelf setting that keeps the drop zone
    // away.
    EXPECT_FALSE(vm().isShowingDropZone());
}

TEST_F(NotchWindowManagerTest, ADragCarriedToAnotherScreenKeepsItsDropZone) {
    start();
    pointer.position = {200, 600};
    pointer.pressLeft();
    drag.offer({"image/png"});
    queue.advance(0.05);
    // The notch is still collapsed and so follows the pointer. The right screen gets a new view
    // model, which has to be told of the drag already under way, because the tracker reports its
    // start just once.
    moveTo({3000, 700});
    ASSERT_EQ(vm().screenIdentifier(), "Right-2");
    EXPECT_TRUE(vm().dragDetectorTargeting());
    EXPECT_TRUE(vm().isShowingDropZone());
    EXPECT_EQ(panel().activeRect, QRectF(0, 0, 730, 130));
}

} // namespace
