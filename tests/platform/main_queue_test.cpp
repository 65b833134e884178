/*
 * Checks when work put on a main queue runs, and when it is dropped instead. The manual queue
 * moves only when a test calls advance() or runPending(), so due times can be checked without
 * waiting; the Qt queue needs a real event loop and is polled. Callbacks write into locals of the
 * test, and the assertions read order and counts from them. Tokens, lifetimes and subscriptions
 * decide whether a callback still gets its turn.
 */
#include "platform/manual_main_queue.h"
#include "platform/notification_center.h"
#include "platform/qt/qt_main_queue.h"
#include "support/child_services.h"

#include <gtest/gtest.h>
#include <thread>

using namespace tw;

TEST(ManualMainQueue, RunsDueWorkInTimeOrderAndCancelsWithTheToken) {
    ManualMainQueue queue;
    std::vector<std::string> ran;
    auto late = queue.after(0.3, [&] { ran.push_back("late"); });
    auto early = queue.after(0.1, [&] { ran.push_back("early"); });
    auto dropped = queue.after(0.2, [&] { ran.push_back("dropped"); });
    dropped.cancel();
    {
        // The token dies with this block, before the clock moves, and takes its work along;
        // otherwise "gone" would run at 0.05, ahead of "early".
        auto gone = queue.after(0.05, [&] { ran.push_back("gone"); });
    }
    queue.advance(0.25);
    EXPECT_EQ(ran, (std::vector<std::string>{"early"}));
    EXPECT_FALSE(early.isPending());
    // This brings the clock to 0.3, just when "late" is due: work due at the very moment reached
    // still runs.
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
    // Each run reads its own due time, not 3.5 where the advance ends; the next would be due at
    // 4.0.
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
    // The clock is now at 0.4, past the 0.3 set by the first trigger; the second, at 0.2, moved
    // the run to 0.5.
    queue.advance(0.2);
    EXPECT_EQ(runs, 0);
    queue.advance(0.1);
    EXPECT_EQ(runs, 1);
}

// Work handed out by an owner that is gone by its turn is dropped, whether
// the owner went or only ended its lifetime, and whichever thread posted it.
TEST(ManualMainQueue, WorkPostedWithALifetimeRunsOnlyWhileItsOwnerStands) {
    ManualMainQueue queue;
    std::vector<std::string> ran;
    Lifetime kept, ended;
    auto gone = std::make_unique<Lifetime>();
    queue.post(kept, [&] { ran.push_back("kept"); });
    queue.post(*gone, [&] { ran.push_back("gone"); });
    queue.post(ended, [&] { ran.push_back("ended"); });
    // Joining ensures both posts are queued before the owners end below. The callbacks themselves
    // run later in runPending(), on the test's thread, so the vector needs no lock.
    std::thread([&] {
        queue.post(kept, [&] { ran.push_back("kept, from a thread"); });
        queue.post(ended, [&] { ran.push_back("ended, from a thread"); });
    }).join();
    gone.reset();
    ended.end();
    queue.runPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"kept", "kept, from a thread"}));
    EXPECT_EQ(queue.pendingCount(), 0);
}

// A reply that is not queued work (a store's answer, a script's result) is
// guarded the same way, copies taken before the end included.
TEST(Lifetime, AGuardedCallbackPassesItsArgumentsUntilTheOwnerEnds) {
    Lifetime owner;
    std::vector<int> got;
    const std::function<void(int, const std::string&)> reply =
        owner.guard([&](int n, const std::string& text) { got.push_back(n + int(text.size())); });
    const auto copy = reply;
    const Lifetime::Watch watch = owner.watch();
    reply(1, "ab");
    EXPECT_TRUE(watch.alive());
    owner.end();
    reply(10, "ab");
    copy(20, "ab");
    // Only the first call got through: 1 plus the two characters of "ab".
    EXPECT_EQ(got, (std::vector<int>{3}));
    EXPECT_FALSE(watch.alive());
    EXPECT_FALSE(Lifetime::Watch().alive());
}

TEST(QtMainQueue, DelayedAndPostedWorkRunOnTheEventLoop) {
    QtMainQueue queue;
    bool posted = false, delayed = false, cancelled = false;
    queue.post([&] { posted = true; });
    auto token = queue.after(0.01, [&] { delayed = true; });
    auto cancel = queue.after(0.01, [&] { cancelled = true; });
    cancel.cancel();
    Lifetime kept, ended;
    bool keptRan = false, endedRan = false;
    queue.post(ended, [&] { endedRan = true; });
    queue.post(kept, [&] { keptRan = true; });
    ended.end();
    EXPECT_TRUE(test::waitFor([&] { return posted && delayed && keptRan; }));
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(endedRan) << "posted before the live one, so its turn came first";
}

TEST(NotificationCenter, ObserversMayLeaveWhileBeingCalled) {
    NotificationCenter center;
    int first = 0, second = 0;
    // Declared ahead of the first observer, whose callback captures it by reference and resets it
    // while the post is under way.
    NotificationCenter::Subscription b;
    auto a = center.observe(notice::settingsChanged, [&](const Notification& n) {
        ++first;
        EXPECT_TRUE(n.concerns("anything"));
        b.reset();
    });
    b = center.observe(notice::settingsChanged, [&](const Notification&) { ++second; });
    center.post(notice::settingsChanged);
    EXPECT_EQ(first, 1);
    // The observer added first is called first, so the second is gone before its turn in the same
    // post.
    EXPECT_EQ(second, 0);
    // A notice with a key concerns that key alone, while the one above, posted without a key,
    // concerned any.
    const Notification keyed{notice::settingsChanged, QString("waitInterval")};
    EXPECT_FALSE(keyed.concerns("showGame"));
}
