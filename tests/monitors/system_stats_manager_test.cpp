/*
 * Samples processor, memory and disk figures from a fake reader while a hand-driven queue stands
 * in for time. Subscribing takes one sample at once and keeps a single timer alive until the last
 * subscriber leaves. The processor figure comes from the difference between two readings, so a
 * first reading only sets the baseline. Other tests call the read methods directly to check the
 * arithmetic and failed reads without a timer.
 */
#include "monitors/system_stats_manager.h"
#include "platform/manual_main_queue.h"
#include "support/fake_system_stats.h"

#include <gtest/gtest.h>
#include <limits>

namespace tw::test {
namespace {

class SystemStatsManagerTest : public ::testing::Test {
protected:
    // Memory gives 4 of 16 GiB, so 0.25; the volume has 250 of 1000 free, so 0.75 is used.
    SystemStatsManagerTest() {
        stats.cpu = CpuTicks{100, 50, 850, 0};
        stats.mem = MemoryReading{4ull << 30, 16ull << 30};
        stats.volume = VolumeCapacity{250, 1000};
    }
    ManualMainQueue queue;
    FakeSystemStats stats;
    // Declared last, so it is built after the fakes it is given and destroyed before them.
    SystemStatsManager manager{stats, queue};
};

TEST_F(SystemStatsManagerTest, SamplesOnlyWhileSubscribedWithOneTimer) {
    queue.advance(30);
    EXPECT_EQ(stats.reads, 0) << "nobody subscribed";

    manager.subscribe();
    EXPECT_EQ(stats.reads, 3) << "one immediate sample";
    manager.subscribe();
    EXPECT_EQ(stats.reads, 3);
    EXPECT_EQ(queue.pendingCount(), 1) << "one timer for two subscribers";
    EXPECT_DOUBLE_EQ(manager.memoryUsage(), 0.25);
    EXPECT_EQ(manager.cpuUsage(), 0) << "the first processor reading is the baseline";

    // The fields grow by 30, 10, 60 and 0 from the baseline; the 60 are the idle ones.
    stats.cpu = CpuTicks{130, 60, 910, 0}; // 40 of 100 ticks used
    queue.advance(3);
    EXPECT_EQ(stats.reads, 6);
    EXPECT_DOUBLE_EQ(manager.cpuUsage(), 0.4);

    manager.unsubscribe();
    queue.advance(3);
    EXPECT_EQ(stats.reads, 9) << "one readout still shows";
    manager.unsubscribe();
    // One more than was subscribed: the count must stop at 0.
    manager.unsubscribe();
    EXPECT_EQ(manager.subscribers(), 0);
    queue.advance(30);
    EXPECT_EQ(stats.reads, 9);
    EXPECT_EQ(queue.pendingCount(), 0);
    EXPECT_DOUBLE_EQ(manager.cpuUsage(), 0.4) << "values keep their last readings";

    // A new subscription starts a new baseline.
    stats.cpu = CpuTicks{1000, 0, 0, 0};
    // This samples at once, so an unchanged 0.4 shows that the reading was only recorded.
    manager.subscribe();
    EXPECT_DOUBLE_EQ(manager.cpuUsage(), 0.4);
    manager.unsubscribe();
}

TEST_F(SystemStatsManagerTest, SubscriptionTokensCount) {
    {
        // Each token holds one subscription for its lifetime; the end of the block gives both back
        // and ends the timer.
        FeedSubscription first = manager.subscription();
        FeedSubscription second = manager.subscription();
        EXPECT_EQ(manager.subscribers(), 2);
    }
    EXPECT_EQ(manager.subscribers(), 0);
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(SystemStatsManagerTest, ProcessorFigure) {
    struct Case {
        const char* what;
        CpuTicks before, after;
        double usage;
    };
    // From top - 9 to 10 is 20 ticks across the wrap (9 up to top, 1 to reach 0, 10 more), all of
    // them busy: 1.
    const quint64 top = std::numeric_limits<quint64>::max();
    const Case cases[] = {
        {"unchanged totals publish nothing", {10, 0, 10, 0}, {10, 0, 10, 0}, 0.5},
        {"all busy", {0, 0, 0, 0}, {50, 30, 0, 20}, 1},
        {"all idle", {5, 5, 0, 0}, {5, 5, 100, 0}, 0},
        {"wrapped counters", {top - 9, 0, 0, 0}, {10, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        ManualMainQueue q;
        FakeSystemStats s;
        SystemStatsManager m(s, q);
        // Start from a known 0.5.
        s.cpu = CpuTicks{0, 0, 0, 0};
        m.readCPU();
        s.cpu = CpuTicks{10, 0, 10, 0};
        m.readCPU();
        ASSERT_DOUBLE_EQ(m.cpuUsage(), 0.5);
        // This reading may move the figure too; the one after it decides the result.
        s.cpu = c.before;
        m.readCPU();
        s.cpu = c.after;
        m.readCPU();
        EXPECT_DOUBLE_EQ(m.cpuUsage(), c.usage) << c.what;
    }
}

TEST_F(SystemStatsManagerTest, FailingReadsChangeNothing) {
    manager.readMemory();
    manager.readDisk();
    const SystemStatsState before = manager.state();
    EXPECT_EQ(before.diskFreeBytes, 250);
    EXPECT_DOUBLE_EQ(before.diskUsage, 0.75);

    stats.mem.reset();
    stats.volume.reset();
    stats.cpu.reset();
    manager.readCPU();
    manager.readMemory();
    manager.readDisk();
    EXPECT_EQ(manager.state(), before);

    // A total of 0 cannot be divided by, so such a reading is dropped whole.
    stats.mem = MemoryReading{5, 0};
    stats.volume = VolumeCapacity{100, 0};
    manager.readMemory();
    manager.readDisk();
    EXPECT_EQ(manager.state(), before) << "no physical memory, no total capacity";

    // With a known total, an unknown free amount counts as 0 free: usage 1.
    stats.volume = VolumeCapacity{std::nullopt, 1000};
    manager.readDisk();
    EXPECT_EQ(manager.diskFreeBytes(), 0);
    EXPECT_EQ(manager.diskUsage(), 1);
}

TEST(SystemStatsState, Texts) {
    // In binary, 0.29 * 100 falls just below 29, so cutting off decimals would give 28%.
    const std::pair<double, const char*> cases[] = {{0.424, "42%"}, {0.996, "100%"}, {0.004, "0%"}, {0.425, "43%"}, {0.29, "29%"}};
    for (const auto& [value, text] : cases) {
        SystemStatsState s;
        s.cpuUsage = value;
        s.memoryUsage = value;
        EXPECT_EQ(s.cpuText(), text) << value;
        EXPECT_EQ(s.memoryText(), text) << value;
    }
}

} // namespace
} // namespace tw::test
