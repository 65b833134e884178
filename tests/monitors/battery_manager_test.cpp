/*
 * Feeds made-up power source readings to the battery manager and checks the state it keeps and the
 * announcements it makes. A reading goes from the fake sources through the manual queue to the
 * manager, which compares it with the last one and shows a plug change on the recording notches.
 * Because the queue's clock moves by hand, polling is tested without waiting. The BatteryState
 * tests need none of this and check the texts, symbols and colours derived from a state.
 */
#include "core/settings.h"
#include "monitors/battery_manager.h"
#include "platform/manual_main_queue.h"
#include "platform/power_sources.h"
#include "support/fake_power_sources.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

constexpr auto expand = ShownAnnouncement::expandingView;

using Description = PowerSources::Description;
namespace ps = powersource;

// With a maximum of 100 the current value reads as a percentage: 76 becomes a level of 0.76.
Description battery(qint64 current, bool plugged, bool charging = false) {
    return {{ps::typeKey, ps::internalBattery},
            {ps::currentCapacityKey, current},
            {ps::maxCapacityKey, qint64(100)},
            {ps::isChargingKey, charging},
            {ps::isChargedKey, false},
            {ps::stateKey, plugged ? ps::acPower : ps::batteryPower}};
}

class BatteryManagerTest : public ::testing::Test {
protected:
    BatteryManagerTest() {
        open = &notches[0];
        open->collapsed = false;
        collapsed = &notches[1];
    }
    // Replaces the whole list with one source, signals the change and runs the queue, so the
    // manager has handled the reading when this returns.
    void deliver(const Description& description) {
        sources.sources = std::vector<Description>{description};
        sources.change();
        queue.runPending();
    }

    ManualMainQueue queue;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    FakePowerSources sources;
    RecordingNotches notches;
    RecordingNotch* open;
    RecordingNotch* collapsed;
    // Declared last because it takes references to the members above: they are built before it and
    // destroyed after it.
    BatteryManager manager{sources, settings, queue, notches};
};

TEST_F(BatteryManagerTest, PlugChangesAnnounceOnCollapsedNotchesOnly) {
    // Set before start, so this unplugged reading is the baseline for the changes below.
    sources.sources = std::vector<Description>{battery(76, false)};
    manager.start();
    EXPECT_TRUE(manager.hasBattery());
    EXPECT_TRUE(collapsed->shown.empty()) << "the first reading only records";

    deliver(battery(76, true, true));
    deliver(battery(77, true, true)); // the same plugged state again
    deliver(battery(77, false));
    // Three deliveries give two entries, since the step from 76 to 77 changes the level but not
    // the plug. Plugged in, the symbol is the bolt whatever the level; unplugged, 0.77 still shows
    // battery.50, while the table further down has battery.75 at 0.84.
    const std::vector<ShownAnnouncement> expected = {{expand, SneakContentType::battery, 0.76, "battery.100.bolt", 3.0},
                                             {expand, SneakContentType::battery, 0.77, "battery.50", 3.0}};
    EXPECT_EQ(collapsed->shown, expected);
    EXPECT_TRUE(open->shown.empty());
}

TEST_F(BatteryManagerTest, SwitchedOffAnnouncementsStillRecordTheState) {
    settings.set(key::showPowerStatusNotifications, false);
    sources.sources = std::vector<Description>{battery(50, false)};
    manager.start();
    deliver(battery(50, true));
    settings.set(key::showPowerStatusNotifications, true);
    // The same plugged reading again: had the change made while switched off not been recorded, it
    // would look new here and be announced late.
    deliver(battery(50, true));
    EXPECT_TRUE(collapsed->shown.empty());
    EXPECT_TRUE(manager.isPluggedIn());
}

TEST_F(BatteryManagerTest, DesktopWithoutBatteryKeepsTheInitialState) {
    // A source of another type is passed over, even though it carries a capacity that could be
    // read as a level.
    sources.sources = std::vector<Description>{{{ps::typeKey, QStringLiteral("UPS")}, {ps::currentCapacityKey, 3}}};
    int signalCount = 0;
    QObject::connect(&manager, &BatteryManager::changed, [&] { ++signalCount; });
    manager.start();
    EXPECT_FALSE(manager.hasBattery());
    EXPECT_EQ(manager.state(), BatteryState{});

    // A machine that cannot be asked changes nothing either.
    sources.sources.reset();
    deliver({});
    sources.sources.reset();
    sources.change();
    queue.runPending();
    // The level without a battery is full, not zero, so nothing takes such a machine for one about
    // to run out.
    EXPECT_EQ(manager.level(), 1.0);
    // A lower bound, because a signal may come even when the state stays the same.
    EXPECT_GE(signalCount, 1);
}

TEST_F(BatteryManagerTest, DescriptionFallbacks) {
    struct Case {
        const char* what;
        Description description;
        double level;
        bool charging, plugged;
        std::optional<int> remaining;
    };
    // A maximum of 0 gives level 0 instead of a division by zero, while a missing maximum or one
    // that is text counts as 100, so 40 becomes 0.4. A level above the maximum is kept, 120 of 100
    // being 1.2, and is cut to 100% in the text alone. Flags of the wrong type count as false. The
    // remaining time is the time to full when charging and the time to empty otherwise; -1 means
    // there is no estimate yet.
    const Case cases[] = {
        {"max capacity 0", {{ps::typeKey, ps::internalBattery}, {ps::currentCapacityKey, 40}, {ps::maxCapacityKey, 0}}, 0, false, false, {}},
        {"no max capacity", {{ps::typeKey, ps::internalBattery}, {ps::currentCapacityKey, 40}}, 0.4, false, false, {}},
        {"max of another type", {{ps::typeKey, ps::internalBattery}, {ps::currentCapacityKey, 40}, {ps::maxCapacityKey, "80"}}, 0.4, false, false, {}},
        {"above max", {{ps::typeKey, ps::internalBattery}, {ps::currentCapacityKey, 120}, {ps::maxCapacityKey, 100}}, 1.2, false, false, {}},
        {"nothing but the type", {{ps::typeKey, ps::internalBattery}}, 0, false, false, {}},
        {"flags of another type", {{ps::typeKey, ps::internalBattery}, {ps::isChargingKey, "yes"}, {ps::stateKey, 1}}, 0, false, false, {}},
        {"still estimating", {{ps::typeKey, ps::internalBattery}, {ps::timeToEmptyKey, -1}}, 0, false, false, {}},
        {"time to empty", {{ps::typeKey, ps::internalBattery}, {ps::timeToEmptyKey, 125}, {ps::timeToFullKey, 9}}, 0, false, false, 125},
        {"time to full", {{ps::typeKey, ps::internalBattery}, {ps::isChargingKey, true}, {ps::stateKey, ps::acPower}, {ps::timeToEmptyKey, 125}, {ps::timeToFullKey, 45}}, 0, true, true, 45},
    };
    for (const Case& c : cases) {
        FakePowerSources own;
        // The other source comes first, so the manager has to search the list for the battery and
        // not just take the first entry.
        own.sources = std::vector<Description>{{{ps::typeKey, QStringLiteral("UPS")}}, c.description};
        BatteryManager m(own, settings, queue, notches);
        m.start();
        EXPECT_DOUBLE_EQ(m.level(), c.level) << c.what;
        EXPECT_EQ(m.isCharging(), c.charging) << c.what;
        EXPECT_EQ(m.isPluggedIn(), c.plugged) << c.what;
        EXPECT_EQ(m.timeRemaining(), c.remaining) << c.what;
    }
}

TEST(BatteryState, TextsSymbolsAndColours) {
    const QColor green(52, 199, 89), yellow(255, 204, 0), red(255, 59, 48), orange(255, 149, 0), white(Qt::white);
    struct Case {
        double level;
        bool charging, plugged, charged, lowPower;
        const char *percentage, *symbol;
        QColor colour;
    };
    // The text rounds and is kept to 0 to 100: 0.876 gives 88% and 0.995 gives 100%. The symbol
    // steps up at or before 0.1 and 0.85, as 0.09 against 0.1 and 0.84 against 0.85 show. For the
    // colour, external power comes first with green, then low power mode with yellow, and the
    // level decides last: 0.1 is red, 0.2 orange, 0.29 white.
    const Case cases[] = {
        {0.876, false, false, false, false, "88%", "battery.100", white},
        {0.84, false, false, false, false, "84%", "battery.75", white},
        {0.995, false, false, false, false, "100%", "battery.100", white},
        {0.1, false, false, false, false, "10%", "battery.25", red},
        {0.09, false, false, false, false, "9%", "battery.0", red},
        {0.2, false, false, false, false, "20%", "battery.25", orange},
        {0.29, false, false, false, false, "29%", "battery.25", white},
        {0.59, false, false, false, false, "59%", "battery.50", white},
        {0.85, false, false, false, false, "85%", "battery.100", white},
        {0.5, false, false, false, true, "50%", "battery.50", yellow},
        {0.05, false, false, false, true, "5%", "battery.0", yellow},
        {0.05, true, true, false, true, "5%", "battery.100.bolt", green},
        {1.0, false, true, true, false, "100%", "battery.100.bolt", green},
        {1.2, false, false, false, false, "100%", "battery.100", white},
        {-0.3, false, false, false, false, "0%", "battery.0", red},
    };
    for (const Case& c : cases) {
        BatteryState s;
        s.level = c.level;
        s.isCharging = c.charging;
        s.isPluggedIn = c.plugged;
        s.isCharged = c.charged;
        s.isLowPowerMode = c.lowPower;
        s.hasBattery = true;
        EXPECT_EQ(s.percentageText(), c.percentage) << c.level;
        EXPECT_EQ(s.symbolName(), c.symbol) << c.level;
        EXPECT_EQ(s.indicatorColor(), c.colour) << c.level << (c.lowPower ? " low power" : "");
    }
}

TEST(BatteryState, TimeRemainingText) {
    // From 60 minutes on the text has an hour part, even with 0 minutes left over: 125 is 2 times
    // 60 plus 5. No estimate gives no text at all, rather than an empty one.
    const std::tuple<std::optional<int>, bool, std::optional<QString>> cases[] = {
        {45, true, "45m until full"}, {125, false, "2h 5m remaining"}, {60, false, "1h 0m remaining"},
        {59, false, "59m remaining"}, {std::nullopt, false, std::nullopt},
    };
    for (const auto& [minutes, charging, text] : cases) {
        BatteryState s;
        s.timeRemaining = minutes;
        s.isCharging = charging;
        EXPECT_EQ(s.timeRemainingText(), text) << minutes.value_or(-1);
    }
}

TEST_F(BatteryManagerTest, LowPowerModeFollowsTheSystem) {
    sources.lowPower = true;
    manager.start();
    EXPECT_TRUE(manager.isLowPowerMode());
    // The queue is not run here, so the new mode has to be visible as soon as the source has
    // changed it.
    sources.setLowPower(false);
    EXPECT_FALSE(manager.isLowPowerMode());
}

TEST_F(BatteryManagerTest, PollsEvery30SecondsOnlyWhereTheSystemIsSilent) {
    manager.start();
    EXPECT_EQ(queue.pendingCount(), 0) << "a signalling source needs no timer";

    FakePowerSources silent;
    silent.signalling = false;
    silent.sources = std::vector<Description>{battery(50, false)};
    BatteryManager polled(silent, settings, queue, notches);
    polled.start();
    // A second start must not set up a second timer, which would show below as two reads after 30
    // seconds.
    polled.start();
    // Counted after both starts, so it does not matter how many reads starting takes.
    const int afterStart = silent.reads;
    silent.sources = std::vector<Description>{battery(50, true)};
    queue.advance(29);
    EXPECT_EQ(silent.reads, afterStart);
    queue.advance(1);
    EXPECT_EQ(silent.reads, afterStart + 1);
    // A polled reading takes the same path as a signalled one, so the plug change is announced
    // too.
    EXPECT_EQ(collapsed->shown.size(), 1u);
}

TEST_F(BatteryManagerTest, PreviewStateIsShownWithoutAnnouncing) {
    manager.start();
    BatteryState preview;
    preview.level = 0.42;
    preview.hasBattery = true;
    preview.isPluggedIn = true;
    // The injected state is plugged in, yet it must not pass for a real plug change.
    manager.injectPreviewState(preview);
    EXPECT_EQ(manager.state(), preview);
    EXPECT_TRUE(collapsed->shown.empty());
}

} // namespace
} // namespace tw::test
