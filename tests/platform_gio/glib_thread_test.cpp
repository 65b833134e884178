#include "platform/gio/glib_thread.h"
#include "support/child_services.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <glib.h>
#include <gtest/gtest.h>
#include <mutex>

namespace tw::test {
namespace {

// A library call may run the thread's own loop before it returns (letting go
// of the calendar registry does): work handed over meanwhile waits for the
// work that made that call, instead of running inside it.
TEST(GlibThread, WorkHandedOverDuringANestedLoopRunsAfterTheWorkThatRunsIt) {
    std::mutex mutex;
    QStringList order;
    auto note = [&](const QString& step) {
        std::lock_guard lock(mutex);
        order << step;
    };
    std::atomic<bool> started{false}, secondQueued{false};
    std::atomic<int> finished{0};
    {
        GlibThread thread([] {});
        thread.invoke([&] {
            note("first starts");
            started = true;
            GMainContext* own = g_main_context_get_thread_default();
            const gint64 deadline = g_get_monotonic_time() + 15 * G_USEC_PER_SEC;
            while (!secondQueued && g_get_monotonic_time() < deadline) g_main_context_iteration(own, FALSE);
            for (int i = 0; i < 3; ++i) g_main_context_iteration(own, FALSE);
            note("first ends");
            ++finished;
        });
        ASSERT_TRUE(waitFor([&] { return started.load(); }, 15));
        thread.invoke([&] {
            note("second");
            ++finished;
        });
        secondQueued = true;
        ASSERT_TRUE(waitFor([&] { return finished == 2; }, 15));
    }
    EXPECT_EQ(order, QStringList({"first starts", "first ends", "second"}));
}

TEST(GlibThread, RunsWorkInTheOrderGivenAndLetsGoAtItsEnd) {
    QStringList order;
    {
        GlibThread thread([&] { order << "at exit"; });
        for (int i = 0; i < 50; ++i) thread.invoke([&order, i] { order << QString::number(i); });
    }
    QStringList expected;
    for (int i = 0; i < 50; ++i) expected << QString::number(i);
    expected << "at exit";
    EXPECT_EQ(order, expected);
}

} // namespace
} // namespace tw::test
