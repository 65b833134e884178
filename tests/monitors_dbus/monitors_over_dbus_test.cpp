/*
 * Runs the real D-Bus adapters for power, Bluetooth and session activity against python-dbusmock
 * services on a private bus, and checks what the monitors on top of them report, announce and log.
 * A change made on a mock travels over the bus to an adapter and through the shared manual queue
 * to its monitor. settle() drives both halves of that path, so tests wait through it after each
 * change. They also let the first reading arrive before changing anything, because that reading is
 * recorded without an announcement.
 */
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "monitors/battery_manager.h"
#include "monitors/bluetooth_monitor.h"
#include "monitors/system_activity_monitor.h"
#include "platform/dbus/bluez_bluetooth.h"
#include "platform/dbus/logind_activity_events.h"
#include "platform/dbus/upower_power_sources.h"
#include "platform/manual_main_queue.h"
#include "support/child_services.h"
#include "support/dbus_mock.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"
#include "support/temp_home.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

constexpr auto expand = ShownAnnouncement::expandingView;

const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString upowerInterface = QStringLiteral("org.freedesktop.UPower");
// The single combined battery that UPower works out from the machine's power supplies.
const QString displayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
// The bluez5 template puts its own helpers for adapters and devices on this interface, apart from
// the general mock interface above.
const QString bluezMock = QStringLiteral("org.bluez.Mock");

// A private bus standing in for the system bus (and the session bus), the
// adapters' connection to it, and the monitors' usual companions.
class MonitorsOverDBus : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can count on a live bus.
    void SetUp() override {
        ASSERT_TRUE(DBusMock::available()) << "python3-dbusmock is not installed for /usr/bin/python3";
        ASSERT_TRUE(bus.isRunning());
        // The log lies in the temporary home, so log() finds the lines of this test alone.
        DiagnosticLog::useFile(home.state() + "/tarnwick.log");
        // The two notches tell the announcement rules apart: battery changes skip the open one,
        // Bluetooth changes show on both.
        open = &notches[0];
        open->collapsed = false;
        collapsed = &notches[1];
    }
    // Qt keeps named connections in a global table until they are disconnected by name. This runs
    // before the members are destroyed, so the connection closes while the private bus still
    // exists.
    void TearDown() override { QDBusConnection::disconnectFromBus(connection.name()); }

    // Delivers what the adapters were told and runs the manager's refreshes.
    bool settle(const std::function<bool()>& condition, double seconds = 10) {
        // The queue runs before each check, so the condition sees the effect of whatever has
        // arrived so far. A condition that always returns false turns this into a plain wait that
        // keeps delivering; the tests use it to show that nothing more happens.
        return waitFor([&] {
            queue.runPending();
            return condition();
        }, seconds);
    }
    QString log() {
        // Pending lines must be written out before the file is read. A file that cannot be opened
        // gives an empty text, in which every count is 0.
        DiagnosticLog::flush();
        QFile file(home.state() + "/tarnwick.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TempHome home;
    PrivateBus bus;
    // Must stay below bus, whose address it needs. The random name matters because connectToBus
    // returns the existing connection when a name is already taken.
    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("adapters-") + QUuid::createUuid().toString());
    ManualMainQueue queue;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    RecordingNotches notches;
    RecordingNotch* open = nullptr;
    RecordingNotch* collapsed = nullptr;
};

void setupBattery(DBusMock& upower, double percent, uint state, qint64 secondsToEmpty, qint64 secondsToFull) {
    // The literal types choose the D-Bus types (2u is unsigned, 40.0 a double, qint64 a 64-bit
    // integer) and have to match the mock's signature. Callers here pass state 1 for a charging
    // battery and 2 for one running down. OnBattery is a separate property of the daemon and is
    // not touched.
    upower.call(upowerPath, mockInterface, QStringLiteral("SetupDisplayDevice"),
                {2u, state, percent, 40.0, 50.0, 10.0, secondsToEmpty, secondsToFull, true, QString(), 1u});
}

TEST_F(MonitorsOverDBus, PluggingAndUnpluggingAnnouncesOnCollapsedNotches) {
    // The JSON sets the template's starting properties, so the daemon is on battery before the
    // adapter first looks.
    DBusMock upower(bus.address(), "upower", "org.freedesktop.UPower", R"({"OnBattery": true})");
    ASSERT_TRUE(upower.start());
    // 76.4 percent is reported as level 0.76, and 7500 seconds are 125 minutes, shown as 2h 5m.
    setupBattery(upower, 76.4, 2, 7500, 0);

    UPowerPowerSources sources(queue, connection);
    BatteryManager manager(sources, settings, queue, notches);
    manager.start();
    // The first reading has to be in before OnBattery changes; otherwise the change could become
    // part of that silent reading.
    ASSERT_TRUE(settle([&] { return manager.hasBattery(); }));
    EXPECT_DOUBLE_EQ(manager.level(), 0.76);
    EXPECT_FALSE(manager.isPluggedIn());
    EXPECT_EQ(manager.timeRemaining(), 125);
    EXPECT_EQ(manager.timeRemainingText(), "2h 5m remaining");
    EXPECT_TRUE(collapsed->shown.empty()) << "the first reading only records";

    upower.set(upowerPath, upowerInterface, "OnBattery", false);
    // Waiting here keeps the two changes apart. Set back to back, they could be read as one,
    // ending in the state they started from.
    ASSERT_TRUE(settle([&] { return !collapsed->shown.empty(); }));
    upower.set(upowerPath, upowerInterface, "OnBattery", true);
    ASSERT_TRUE(settle([&] { return collapsed->shown.size() >= 2; }));
    // Time for a surplus announcement to turn up before the lists are compared.
    settle([] { return false; }, 0.3);
    // Level and duration are equal in both; only the symbol tells plugging in from unplugging.
    const std::vector<ShownAnnouncement> expected = {{expand, SneakContentType::battery, 0.76, "battery.100.bolt", 3.0},
                                             {expand, SneakContentType::battery, 0.76, "battery.50", 3.0}};
    EXPECT_EQ(collapsed->shown, expected);
    EXPECT_TRUE(open->shown.empty());
}

TEST_F(MonitorsOverDBus, BatteryKeepsItsLastGoodStateThroughBadValuesAndRestarts) {
    DBusMock upower(bus.address(), "upower", "org.freedesktop.UPower", R"({"OnBattery": false})");
    ASSERT_TRUE(upower.start());
    // 2700 seconds to full are the 45 minutes expected below.
    setupBattery(upower, 50, 1, 0, 2700);
    UPowerPowerSources sources(queue, connection);
    BatteryManager manager(sources, settings, queue, notches);
    manager.start();
    ASSERT_TRUE(settle([&] { return manager.hasBattery() && manager.isCharging(); }));
    EXPECT_EQ(manager.timeRemainingText(), "45m until full");

    // A percentage of the wrong type is dropped; the next good one counts.
    upower.set(displayDevice, deviceInterface, "Percentage", QStringLiteral("lots"));
    upower.set(displayDevice, deviceInterface, "Percentage", 60.0);
    // The two changes arrive in the order they were sent, so once 0.6 shows, the text value has
    // already been dealt with and the adapter still listens.
    ASSERT_TRUE(settle([&] { return manager.level() == 0.6; }));

    upower.stop();
    // The state must not change here, so there is no condition to wait for, only time for the
    // daemon's disappearance to be noticed.
    settle([] { return false; }, 0.3);
    EXPECT_DOUBLE_EQ(manager.level(), 0.6) << "a vanished daemon leaves the last state";
    EXPECT_TRUE(manager.hasBattery());

    ASSERT_TRUE(upower.start());
    // The restarted mock begins from its template again, so the battery has to be set up anew. 600
    // seconds give the 10 minutes checked below.
    setupBattery(upower, 30, 2, 600, 0);
    upower.set(upowerPath, upowerInterface, "OnBattery", true);
    // Level and power source are separate properties and may arrive apart, so both are awaited
    // together.
    ASSERT_TRUE(settle([&] { return manager.level() == 0.3 && !manager.isPluggedIn(); }));
    EXPECT_EQ(manager.timeRemaining(), 10);
}

TEST_F(MonitorsOverDBus, DesktopShowsNoBatteryAndLowPowerFollowsTheProfile) {
    DBusMock upower(bus.address(), "upower", "org.freedesktop.UPower");
    DBusMock profiles(bus.address(), "power_profiles_daemon", "net.hadess.PowerProfiles");
    // SetupDisplayDevice is not called in this test, so the display device exists without
    // describing a battery.
    ASSERT_TRUE(upower.start());
    ASSERT_TRUE(profiles.start());
    UPowerPowerSources sources(queue, connection);
    BatteryManager manager(sources, settings, queue, notches);
    manager.start();
    settle([] { return false; }, 0.5);
    EXPECT_FALSE(manager.hasBattery()) << "the display device of a desktop is no battery";
    // Without a battery the level stays full, so nothing can take the desktop for one that is
    // running empty.
    EXPECT_EQ(manager.level(), 1.0);

    profiles.set("/net/hadess/PowerProfiles", "net.hadess.PowerProfiles", "ActiveProfile", QStringLiteral("power-saver"));
    ASSERT_TRUE(settle([&] { return manager.isLowPowerMode(); }));
    // Leaving the power saver has to clear the flag again, not just entering it set it.
    profiles.set("/net/hadess/PowerProfiles", "net.hadess.PowerProfiles", "ActiveProfile", QStringLiteral("balanced"));
    ASSERT_TRUE(settle([&] { return !manager.isLowPowerMode(); }));
}

// Wraps the bluez5 template with one adapter, hci0. start() creates that adapter and pair() and
// connect() refer to it by name, so start() has to succeed first. The tests use mock directly for
// battery properties and for stopping the service.
class BluezMock {
public:
    explicit BluezMock(const QString& address) : mock(address, "bluez5", "org.bluez") {}
    bool start() {
        if (!mock.start()) return false;
        mock.call("/", bluezMock, "AddAdapter", {QStringLiteral("hci0"), QStringLiteral("computer")});
        return true;
    }
    // The device has to be added before it can be paired. Returns its object path, which the tests
    // need to change its properties later.
    QString pair(const QString& address, const QString& alias, int deviceClass) {
        const QDBusMessage reply = mock.call("/", bluezMock, "AddDevice", {QStringLiteral("hci0"), address, alias});
        mock.call("/", bluezMock, "PairDevice", {QStringLiteral("hci0"), address, deviceClass});
        const QString path = reply.arguments().value(0).toString();
        // The template announces the class but does not keep it.
        mock.set(path, "org.bluez.Device1", "Class", QVariant::fromValue(uint(deviceClass)));
        return path;
    }
    void connect(const QString& address, bool on) {
        mock.call("/", bluezMock, on ? "ConnectDevice" : "DisconnectDevice", {QStringLiteral("hci0"), address});
    }
    DBusMock mock;
};

TEST_F(MonitorsOverDBus, DeviceChangesAreAnnouncedAfterTheFirstReading) {
    BluezMock bluez(bus.address());
    ASSERT_TRUE(bluez.start());
    const QString pods = bluez.pair("11:22:33:44:55:66", "Pods", 0x240404); // audio: headset
    bluez.pair("AA:BB:CC:DD:EE:FF", "Keyboard K3", 0x2540);                 // peripheral: keyboard
    // BlueZ reports a battery on an interface of its own, which a device may lack. The percentage
    // is a D-Bus byte, hence uchar; 80 becomes 0.8.
    bluez.mock.call(pods, mockInterface, "AddProperties",
                    {QStringLiteral("org.bluez.Battery1"),
                     QVariantMap{{QStringLiteral("Percentage"), QVariant::fromValue(uchar(80))}}});
    // Connected before the monitor exists, so this belongs to the first reading and must stay
    // unannounced.
    bluez.connect("11:22:33:44:55:66", true);

    BluezBluetooth bluetooth(queue, connection);
    BluetoothMonitor monitor(bluetooth, settings, queue, notches);
    monitor.start();
    ASSERT_TRUE(settle([&] { return monitor.devices().size() == 2; }));
    EXPECT_EQ(monitor.devices()[0].name, "Pods");
    EXPECT_TRUE(monitor.devices()[0].isConnected);
    EXPECT_EQ(monitor.devices()[0].battery, 0.8);
    EXPECT_EQ(monitor.devices()[0].symbol(), "headphones");
    EXPECT_EQ(monitor.devices()[1].symbol(), "keyboard");
    EXPECT_TRUE(collapsed->shown.empty()) << "never on the first reading";

    bluez.mock.set(pods, "org.bluez.Battery1", "Percentage", QVariant::fromValue(uchar(55)));
    // The new level has to be in before the disconnection, whose announcement carries it. The
    // count of 1 after that also shows that a battery change alone announces nothing.
    ASSERT_TRUE(settle([&] { return monitor.devices()[0].battery == 0.55; }));

    bluez.connect("11:22:33:44:55:66", false);
    // Waiting for each announcement fixes their order for the comparison below.
    ASSERT_TRUE(settle([&] { return collapsed->shown.size() == 1; }));
    bluez.connect("AA:BB:CC:DD:EE:FF", true);
    ASSERT_TRUE(settle([&] { return collapsed->shown.size() == 2; }));
    settle([] { return false; }, 0.3);
    // The headset leaves with its last known level, 0.55; the keyboard has no battery interface
    // and is announced with 0.
    const std::vector<ShownAnnouncement> expected = {{expand, SneakContentType::bluetooth, 0.55, "headphones", 3.0},
                                             {expand, SneakContentType::bluetooth, 0, "keyboard", 3.0}};
    EXPECT_EQ(collapsed->shown, expected);
    EXPECT_EQ(open->shown, expected);
    EXPECT_EQ(monitor.devices()[0].name, "Keyboard K3") << "connected first";
    const QString text = log();
    // One line for each change, although two notches showed it.
    EXPECT_EQ(text.count("[bluetooth] Pods disconnected"), 1) << text.toStdString();
    EXPECT_EQ(text.count("[bluetooth] Keyboard K3 connected"), 1);
}

TEST_F(MonitorsOverDBus, NoBluezMeansAnEmptyListUntilItComes) {
    // Built while nobody owns the BlueZ name, so the adapter has to notice the service when it
    // appears.
    BluezBluetooth bluetooth(queue, connection);
    BluetoothMonitor monitor(bluetooth, settings, queue, notches);
    monitor.start();
    settle([] { return false; }, 0.3);
    EXPECT_TRUE(monitor.devices().empty());

    BluezMock bluez(bus.address());
    ASSERT_TRUE(bluez.start());
    bluez.pair("11:22:33:44:55:66", "Pods", 0x240404);
    ASSERT_TRUE(settle([&] { return monitor.devices().size() == 1; }));
    bluez.mock.stop();
    // Unlike the battery, which keeps its last state, the device list empties when its service
    // goes away.
    ASSERT_TRUE(settle([&] { return monitor.devices().empty(); }));
    // The device was paired but not connected, so neither its arrival nor its loss is announced.
    EXPECT_TRUE(collapsed->shown.empty());
}

TEST_F(MonitorsOverDBus, LockSleepAndScreensaverSetIdle) {
    DBusMock logind(bus.address(), "logind", "org.freedesktop.login1");
    DBusMock screensaver(bus.address(), "gnome_screensaver", "org.gnome.ScreenSaver");
    ASSERT_TRUE(logind.start());
    ASSERT_TRUE(screensaver.start());
    const QString session = "/org/freedesktop/login1/session/c1";
    logind.call("/org/freedesktop/login1", mockInterface, "AddSession",
                {QStringLiteral("c1"), QStringLiteral("seat0"), 1000u, QStringLiteral("someone"), true});
    // The body is Python run by the mock: whatever process id is asked for, the answer is session
    // c1.
    logind.addMethod("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSessionByPID", "u", "o",
                     "ret = '" + session + "'");

    // One connection serves as both system and session bus, since both mocks live on the private
    // bus.
    LogindActivityEvents events(queue, connection, connection);
    SystemActivityMonitor monitor(events);
    monitor.start();
    // The session is looked up over the bus, so a lock sent before this holds could be missed.
    ASSERT_TRUE(settle([&] { return events.followsSession(); }));
    EXPECT_FALSE(monitor.isIdle());

    auto lock = [&](bool on) { logind.call(session, "org.freedesktop.login1.Session", "SetLockedHint", {on}); };
    auto sleep = [&](bool on) {
        // logind sends true before the machine sleeps and false after it wakes.
        logind.emitSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", {on});
    };
    auto blank = [&](bool on) { screensaver.call("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "SetActive", {on}); };

    // Each cause is raised and cleared before the next, so each is shown to set idle, and to
    // release it, without help from the others.
    lock(true);
    ASSERT_TRUE(settle([&] { return monitor.isIdle(); }));
    lock(false);
    ASSERT_TRUE(settle([&] { return !monitor.isIdle(); }));
    sleep(true);
    ASSERT_TRUE(settle([&] { return monitor.isIdle(); }));
    sleep(false);
    ASSERT_TRUE(settle([&] { return !monitor.isIdle(); }));
    blank(true);
    ASSERT_TRUE(settle([&] { return monitor.isIdle(); }));
    blank(false);
    ASSERT_TRUE(settle([&] { return !monitor.isIdle(); }));
    // Asked of the class and not of this monitor, so it must be back to false when the test ends.
    EXPECT_FALSE(SystemActivityMonitor::isScreenIdle());

    const QString text = log();
    // Lock, sleep and screensaver each went on and off once, which makes three lines of each kind.
    EXPECT_EQ(text.count("[power] screen off, backing off polling"), 3) << text.toStdString();
    EXPECT_EQ(text.count("[power] screen on, resuming"), 3);
}

// logind answers NoSessionForPID for a process started outside a session
// scope; the lock is still seen, through the user's display session or
// XDG_SESSION_ID.
TEST_F(MonitorsOverDBus, TheLockIsSeenWhenThisProcessHasNoSessionOfItsOwn) {
    struct Case {
        const char* what;
        QByteArray sessionId;
        QString getSession;
    };
    // A Python statement that the cases below append to an if, so the mock refuses every session
    // id but the expected one.
    const QString noSession =
        "raise dbus.exceptions.DBusException('no session', name='org.freedesktop.login1.NoSuchSession')";
    // Each script sets the result first and then raises for a wrong argument. The first case
    // accepts only auto, with XDG_SESSION_ID removed; the second accepts only c1, the value the
    // variable is given.
    const std::vector<Case> cases{
        {"the display session", {}, "ret = '/org/freedesktop/login1/session/c1'\nif args[0] != 'auto': " + noSession},
        {"XDG_SESSION_ID", "c1", "ret = '/org/freedesktop/login1/session/c1'\nif args[0] != 'c1': " + noSession},
    };
    // The environment belongs to the whole process, so the value is kept for the tests that
    // follow.
    const QByteArray savedId = qgetenv("XDG_SESSION_ID");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to happen before the adapter is created, because its search for a session depends on
        // the variable.
        if (c.sessionId.isEmpty()) qunsetenv("XDG_SESSION_ID");
        else qputenv("XDG_SESSION_ID", c.sessionId);
        DBusMock logind(bus.address(), "logind", "org.freedesktop.login1");
        ASSERT_TRUE(logind.start());
        const QString session = "/org/freedesktop/login1/session/c1";
        logind.call("/org/freedesktop/login1", mockInterface, "AddSession",
                    {QStringLiteral("c1"), QStringLiteral("seat0"), 1000u, QStringLiteral("someone"), true});
        // Closes the direct way to the session, which leaves GetSession as the way to find it.
        logind.addMethod("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSessionByPID", "u", "o",
                         "raise dbus.exceptions.DBusException('PID does not belong to any known session', "
                         "name='org.freedesktop.login1.NoSessionForPID')");
        logind.addMethod("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSession", "s", "o",
                         c.getSession);

        LogindActivityEvents events(queue, connection, connection);
        SystemActivityMonitor monitor(events);
        monitor.start();
        // Becomes true only through the fallback under test, as the lookup by process id fails.
        ASSERT_TRUE(settle([&] { return events.followsSession(); }));
        logind.call(session, "org.freedesktop.login1.Session", "SetLockedHint", {true});
        EXPECT_TRUE(settle([&] { return monitor.isIdle(); }));
        logind.call(session, "org.freedesktop.login1.Session", "SetLockedHint", {false});
        EXPECT_TRUE(settle([&] { return !monitor.isIdle(); }));
    }
    // A null value means the variable was not set at all, so it is removed again and not left
    // behind as an empty one.
    if (savedId.isNull()) qunsetenv("XDG_SESSION_ID");
    else qputenv("XDG_SESSION_ID", savedId);
}

} // namespace
} // namespace tw::test
