/*
 * Checks when the pointer, and what may overrule it, opens and closes the notch. Entering starts a
 * wait of 0.05 s before opening, and leaving starts one of 0.2 s before closing; the tests step
 * the manual clock to either side of these limits. Pinning, a field holding the keyboard, hiding
 * for fullscreen and the hover setting each change that path. The rest covers the tab shown on
 * opening, haptics, springs and what is released with the view model.
 */
#include "support/view_model_fixture.h"

namespace tw::test {
namespace {

using HoverTest = ViewModelTest;

// Leaving after 0.03 s must cancel the open, not just delay it, which the extra second shows. The
// second entry stays closed at 0.049 s and opens at 0.05 s, with a single haptic tick.
TEST_F(HoverTest, OpensOnlyAfterTheMinimumHoverTime) {
    vm->setHovering(true);
    queue.advance(0.03);
    vm->setHovering(false);
    queue.advance(1);
    EXPECT_EQ(vm->notchState(), NotchState::closed) << "in and out within the minimum time";

    vm->setHovering(true);
    queue.advance(0.049);
    EXPECT_EQ(vm->notchState(), NotchState::closed);
    queue.advance(0.001);
    EXPECT_EQ(vm->notchState(), NotchState::open);
    EXPECT_EQ(haptics.performed, 1);
}

TEST_F(HoverTest, LeavingClosesAfterAFifthOfASecondUnlessThePointerReturns) {
    vm->setHovering(true);
    queue.advance(0.05);
    // A tab other than home, so that the last check can tell that a close caused by leaving also
    // resets the tab.
    vm->setCurrentTab(NotchTab::clipboard);

    vm->setHovering(false);
    queue.advance(0.15);
    vm->setHovering(true);
    queue.advance(1);
    EXPECT_EQ(vm->notchState(), NotchState::open) << "the second entry cancels the pending close";

    vm->setHovering(false);
    queue.advance(0.199);
    EXPECT_EQ(vm->notchState(), NotchState::open);
    queue.advance(0.001);
    EXPECT_EQ(vm->notchState(), NotchState::closed);
    EXPECT_EQ(vm->currentTab(), NotchTab::home);
}

TEST_F(HoverTest, HoverOffNeverOpensButStillCloses) {
    settings.set(key::openNotchOnHover, false);
    vm->setHovering(true);
    queue.advance(1);
    EXPECT_EQ(vm->notchState(), NotchState::closed);

    // The pointer still counts as inside from the entry above, so the next call is a real exit and
    // starts the close.
    vm->open();
    vm->setHovering(false);
    queue.advance(0.2);
    EXPECT_EQ(vm->notchState(), NotchState::closed);
}

TEST_F(HoverTest, PinningHoldsTheNotchOpenAndReleasingOutsideCloses) {
    vm->open();
    vm->setPinnedOpen(true);
    vm->setHovering(true);
    vm->setHovering(false);
    EXPECT_EQ(queue.pendingCount(), 0) << "a pinned notch schedules no close";
    // A pin refuses even an explicit close, and the request is not kept for later: unpinning with
    // the pointer outside starts a fresh wait of 0.2 s.
    vm->close();
    queue.advance(5);
    EXPECT_EQ(vm->notchState(), NotchState::open);

    vm->setPinnedOpen(false);
    queue.advance(0.199);
    EXPECT_EQ(vm->notchState(), NotchState::open);
    queue.advance(0.001);
    EXPECT_EQ(vm->notchState(), NotchState::closed);
}

TEST_F(HoverTest, AFieldHoldingTheKeyboardKeepsTheNotchOpenUntilItLetsGo) {
    vm->open();
    vm->setHovering(true);
    vm->setHovering(false); // the close is due in 0.2 s…
    vm->setHoldsKeyboard(true);
    queue.advance(5);
    EXPECT_EQ(vm->notchState(), NotchState::open) << "…and the field took the keyboard first";
    // Leaving again while the field has the keyboard must not close either. Only letting go, with
    // the pointer outside, starts the 0.2 s.
    vm->setHovering(true);
    vm->setHovering(false);
    queue.advance(5);
    EXPECT_EQ(vm->notchState(), NotchState::open);

    vm->setHoldsKeyboard(false);
    queue.advance(0.2);
    EXPECT_EQ(vm->notchState(), NotchState::closed);

    // An explicit close still closes (the field then goes with the page).
    vm->open();
    vm->setHoldsKeyboard(true);
    vm->close();
    EXPECT_EQ(vm->notchState(), NotchState::closed);
}

TEST_F(HoverTest, ReleasingThePinUnderThePointerKeepsItOpen) {
    vm->setHovering(true);
    queue.advance(0.05);
    vm->setPinnedOpen(true);
    // The pointer is still inside, so unpinning has no reason to start a close.
    vm->setPinnedOpen(false);
    queue.advance(5);
    EXPECT_EQ(vm->notchState(), NotchState::open);
}

TEST_F(HoverTest, HiddenForFullscreenTakesNoHover) {
    vm->setHovering(true);
    vm->setHiddenForFullscreen(true);
    EXPECT_FALSE(vm->isHovering());
    queue.advance(1);
    EXPECT_EQ(vm->notchState(), NotchState::closed) << "the pending open was dropped";

    // An entry while hidden is ignored, not remembered, so after showing again the pointer must be
    // reported anew before the notch opens.
    vm->setHovering(true);
    queue.advance(1);
    EXPECT_FALSE(vm->isHovering());
    EXPECT_EQ(vm->notchState(), NotchState::closed);

    vm->setHiddenForFullscreen(false);
    vm->setHovering(true);
    queue.advance(0.05);
    EXPECT_EQ(vm->notchState(), NotchState::open);
}

// The shelf needs all three: a drag, openShelfByDefault and the shelf enabled. Each later case
// turns off one of them and lands on home. A new model per case starts closed, so open() chooses
// the tab afresh.
TEST_F(HoverTest, OpeningDuringADragShowsTheShelf) {
    struct Case {
        bool drag, openShelfByDefault, shelf;
        NotchTab expected;
    };
    for (const Case c : {Case{true, true, true, NotchTab::shelf}, Case{false, true, true, NotchTab::home},
                         Case{true, false, true, NotchTab::home}, Case{true, true, false, NotchTab::home}}) {
        settings.set(key::openShelfByDefault, c.openShelfByDefault);
        settings.set(key::shelfEnabled, c.shelf);
        auto model = make(&screen);
        model->setDragDetectorTargeting(c.drag);
        model->open();
        EXPECT_EQ(model->currentTab(), c.expected) << c.drag << c.openShelfByDefault << c.shelf;
    }
}

TEST_F(HoverTest, HapticsFollowTheSettingAndTheDevice) {
    settings.set(key::enableHaptics, false);
    vm->open();
    EXPECT_EQ(haptics.performed, 0);
    vm->close();
    settings.set(key::enableHaptics, true);
    vm->open();
    EXPECT_EQ(haptics.performed, 1);

    // A device that is not there is never asked, and opening still works.
    CountingHaptics absent;
    absent.available = false;
    NotchViewModel withoutHaptics(&screen, {settings, queue, notifications, screens, nullptr, nullptr, &absent});
    withoutHaptics.open();
    EXPECT_EQ(withoutHaptics.notchState(), NotchState::open);
    EXPECT_EQ(absent.performed, 0);
}

TEST_F(HoverTest, OpenAndCloseCarryTheirSprings) {
    std::vector<std::optional<Spring>> seen;
    QObject::connect(vm.get(), &NotchViewModel::changed, [&] { seen.push_back(vm->changeAnimation()); });
    vm->open();
    // Opening and closing carry springs of their own; a plain tab change signals with none.
    vm->close();
    vm->setCurrentTab(NotchTab::shelf);
    EXPECT_EQ(seen, (std::vector<std::optional<Spring>>{animation::notchOpen, animation::notchClose, std::nullopt}));
    EXPECT_FALSE(vm->changeAnimation()) << "only while the change is signalled";
}

TEST_F(HoverTest, TimersDieWithTheViewModel) {
    vm->setHovering(true);
    vm->showSneakPeek(SneakContentType::music, 0, "");
    // These make sure there is something to release: the open wait and the peek's hide on the
    // queue, and one follower on each feed. The calls after the reset show that nothing still
    // reaches the destroyed model.
    ASSERT_GT(queue.pendingCount(), 0);
    ASSERT_EQ(track.following, 1);
    ASSERT_EQ(focus.following, 1);
    vm.reset();
    EXPECT_EQ(queue.pendingCount(), 0);
    EXPECT_EQ(track.following, 0);
    EXPECT_EQ(focus.following, 0);
    queue.advance(10);
    track.publish("After");
    focus.publish(true);
}

} // namespace
} // namespace tw::test
