/*
 * Sends power and screen events to the activity monitor and checks its idle state, its signals and
 * its log. Events count from start on, and the latest one alone decides the state. A signal and a
 * log line follow when the state changes, not for every event.
 */
#include "core/diagnostic_log.h"
#include "monitors/system_activity_monitor.h"
#include "support/fake_activity_events.h"
#include "support/temp_home.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

TEST(SystemActivityMonitor, LastEventWinsAndEachChangeIsLoggedOnce) {
    TempHome home;
    const QString logPath = home.state() + "/activity.log";
    DiagnosticLog::useFile(logPath);
    FakeActivityEvents events;
    SystemActivityMonitor monitor(events);

    events.send(ActivityEvent::screensDidSleep);
    EXPECT_FALSE(monitor.isIdle()) << "not started";
    monitor.start();
    // The second start must not make the monitor handle events twice; the log counts at the end
    // watch for that.
    monitor.start();

    struct Step {
        ActivityEvent event;
        bool idle;
    };
    const Step steps[] = {
        {ActivityEvent::screensDidSleep, true}, {ActivityEvent::screenLocked, true},
        {ActivityEvent::screensDidWake, false}, // still locked: the last event wins
        {ActivityEvent::willSleep, true},       {ActivityEvent::didWake, false},
        {ActivityEvent::screenLocked, true},    {ActivityEvent::screenUnlocked, false},
    };
    int signalCount = 0;
    QObject::connect(&monitor, &SystemActivityMonitor::changed, [&] { ++signalCount; });
    for (const Step& step : steps) {
        events.send(step.event);
        EXPECT_EQ(monitor.isIdle(), step.idle) << int(step.event);
        // The static question has to agree with the monitor's own answer after every step.
        EXPECT_EQ(SystemActivityMonitor::isScreenIdle(), step.idle);
    }
    // Seven events but six changes, as the lock after the screens went to sleep finds the monitor
    // already idle; three turn it idle and three turn it back.
    EXPECT_EQ(signalCount, 6);
    DiagnosticLog::flush();
    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_EQ(log.count("[power] screen off, backing off polling"), 3) << log.toStdString();
    EXPECT_EQ(log.count("[power] screen on, resuming"), 3);
}

} // namespace
} // namespace tw::test
