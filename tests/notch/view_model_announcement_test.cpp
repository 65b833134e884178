/*
 * Drives a notch view model on a manually advanced clock and checks what it announces and what it
 * takes from the track and focus feeds. The announcement tests show a sneak peek or an expanding
 * view, step the clock up to the hide time and read the state back. The feed tests publish through
 * fakes and watch the resulting activity, tab and change signals. FeedObservers and the raw values
 * of the tabs are tested without a view model.
 */
#include "support/view_model_fixture.h"

namespace tw::test {
namespace {

using AnnouncementTest = ViewModelTest;

// The first hide would fall at 1.4 s. The second call, at 1.0 s, moves it to 2.4 s, so the view is
// still up at 2.3 s and hidden at 2.4 s.
TEST_F(AnnouncementTest, ASecondExpandingViewReplacesTheFirstAndRestartsItsHide) {
    vm->showExpandingView(SneakContentType::hud, 0.4, "speaker.wave.1.fill", 1.4);
    queue.advance(1.0);
    vm->showExpandingView(SneakContentType::hud, 0.6, "speaker.wave.2.fill", 1.4);
    queue.advance(1.3);
    EXPECT_EQ(vm->expandingView(), (SneakPeek{true, SneakContentType::hud, 0.6, "speaker.wave.2.fill"}));
    queue.advance(0.1);
    EXPECT_EQ(vm->expandingView(), (SneakPeek{false, SneakContentType::hud, 0.6, "speaker.wave.2.fill"}))
        << "hidden 1.4 s after the second call, keeping its content";
}

// With no duration given, the peek lasts for waitInterval, here 5 s. The repeat at 4 s has the
// same content and still restarts the wait: shown at 8.99 s, hidden at 9 s.
TEST_F(AnnouncementTest, SneakPeekDefaultsToTheWaitInterval) {
    settings.set(key::waitInterval, 5.0);
    vm->showSneakPeek(SneakContentType::music, 0, "");
    queue.advance(4);
    vm->showSneakPeek(SneakContentType::music, 0, "");
    queue.advance(4.99);
    EXPECT_TRUE(vm->sneakPeek().show);
    queue.advance(0.01);
    EXPECT_FALSE(vm->sneakPeek().show);
}

TEST_F(AnnouncementTest, ClearingEndsBothAtOnceAndLeavesNoHideDue) {
    const QSizeF idle = vm->contentSize();
    vm->showSneakPeek(SneakContentType::music, 0, "", 2);
    vm->showExpandingView(SneakContentType::focus, 0, "timer", 2.5);
    // Without this, the size check after clearing would also pass if announcements never changed
    // the size.
    ASSERT_NE(vm->contentSize(), idle);
    vm->clearAnnouncements();
    EXPECT_EQ(vm->sneakPeek(), SneakPeek{});
    EXPECT_EQ(vm->expandingView(), SneakPeek{});
    EXPECT_EQ(vm->contentSize(), idle);
    EXPECT_EQ(queue.pendingCount(), 0);
}

// The first peek ends at 2 s and the view at 3 s. The second peek, due at 7 s, must neither
// prolong the view nor be hidden along with it.
TEST_F(AnnouncementTest, TheTwoKindsAreIndependent) {
    vm->showSneakPeek(SneakContentType::music, 0, "", 2);
    vm->showExpandingView(SneakContentType::battery, 0.8, "battery.75", 3);
    queue.advance(2);
    EXPECT_FALSE(vm->sneakPeek().show);
    EXPECT_TRUE(vm->expandingView().show);
    vm->showSneakPeek(SneakContentType::music, 0, "", 5);
    queue.advance(1);
    EXPECT_TRUE(vm->sneakPeek().show);
    EXPECT_FALSE(vm->expandingView().show);
}

TEST_F(AnnouncementTest, CloseHidesOnlyTheMusicPeekAndReturnsHome) {
    vm->open();
    vm->setCurrentTab(NotchTab::shelf);
    vm->showSneakPeek(SneakContentType::music, 0, "");
    vm->showExpandingView(SneakContentType::download, 0.5, "arrow.down", 3);
    vm->close();
    EXPECT_EQ(vm->notchState(), NotchState::closed);
    EXPECT_EQ(vm->currentTab(), NotchTab::home);
    EXPECT_EQ(vm->sneakPeek(), (SneakPeek{false, SneakContentType::music, 0, ""}));
    EXPECT_TRUE(vm->expandingView().show);

    // Going home belongs to the step from open to closed, so a close on a notch already closed
    // must leave the tab alone.
    vm->setCurrentTab(NotchTab::game);
    vm->close();
    EXPECT_EQ(vm->currentTab(), NotchTab::game) << "closing a closed notch changes nothing";
}

TEST_F(AnnouncementTest, AnnouncementsAnimateWithTheirSpring) {
    std::vector<std::optional<Spring>> seen;
    // The spring is read inside the handler because changeAnimation holds it only while the change
    // is being signalled.
    QObject::connect(vm.get(), &NotchViewModel::changed, [&] { seen.push_back(vm->changeAnimation()); });
    vm->showExpandingView(SneakContentType::hud, 1, "", 1);
    queue.advance(1);
    EXPECT_EQ(seen, (std::vector<std::optional<Spring>>{animation::announcement, animation::announcement}));
}

using FeedTest = ViewModelTest;

TEST_F(FeedTest, FollowsTheTrack) {
    EXPECT_FALSE(vm->showsMusicActivity());
    std::vector<std::optional<Spring>> seen;
    QObject::connect(vm.get(), &NotchViewModel::changed, [&] { seen.push_back(vm->changeAnimation()); });
    track.publish("Song");
    EXPECT_TRUE(vm->showsMusicActivity());
    track.publish("Next song");
    EXPECT_EQ(seen.size(), 1u) << "another track while one plays changes nothing";
    track.track.artist.clear();
    track.publish("");
    EXPECT_FALSE(vm->showsMusicActivity());
    EXPECT_EQ(seen, (std::vector<std::optional<Spring>>{animation::notchContent, animation::notchContent}));

    track.publish("Playing already");
    EXPECT_TRUE(make(&screen)->showsMusicActivity()) << "a new notch starts from the current track";
}

TEST_F(FeedTest, FocusStartingMovesTheGameTabOnly) {
    struct Case {
        NotchTab before, after;
    };
    for (const Case c : {Case{NotchTab::game, NotchTab::focus}, Case{NotchTab::shelf, NotchTab::shelf},
                         Case{NotchTab::home, NotchTab::home}}) {
        // Set directly, not published, so the new model begins with focus off and publish(true) is
        // a real start; the case before left it on.
        focus.active = false;
        vm = make(&screen);
        vm->setCurrentTab(c.before);
        focus.publish(true);
        EXPECT_TRUE(vm->focusIsActive());
        EXPECT_EQ(vm->currentTab(), c.after) << rawValue(c.before).toStdString();
    }
    vm->setCurrentTab(NotchTab::game);
    focus.publish(false);
    EXPECT_FALSE(vm->focusIsActive());
    EXPECT_EQ(vm->currentTab(), NotchTab::game);
}

TEST_F(FeedTest, WithoutFeedsTheTrackStaysEmptyAndFocusOff) {
    NotchViewModel bare(&screen, {settings, queue, notifications, screens});
    track.publish("Song");
    focus.publish(true);
    EXPECT_FALSE(bare.showsMusicActivity());
    EXPECT_FALSE(bare.focusIsActive());
}

TEST(FeedObservers, ObserversRemovedDuringDeliveryAreNotCalled) {
    FeedObservers<int> observers;
    std::vector<int> calls;
    // Declared before `first` so that its callback can capture it, and filled in afterwards. By
    // the time of notify(1) the callback resets a live subscription, which must drop out of the
    // delivery under way: calls holds 1 and no -1.
    FeedSubscription second;
    FeedSubscription first = observers.add([&](const int& v) {
        calls.push_back(v);
        second.reset();
    });
    second = observers.add([&](const int& v) { calls.push_back(-v); });
    observers.notify(1);
    EXPECT_EQ(calls, std::vector{1});

    auto feed = std::make_unique<FeedObservers<int>>();
    FeedSubscription outlives = feed->add([](const int&) {});
    feed.reset();
    outlives.reset(); // the feed is gone: nothing to remove, no crash
}

TEST(NotchTabs, RawValuesInOrder) {
    QStringList texts;
    for (NotchTab tab : allCases<NotchTab>()) texts << rawValue(tab);
    EXPECT_EQ(texts, (QStringList{"Home", "Shelf", "Clipboard", "Focus", "Game"}));
    EXPECT_EQ(optionFromRaw<NotchTab>(u"Clipboard"), NotchTab::clipboard);
    EXPECT_FALSE(optionFromRaw<NotchTab>(u"home"));
}

} // namespace
} // namespace tw::test
