/*
 * Checks the processor, memory and disk figures read from files in the style of /proc, which the
 * tests write into a temporary home. ProcSystemStats parses the files, and SystemStatsManager
 * turns its readings into shares, once on subscribing and again as the manual queue's clock moves
 * on. Processor use comes from the difference between two readings, so a test has to rewrite the
 * stat file between them.
 */
#include "monitors/system_stats_manager.h"
#include "platform/linux/proc_system_stats.h"
#include "platform/manual_main_queue.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// Returns nothing because ASSERT_TRUE needs a void function; the text reaches the disk when file
// closes at the end.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The fixed 100 is system time and the fixed 50 is iowait; neither changes between readings, so
// differences come from user and idle alone.
QByteArray statText(quint64 user, quint64 idle) {
    return "cpu  " + QByteArray::number(user) + " 0 100 " + QByteArray::number(idle) +
           " 50 0 0 0 0 0\ncpu0 1 2 3 4 5 6 7 8 9 10\nintr 123\nctxt 456\n";
}

class ProcSystemStatsTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return home.path() + "/" + name; }
    TempHome home;
    ManualMainQueue queue;
};

TEST_F(ProcSystemStatsTest, FiguresFromFixtureFiles) {
    writeFile(path("stat"), statText(300, 550));
    writeFile(path("meminfo"), "MemTotal:       16000000 kB\nMemFree:         1000000 kB\n"
                               "MemAvailable:    12000000 kB\nBuffers:          200000 kB\n");
    ProcSystemStats stats(path("stat"), path("meminfo"), home.path());
    SystemStatsManager manager(stats, queue);

    manager.subscribe();
    // 16000000 kB in total less 12000000 kB available; MemFree plays no part. That is a quarter of
    // the total.
    EXPECT_EQ(manager.memoryUsedBytes(), 4000000ull * 1024);
    EXPECT_DOUBLE_EQ(manager.memoryUsage(), 0.25);
    EXPECT_GT(manager.diskFreeBytes(), 0) << "statvfs of the temporary home";
    EXPECT_GT(manager.diskUsage(), 0);

    // 300 + 100 system used, 550 + 50 iowait idle; then 60 more used of 100.
    writeFile(path("stat"), statText(360, 590));
    queue.advance(3);
    // User rises by 60 and idle by 40, so 60 of 100 ticks were used.
    EXPECT_DOUBLE_EQ(manager.cpuUsage(), 0.6);
    EXPECT_EQ(manager.cpuText(), "60%");
    manager.unsubscribe();
}

TEST_F(ProcSystemStatsTest, FailingReadsChangeNothing) {
    writeFile(path("stat"), statText(300, 550));
    writeFile(path("meminfo"), "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
    ASSERT_TRUE(QDir().mkpath(path("volume")));
    ProcSystemStats stats(path("stat"), path("meminfo"), path("volume"));
    SystemStatsManager manager(stats, queue);
    manager.subscribe();
    // User rises by 100 and idle not at all, so the use is exactly 1, a value that a reset to 0
    // could not be mistaken for.
    writeFile(path("stat"), statText(400, 550));
    queue.advance(3);
    const SystemStatsState before = manager.state();
    ASSERT_DOUBLE_EQ(before.cpuUsage, 1);

    QFile::remove(path("stat"));
    // MemTotal alone is not enough to work out the used memory.
    writeFile(path("meminfo"), "MemTotal: 1000 kB\n");
    ASSERT_TRUE(QDir(path("volume")).removeRecursively());
    EXPECT_FALSE(stats.cpuTicks());
    EXPECT_FALSE(stats.memory());
    EXPECT_FALSE(stats.homeVolume());
    queue.advance(3);
    EXPECT_EQ(manager.state(), before);
    manager.unsubscribe();
}

TEST(ProcSystemStatsParse, MalformedTexts) {
    // Too few fields, a field that is no number, a line for a single core and no cpu line at all
    // are refused.
    const QByteArray stats[] = {"", "cpu 1 2 3\n", "cpu 1 2 x 4\n", "cpu0 1 2 3 4\n", "intr 1 2 3 4\n"};
    for (const QByteArray& text : stats) EXPECT_FALSE(ProcSystemStats::parseStat(text)) << text.toStdString();
    // Four fields are enough; the later ones, such as iowait, may be missing.
    const auto oldKernel = ProcSystemStats::parseStat("cpu 10 20 30 40\n");
    ASSERT_TRUE(oldKernel);
    EXPECT_EQ(oldKernel->user, 10u);
    EXPECT_EQ(oldKernel->nice, 20u);
    EXPECT_EQ(oldKernel->system, 30u);
    EXPECT_EQ(oldKernel->idle, 40u);

    EXPECT_FALSE(ProcSystemStats::parseMeminfo("MemAvailable: 5 kB\n"));
    EXPECT_FALSE(ProcSystemStats::parseMeminfo("MemTotal: lots kB\nMemAvailable: 5 kB\n"));
    const auto odd = ProcSystemStats::parseMeminfo("MemTotal: 5 kB\nMemAvailable: 9 kB\n");
    ASSERT_TRUE(odd);
    // More available than total gives 0 instead of wrapping round below zero.
    EXPECT_EQ(odd->usedBytes, 0u);
}

} // namespace
} // namespace tw::test
