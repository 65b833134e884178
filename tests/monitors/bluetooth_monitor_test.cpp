/*
 * Gives the Bluetooth monitor made-up lists of paired devices and checks its device list, its last
 * change, its announcements and its log lines. A new list is compared with the one before it by
 * the connection of known devices; a first list, or a device not seen before, just becomes the
 * baseline. The fake signals a change and the manual queue then runs the work, or its clock is
 * moved on where the source does not signal. The log goes to a file in the temporary home, so the
 * tests can count its lines.
 */
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "monitors/bluetooth_monitor.h"
#include "platform/manual_main_queue.h"
#include "support/fake_bluetooth.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"
#include "support/temp_home.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

constexpr auto expand = ShownAnnouncement::expandingView;

PairedDevice device(const char* address, const char* name, bool connected, std::optional<int> percent = {},
                    quint32 major = 0, quint32 minor = 0) {
    // A null name becomes no name at all, which the monitor treats differently from text. The
    // battery percentage comes last in the struct but earlier in the parameters, as the tests give
    // it more often than the class numbers.
    return {address, name ? std::optional<QString>(name) : std::nullopt, connected, major, minor, percent};
}

class BluetoothMonitorTest : public ::testing::Test {
protected:
    BluetoothMonitorTest() {
        DiagnosticLog::useFile(home.state() + "/bluetooth.log");
        open = &notches[0];
        open->collapsed = false;
        collapsed = &notches[1];
    }
    // On return the monitor has handled the list, so a test can check the result at once.
    void deliver(std::vector<PairedDevice> devices) {
        bluetooth.devices = std::move(devices);
        bluetooth.change();
        queue.runPending();
    }
    QStringList names() const {
        QStringList list;
        for (const auto& d : monitor.devices()) list << d.name;
        return list;
    }
    QString log() {
        // Without the flush, lines still waiting to be written would be missing from the counts.
        DiagnosticLog::flush();
        QFile file(home.state() + "/bluetooth.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TempHome home;
    ManualMainQueue queue;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    FakeBluetooth bluetooth;
    RecordingNotches notches;
    RecordingNotch* open;
    RecordingNotch* collapsed;
    BluetoothMonitor monitor{bluetooth, settings, queue, notches};
};

TEST_F(BluetoothMonitorTest, ConnectionChangesAnnounceOnEveryNotchAfterTheFirstReading) {
    bluetooth.devices = {device("AA", "Pods", true, 80)};
    monitor.start();
    EXPECT_TRUE(collapsed->shown.empty()) << "never on the first reading";

    deliver({device("AA", "Pods", false, 80), device("BB", "Keys", true, {}, 5, 0x10)});
    deliver({device("AA", "Pods", false, 80), device("BB", "Keys", false, {}, 5, 0x10)});
    // The first delivery disconnects Pods and merely records the new Keys, and the second
    // disconnects Keys. 80 percent becomes 0.8 and a device without a level gives 0. Keys gets its
    // symbol from class 5 with 0x10, while Pods has no class and falls back to the general one.
    const std::vector<ShownAnnouncement> expected = {{expand, SneakContentType::bluetooth, 0.8, "dot.radiowaves.right", 3.0},
                                             {expand, SneakContentType::bluetooth, 0, "keyboard", 3.0}};
    EXPECT_EQ(open->shown, expected);
    EXPECT_EQ(collapsed->shown, expected);
    ASSERT_TRUE(monitor.lastChange());
    EXPECT_EQ(monitor.lastChange()->device.name, "Keys");
    EXPECT_FALSE(monitor.lastChange()->connected);
    const QString text = log();
    EXPECT_EQ(text.count("[bluetooth] Pods disconnected"), 1) << text.toStdString();
    EXPECT_EQ(text.count("[bluetooth] Keys disconnected"), 1);
    EXPECT_EQ(text.count("Keys connected"), 0) << "a newly paired device is only recorded";
}

TEST_F(BluetoothMonitorTest, SwitchedOffActivityOnlyRecords) {
    settings.set(key::bluetoothActivity, false);
    bluetooth.devices = {device("AA", "Pods", true)};
    monitor.start();
    deliver({device("AA", "Pods", false)});
    EXPECT_FALSE(monitor.lastChange());
    settings.set(key::bluetoothActivity, true);
    // The same list as before: if the disconnect had not been recorded while the activity was off,
    // it would be announced now.
    deliver({device("AA", "Pods", false)});
    EXPECT_TRUE(collapsed->shown.empty()) << "the change was recorded while off";
    EXPECT_FALSE(monitor.devices().front().isConnected);
}

TEST_F(BluetoothMonitorTest, BatteryLevelsReachTheDeviceList) {
    bluetooth.devices = {device("AA", "Pods", true, 40), device("BB", "Mouse", true, 0),
                         device("CC", "Odd", true, 180)};
    monitor.start();
    // Only the battery of Pods moves, from 40 to 35, so the list is updated without an
    // announcement.
    deliver({device("AA", "Pods", true, 35), device("BB", "Mouse", true, 0), device("CC", "Odd", true, 180)});
    // Checked first because looking up a missing name in the map below would quietly give no
    // level, just what is expected of Mouse.
    ASSERT_EQ(monitor.devices().size(), 3u);
    std::map<QString, std::optional<double>> levels;
    for (const auto& d : monitor.devices()) levels[d.name] = d.battery;
    EXPECT_EQ(levels["Pods"], 0.35);
    EXPECT_EQ(levels["Mouse"], std::nullopt) << "0 means no level";
    EXPECT_EQ(levels["Odd"], 1.0) << "kept to 0..1";
    EXPECT_TRUE(collapsed->shown.empty());
}

TEST_F(BluetoothMonitorTest, OrderAndNames) {
    bluetooth.devices = {device("1", "alpha", false), device("2", "Beta", true), device("", "No address", true),
                         device("3", nullptr, false), device("4", "Émile", false), device("5", "Zed", false)};
    monitor.start();
    // Connected devices come first, then the names by character code: digits, capitals, small
    // letters and then the accented É. The device without a name goes by its address, 3, and the
    // one without an address is left out.
    EXPECT_EQ(names(), QStringList({"Beta", "3", "Zed", "alpha", "Émile"}));
    deliver({device("1", "alpha", false), device("2", "Beta", false)});
    EXPECT_EQ(names(), QStringList({"Beta", "alpha"})) << "uppercase sorts first";
}

TEST_F(BluetoothMonitorTest, NoListChangesNothing) {
    // No list is not the same as an empty one: the monitor starts without a baseline and takes the
    // next list as its first.
    bluetooth.devices.reset();
    monitor.start();
    bluetooth.devices = {device("AA", "Pods", true)};
    bluetooth.change();
    queue.runPending();
    deliver({device("AA", "Pods", false)});
    EXPECT_EQ(collapsed->shown.size(), 1u) << "the first list became the baseline";
    bluetooth.devices.reset();
    bluetooth.change();
    queue.runPending();
    // When the list goes missing later, the last known devices stay.
    EXPECT_EQ(monitor.devices().size(), 1u);
}

TEST_F(BluetoothMonitorTest, PollsOnlyWhereTheSystemIsSilent) {
    monitor.start();
    EXPECT_EQ(queue.pendingCount(), 0);
    FakeBluetooth silent;
    silent.signalling = false;
    silent.devices = {device("AA", "Pods", true)};
    BluetoothMonitor polled(silent, settings, queue, notches);
    polled.start();
    silent.devices = {device("AA", "Pods", false)};
    // Two seconds on the queue's clock are enough for a poll to find the disconnect.
    queue.advance(2);
    EXPECT_EQ(collapsed->shown.size(), 1u);
}

TEST_F(BluetoothMonitorTest, PreviewChange) {
    bluetooth.devices = {device("AA", "Pods", true)};
    monitor.start();
    monitor.injectPreviewChange("AirPods Pro", true, 0.6);
    ASSERT_EQ(monitor.devices().size(), 1u);
    const BluetoothDeviceState sample{"00:00:00:00:00:00", "AirPods Pro", true, 4, 0, 0.6};
    // The sample takes the place of the real devices in what is shown, so Pods is gone from the
    // list for now.
    EXPECT_EQ(monitor.devices().front(), sample);
    EXPECT_EQ(monitor.lastChange(), (BluetoothChange{sample, true}));
    EXPECT_TRUE(collapsed->shown.empty());
    // The real baseline is untouched: the next reading compares with it.
    deliver({device("AA", "Pods", false)});
    // Pods was connected in the last real reading, so its disconnect is still noticed and makes
    // one announcement.
    EXPECT_EQ(collapsed->shown.size(), 1u);
}

TEST(BluetoothDeviceState, Symbols) {
    // The name is tried before the class and without regard to case: My iPhone stays a phone
    // although its class says keyboard. The longer AirPods names have to be tried before the plain
    // one, which they contain. By class, 2 is a phone, 4 is audio and 5 is an input device, where
    // 0x10 marks a keyboard and 0x20 a mouse; 0x30 has both bits and counts as a keyboard.
    const std::tuple<const char*, quint32, quint32, const char*> cases[] = {
        {"AirPods Max", 4, 0, "airpods.max"},     {"airpods pro", 0, 0, "airpods.pro"},
        {"Bob's AirPods", 0, 0, "airpods"},       {"Beats Solo", 0, 0, "headphones"},
        {"USB Headphones", 0, 0, "headphones"},   {"Apple Watch", 0, 0, "applewatch"},
        {"My iPhone", 5, 0x10, "iphone"},         {"iPad", 0, 0, "ipad"},
        {"Pixel", 2, 0, "iphone"},                {"K380", 5, 0x10, "keyboard"},
        {"Combo", 5, 0x30, "keyboard"},           {"MX Master", 5, 0x20, "magicmouse"},
        {"Speaker", 4, 0, "headphones"},          {"Thing", 1, 0, "dot.radiowaves.right"},
    };
    for (const auto& [name, major, minor, symbol] : cases) {
        BluetoothDeviceState d;
        d.name = name;
        d.majorClass = major;
        d.minorClass = minor;
        EXPECT_EQ(d.symbol(), symbol) << name;
    }
}

} // namespace
} // namespace tw::test
