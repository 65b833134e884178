#include "platform/dbus/dbus.h"
#include "platform/dbus/org.bluez.Battery1.h"
#include "platform/dbus/org.bluez.Device1.h"
#include "platform/dbus/org.freedesktop.UPower.Device.h"
#include "support/child_services.h"
#include "support/temp_home.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

Q_LOGGING_CATEGORY(testBusLog, "tarnwick.dbus.test")

namespace tw::test {
namespace {

const QString peerName = QStringLiteral("org.example.Peer");
const QString devicePath = QStringLiteral("/org/freedesktop/UPower/devices/battery_BAT0");
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");

// A peer that answers Properties and ObjectManager calls with whatever the
// test puts in, wrong types included.
class Peer : public QDBusVirtualObject {
public:
    explicit Peer(const QString& address)
        : connection_(QDBusConnection::connectToBus(address, QStringLiteral("peer"))) {
        registered = connection_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath) &&
                     connection_.registerService(peerName);
    }
    ~Peer() override {
        connection_.unregisterObject(QStringLiteral("/"));
        QDBusConnection::disconnectFromBus(QStringLiteral("peer"));
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        calls << message.member();
        if (message.member() == QLatin1String("GetAll")) {
            if (!signalBeforeReply.isEmpty()) propertiesChanged(std::exchange(signalBeforeReply, {}));
            connection.send(message.createReply(QVariant::fromValue(properties)));
            if (!signalAfterReply.isEmpty()) propertiesChanged(std::exchange(signalAfterReply, {}));
        } else if (message.member() == QLatin1String("Get")) {
            const QString name = message.arguments().value(1).toString();
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
        } else if (message.member() == QLatin1String("GetManagedObjects")) {
            connection.send(message.createReply(QVariant::fromValue(objects)));
        } else {
            return false;
        }
        return true;
    }

    void signal(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments) {
        auto message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(arguments);
        connection_.send(message);
    }
    void propertiesChanged(const QVariantMap& changed, const QStringList& invalidated = {}) {
        signal(devicePath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
               {deviceInterface, changed, invalidated});
    }

    bool registered = false;
    QVariantMap properties;
    // Sent around the next GetAll's reply, once.
    QVariantMap signalBeforeReply;
    QVariantMap signalAfterReply;
    dbus::ManagedObjects objects;
    QStringList calls;

private:
    QDBusConnection connection_;
};

// Warnings of the test's category, caught while a test runs.
class CaughtWarnings {
public:
    CaughtWarnings() {
        caught().clear();
        previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && QByteArray(context.category) == "tarnwick.dbus.test") caught() << text;
            else if (previous()) previous()(type, context, text);
        });
    }
    ~CaughtWarnings() { qInstallMessageHandler(previous()); }
    static QStringList& caught() {
        static QStringList lines;
        return lines;
    }

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

class DBusLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.isRunning());
        dbus::registerTypes();
        peer = std::make_unique<Peer>(bus.address());
        ASSERT_TRUE(peer->registered);
        client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override {
        peer.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    std::unique_ptr<dbus::PropertyWatch> deviceWatch() {
        auto watch = std::make_unique<dbus::PropertyWatch>(
            client, peerName, devicePath, dbus::interface<OrgFreedesktopUPowerDeviceInterface>(), testBusLog());
        QObject::connect(watch.get(), &dbus::PropertyWatch::changed, [this](const QStringList& names) {
            changes << names;
        });
        return watch;
    }

    // True once everything the peer sent before now has been taken: the
    // answer to a ping comes behind it.
    bool caughtUpWithThePeer() {
        bool answered = false;
        dbus::callInOrder<>(client,
                            QDBusMessage::createMethodCall(peerName, "/", "org.freedesktop.DBus.Peer", "Ping"),
                            &context, testBusLog(), [&] { answered = true; });
        return waitFor([&] { return answered; });
    }

    TempHome home;
    PrivateBus bus;
    QObject context;
    std::unique_ptr<Peer> peer;
    QDBusConnection client{QString()};
    QList<QStringList> changes;
    CaughtWarnings warnings;
};

TEST_F(DBusLayerTest, GetAllKeepsWellTypedValuesAndDropsTheRest) {
    peer->properties = {
        {"Vendor", "ACME"},                          // s, as declared
        {"Percentage", "full"},                      // d declared, a text sent: dropped
        {"TimeToEmpty", int(90)},                    // x declared, i sent: it fits, taken
        {"State", 1e12},                             // u declared, too big a number: dropped
        {"BatteryLevel", qlonglong(-1)},             // u declared, negative: dropped
        {"UpdateTime", 3.0},                         // t declared, a whole double: taken
        {"Unlisted", 7},                             // not in the XML: ignored
    };
    auto watch = deviceWatch();
    watch->refresh();
    ASSERT_TRUE(waitFor([&] { return !changes.isEmpty(); }));

    EXPECT_EQ(watch->get<QString>("Vendor"), QString("ACME"));
    EXPECT_EQ(watch->get<qlonglong>("TimeToEmpty"), 90);
    EXPECT_EQ(watch->get<qulonglong>("UpdateTime"), 3u);
    EXPECT_FALSE(watch->has("Percentage"));
    EXPECT_FALSE(watch->has("State"));
    EXPECT_FALSE(watch->has("BatteryLevel"));
    EXPECT_FALSE(watch->has("Unlisted"));
    // Asking for another type than the declared one gives nothing.
    EXPECT_FALSE(watch->get<int>("TimeToEmpty").has_value());

    const QStringList& lines = CaughtWarnings::caught();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.join('\n').contains("org.freedesktop.UPower.Device.Percentage"));
    EXPECT_TRUE(lines.join('\n').contains("expected d, got s"));
}

TEST_F(DBusLayerTest, ChangesArriveCheckedAndInvalidatedValuesAreReadAgain) {
    peer->properties = {{"Percentage", 40.0}, {"Vendor", "ACME"}};
    auto watch = deviceWatch();
    watch->refresh();
    ASSERT_TRUE(waitFor([&] { return watch->get<double>("Percentage") == 40.0; }));

    // A good value arrives; a wrong one is dropped and takes the stale value with it.
    changes.clear();
    peer->propertiesChanged({{"Percentage", 55.5}, {"Vendor", 12}});
    ASSERT_TRUE(waitFor([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(watch->get<double>("Percentage"), 55.5);
    EXPECT_FALSE(watch->has("Vendor"));
    EXPECT_EQ(changes.first(), QStringList({"Percentage", "Vendor"}));

    // An invalidated property is read on its own.
    peer->properties.insert("Vendor", "Other");
    peer->propertiesChanged({}, {"Vendor"});
    ASSERT_TRUE(waitFor([&] { return watch->get<QString>("Vendor") == QString("Other"); }));
    EXPECT_TRUE(peer->calls.contains("Get"));

    // Another interface's changes on the same object are not ours.
    peer->signal(devicePath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                 {QStringLiteral("org.example.Other"), QVariantMap{{"Percentage", 1.0}}, QStringList()});
    peer->propertiesChanged({{"Energy", 9.0}});
    ASSERT_TRUE(waitFor([&] { return watch->has("Energy"); }));
    EXPECT_EQ(watch->get<double>("Percentage"), 55.5);
}

// The old shape of the fault: a read made before anything else left the
// watch without its PropertiesChanged.
TEST_F(DBusLayerTest, AWatchReadFirstStillFollowsChanges) {
    peer->properties = {{"Percentage", 40.0}};
    auto watch = deviceWatch();
    std::optional<bool> read;
    watch->refresh([&](bool ok) { read = ok; });
    ASSERT_TRUE(waitFor([&] { return read.has_value(); }));
    ASSERT_TRUE(*read);

    peer->propertiesChanged({{"Percentage", 41.0}});
    ASSERT_TRUE(waitFor([&] { return watch->get<double>("Percentage") == 41.0; }));
    EXPECT_EQ(std::count(peer->calls.begin(), peer->calls.end(), "GetAll"), 1);
}

// A read's answer is taken in the order the peer sent it among its
// signals, so the peer's last word stands: a change sent before the answer
// is overwritten by it, one sent after it overwrites the answer.
TEST_F(DBusLayerTest, AReadAndTheChangesAroundItEndInThePeersLastWord) {
    struct Case {
        const char* label;
        QVariantMap before;
        QVariantMap after;
        double last;
    };
    const std::vector<Case> cases = {
        {"a change before the answer", {{"Percentage", 50.0}}, {}, 60.0},
        {"a change right after the answer", {}, {{"Percentage", 70.0}}, 70.0},
    };
    auto watch = deviceWatch();
    for (const Case& c : cases) {
        peer->properties = {{"Percentage", 60.0}, {"Vendor", QString(c.label)}};
        peer->signalBeforeReply = c.before;
        peer->signalAfterReply = c.after;
        std::optional<bool> read;
        watch->refresh([&](bool ok) { read = ok; });
        ASSERT_TRUE(waitFor([&] { return read.has_value(); })) << c.label;
        ASSERT_TRUE(caughtUpWithThePeer()) << c.label;
        EXPECT_EQ(watch->get<double>("Percentage"), c.last) << c.label;
        EXPECT_EQ(watch->get<QString>("Vendor"), QString(c.label));
    }
}

// A service that is not on the bus (UPower on a desktop machine) is no
// fault: each read of it fails, but that is said once, not warned of at
// each call.
TEST_F(DBusLayerTest, AnAbsentServiceFailsEachReadAndIsSaidOnce) {
    QStringList said;
    dbus::setAbsenceLog([&](const QString& category, const QString& line) { said << category + ": " + line; });
    auto watch = std::make_unique<dbus::PropertyWatch>(client, "org.example.Nobody", devicePath,
                                                       dbus::interface<OrgFreedesktopUPowerDeviceInterface>(),
                                                       testBusLog());
    auto second = std::make_unique<dbus::PropertyWatch>(client, "org.example.Nobody", "/org/example/Other",
                                                        dbus::interface<OrgFreedesktopUPowerDeviceInterface>(),
                                                        testBusLog());
    int failures = 0;
    for (auto* w : {watch.get(), second.get()}) QObject::connect(w, &dbus::PropertyWatch::failed, [&] { ++failures; });
    std::vector<bool> done;
    for (auto* w : {watch.get(), second.get(), watch.get()}) w->refresh([&](bool ok) { done.push_back(ok); });
    ASSERT_TRUE(waitFor([&] { return done.size() == 3; }));
    EXPECT_EQ(done, std::vector<bool>({false, false, false}));
    EXPECT_EQ(failures, 3);
    dbus::setAbsenceLog({});
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].startsWith("tarnwick.dbus.test: not available: ")) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("org.example.Nobody")) << said[0].toStdString();
    EXPECT_EQ(CaughtWarnings::caught(), QStringList());

    // A reply of the wrong signature is a fault of the peer: a warning.
    std::optional<QString> text;
    QDBusMessage call = QDBusMessage::createMethodCall(peerName, devicePath, "org.freedesktop.DBus.Properties", "GetAll");
    call << deviceInterface;
    dbus::onReply(QDBusPendingReply<QString>(client.asyncCall(call)), watch.get(), testBusLog(),
                  [&](const QString& value) { text = value; }, [&](const QDBusError&) { text = QString("error"); });
    ASSERT_TRUE(waitFor([&] { return text.has_value(); }));
    EXPECT_EQ(*text, "error");
    EXPECT_EQ(CaughtWarnings::caught().size(), 1);
}

// Where a bus runs but systemd does not (a container, a chroot), the bus
// tries to start logind and its program exits at once: the service is as
// absent as one never installed, said once and not warned of.
TEST_F(DBusLayerTest, AServiceTheBusCannotStartIsAbsentAndSaidOnce) {
    ASSERT_TRUE(bus.addService("org.example.Unstartable", "/bin/false"));
    QStringList said;
    dbus::setAbsenceLog([&](const QString& category, const QString& line) { said << category + ": " + line; });
    QStringList errors;
    for (int i = 0; i < 2; ++i) {
        const QDBusMessage call = QDBusMessage::createMethodCall("org.example.Unstartable", "/", "org.example.Nothing", "Ask");
        dbus::onReply(QDBusPendingReply<>(client.asyncCall(call)), &context, testBusLog(), [] {},
                      [&](const QDBusError& error) { errors << error.name(); });
    }
    ASSERT_TRUE(waitFor([&] { return errors.size() == 2; }));
    dbus::setAbsenceLog({});
    EXPECT_EQ(errors.first(), "org.freedesktop.DBus.Error.Spawn.ChildExited");
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].startsWith("tarnwick.dbus.test: not available: ")) << said[0].toStdString();
    EXPECT_EQ(CaughtWarnings::caught(), QStringList());
}

// The errors that mean the peer is not there, by name; the others are its
// faults, warned of.
TEST(DBusErrors, AbsenceIsTheBusSayingThePeerIsNotThere) {
    const std::pair<const char*, bool> names[] = {
        {"org.freedesktop.DBus.Error.ServiceUnknown", true},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", true},
        {"org.freedesktop.DBus.Error.NoServer", true},
        {"org.freedesktop.DBus.Error.Disconnected", true},
        {"org.freedesktop.DBus.Error.Spawn.ChildExited", true},
        {"org.freedesktop.DBus.Error.Spawn.ChildSignaled", true},
        {"org.freedesktop.DBus.Error.Spawn.ExecFailed", true},
        {"org.freedesktop.DBus.Error.Spawn.ServiceNotFound", true},
        {"org.freedesktop.DBus.Error.Spawn.FailedToSetup", true},
        {"org.freedesktop.DBus.Error.Spawn.PermissionsInvalid", true},
        {"org.freedesktop.DBus.Error.AccessDenied", false},
        {"org.freedesktop.DBus.Error.UnknownMethod", false},
        {"org.freedesktop.DBus.Error.UnknownObject", false},
        {"org.freedesktop.DBus.Error.NoReply", false},
        {"org.freedesktop.DBus.Error.Timeout", false},
        {"org.freedesktop.DBus.Error.Failed", false},
        {"org.freedesktop.DBus.Error.InvalidArgs", false},
        {"org.freedesktop.login1.NoSuchSession", false},
        {"org.example.Error.Spawn.ChildExited", false},
    };
    for (const auto& [name, absent] : names) {
        const QDBusError error(QDBusMessage::createError(QString::fromLatin1(name), QStringLiteral("said")));
        EXPECT_EQ(dbus::detail::isAbsence(error), absent) << name;
    }
}

// Without a bus (no system bus in a container) nothing can be followed or
// read; that too is said once, whatever the number of watches.
TEST_F(DBusLayerTest, WithoutABusEveryWatchFailsAndThatIsSaidOnce) {
    QStringList said;
    dbus::setAbsenceLog([&](const QString& category, const QString& line) { said << category + ": " + line; });
    const QDBusConnection none(QStringLiteral("no bus here"));
    ASSERT_FALSE(none.isConnected());
    std::vector<std::unique_ptr<dbus::PropertyWatch>> watches;
    std::vector<bool> done;
    for (const char* path : {"/a", "/b", "/c"}) {
        watches.push_back(std::make_unique<dbus::PropertyWatch>(
            none, peerName, path, dbus::interface<OrgFreedesktopUPowerDeviceInterface>(), testBusLog()));
        watches.back()->refresh([&](bool ok) { done.push_back(ok); });
    }
    dbus::ObjectWatch objects(none, peerName, "/", {dbus::interface<OrgBluezDevice1Interface>()}, testBusLog());
    ASSERT_TRUE(waitFor([&] { return done.size() == 3; }));
    EXPECT_EQ(done, std::vector<bool>({false, false, false}));
    dbus::setAbsenceLog({});
    EXPECT_EQ(said, QStringList({"tarnwick.dbus.test: not available: not connected to the bus"}));
    EXPECT_EQ(CaughtWarnings::caught(), QStringList());
}

TEST_F(DBusLayerTest, ObjectManagerObjectsComeAndGo) {
    const QString phone = "/org/bluez/hci0/dev_AA";
    peer->objects = {
        {QDBusObjectPath(phone),
         {{"org.bluez.Device1", {{"Alias", "Phone"}, {"Connected", true}, {"Class", uint(0x5a020c)}}},
          {"org.bluez.Battery1", {{"Percentage", QVariant::fromValue(uchar(80))}}},
          {"org.bluez.MediaControl1", {{"Connected", true}}}}},
    };
    dbus::ObjectWatch objects(client, peerName, "/",
                              {dbus::interface<OrgBluezDevice1Interface>({{"Class", QMetaType::fromType<uint>()}}),
                               dbus::interface<OrgBluezBattery1Interface>()},
                              testBusLog());
    QStringList added;
    QObject::connect(&objects, &dbus::ObjectWatch::added, [&](dbus::PropertyWatch* p) {
        added << p->path() + " " + p->interfaceName();
    });
    objects.start();
    ASSERT_TRUE(waitFor([&] { return added.size() == 2; }));
    EXPECT_EQ(objects.paths("org.bluez.Device1"), QStringList{phone});
    EXPECT_EQ(objects.find(phone, "org.bluez.Device1")->get<QString>("Alias"), QString("Phone"));
    EXPECT_EQ(objects.find(phone, "org.bluez.Device1")->get<uint>("Class"), 0x5a020cu);
    EXPECT_EQ(objects.find(phone, "org.bluez.Battery1")->get<uchar>("Percentage"), uchar(80));
    EXPECT_EQ(objects.find(phone, "org.bluez.MediaControl1"), nullptr);

    // Each object's properties follow their own PropertiesChanged.
    peer->signal(phone, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                 {QStringLiteral("org.bluez.Battery1"), QVariantMap{{"Percentage", QVariant::fromValue(uchar(79))}},
                  QStringList()});
    ASSERT_TRUE(waitFor([&] { return objects.find(phone, "org.bluez.Battery1")->get<uchar>("Percentage") == 79; }));
}

// Run alone in its own process (as ctest does), so nothing QtDBus does on
// its first call has happened yet when the watch connects its signals.
TEST_F(DBusLayerTest, ObjectManagerAddsObjectsThatAppearLater) {
    const QString mouse = "/org/bluez/hci0/dev_BB";
    dbus::ObjectWatch objects(client, peerName, "/", {dbus::interface<OrgBluezDevice1Interface>()}, testBusLog());
    QStringList removed;
    QObject::connect(&objects, &dbus::ObjectWatch::removed, [&](const QString& path, const QString& interface) {
        removed << path + " " + interface;
    });
    objects.start();
    ASSERT_TRUE(waitFor([&] { return peer->calls.contains("GetManagedObjects"); }));

    // A new object, one of its values of the wrong type, and a change sent
    // right behind it, before the client has even seen the object.
    peer->signal("/", "org.freedesktop.DBus.ObjectManager", "InterfacesAdded",
                 {QVariant::fromValue(QDBusObjectPath(mouse)),
                  QVariant::fromValue(dbus::InterfaceProperties{
                      {"org.bluez.Device1", {{"Alias", "Mouse"}, {"Connected", "yes"}, {"Paired", false}}}})});
    peer->signal(mouse, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                 {QStringLiteral("org.bluez.Device1"), QVariantMap{{"Paired", true}}, QStringList()});
    ASSERT_TRUE(waitFor([&] { return objects.find(mouse, "org.bluez.Device1") != nullptr; }));
    const dbus::PropertyWatch* device = objects.find(mouse, "org.bluez.Device1");
    EXPECT_EQ(device->get<QString>("Alias"), QString("Mouse"));
    EXPECT_FALSE(device->has("Connected"));
    ASSERT_TRUE(waitFor([&] { return device->get<bool>("Paired") == true; }));

    peer->signal("/", "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved",
                 {QVariant::fromValue(QDBusObjectPath(mouse)), QStringList{"org.bluez.Device1"}});
    ASSERT_TRUE(waitFor([&] { return !removed.isEmpty(); }));
    EXPECT_EQ(removed, QStringList{mouse + " org.bluez.Device1"});
    EXPECT_EQ(objects.find(mouse, "org.bluez.Device1"), nullptr);
}

} // namespace
} // namespace tw::test
