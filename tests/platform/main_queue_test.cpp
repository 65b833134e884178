#include "platform/manual_main_queue.h"
#include "platform/notification_center.h"
#include "platform/qt_main_queue.h"
#include "support/child_services.h"

#include <gtest/gtest.h>

using namespace tw;

TEST(ManualMainQueue, RunsDueWorkInTimeOrderAndCancelsWithTheToken) {
    ManualMainQueue queue;
    std::vector<std::string> ran;
    auto late = queue.after(0.3, [&] { ran.push_back("late"); });
    auto early = queue.after(0.1, [&] { ran.push_back("early"); });
    auto dropped = queue.after(0.2, [&] { ran.push_back("dropped"); });
    dropped.cancel();
    {
        auto gone = queue.after(0.05, [&] { ran.push_back("gone"); });
    }
    queue.advance(0.25);
    EXPECT_EQ(ran, (std::vector<std::string>{"early"}));
    EXPECT_FALSE(early.isPending());
    queue.advance(0.05);
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST(ManualMainQueue, RepeatingWorkSeesItsOwnTimeAndJumpMovesOnlyTheWallClock) {
    ManualMainQueue queue;
    std::vector<double> at;
    const double start = queue.clock().monotonic();
    auto tick = queue.every(1.0, [&] { at.push_back(queue.clock().monotonic() - start); });
    queue.advance(3.5);
    EXPECT_EQ(at, (std::vector<double>{1.0, 2.0, 3.0}));
    const double wall = queue.clock().now();
    queue.jump(7200);
    EXPECT_EQ(queue.clock().now(), wall + 7200);
    EXPECT_EQ(at.size(), 3u);
}

TEST(ManualMainQueue, DebouncerRunsOnceAfterTheLastTrigger) {
    ManualMainQueue queue;
    int runs = 0;
    Debouncer debouncer(queue, 0.3, [&] { ++runs; });
    debouncer.trigger();
    queue.advance(0.2);
    debouncer.trigger();
    queue.advance(0.2);
    EXPECT_EQ(runs, 0);
    queue.advance(0.1);
    EXPECT_EQ(runs, 1);
}

TEST(QtMainQueue, DelayedAndPostedWorkRunOnTheEventLoop) {
    QtMainQueue queue;
    bool posted = false, delayed = false, cancelled = false;
    queue.post([&] { posted = true; });
    auto token = queue.after(0.01, [&] { delayed = true; });
    auto cancel = queue.after(0.01, [&] { cancelled = true; });
    cancel.cancel();
    EXPECT_TRUE(test::waitFor([&] { return posted && delayed; }));
    EXPECT_FALSE(cancelled);
}

TEST(NotificationCenter, ObserversMayLeaveWhileBeingCalled) {
    NotificationCenter center;
    int first = 0, second = 0;
    NotificationCenter::Subscription b;
    auto a = center.observe(notice::settingsChanged, [&](const Notification& n) {
        ++first;
        EXPECT_TRUE(n.concerns("anything"));
        b.reset();
    });
    b = center.observe(notice::settingsChanged, [&](const Notification&) { ++second; });
    center.post(notice::settingsChanged);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    const Notification keyed{notice::settingsChanged, QString("waitInterval")};
    EXPECT_FALSE(keyed.concerns("showGame"));
}
