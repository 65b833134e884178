/*
 * Checks that the NetworkManager Wi-Fi adapter turns a mocked NetworkManager into one interface
 * state (powered, active, SSID) and keeps up with its changes. The fixture tests build devices
 * through the mock's own interface, change them through the standard D-Bus properties interface,
 * and wait until the adapter's state equals the expected one. The adapter is connected before any
 * device exists, so these tests also cover devices that turn up later. The last test calls the
 * SSID decoder directly, without a bus.
 */
#include "platform/dbus/networkmanager_wifi.h"
#include "support/child_services.h"
#include "support/dbus_mock.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <gtest/gtest.h>

namespace tw {
namespace {

const QString nm = QStringLiteral("org.freedesktop.NetworkManager");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString wirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");

class NetworkManagerWiFiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its mock.
        ASSERT_TRUE(service.isReady()) << "python3-dbusmock's NetworkManager did not start";
    }

    // Returns the first value of the reply as text, which for the Add methods is the path of the
    // new object. Errors are reported with EXPECT, since ASSERT can't be used in a function that
    // returns a value.
    QString mock(const QString& method, const QVariantList& arguments) {
        const QDBusMessage reply = service.call(nm, QStringLiteral("/org/freedesktop"), mockInterface, method, arguments);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).toString();
    }
    void set(const QString& path, const QString& interface, const QString& name, const QVariant& value) {
        // Set takes its value as a D-Bus variant, so it is wrapped in QDBusVariant; a bare value
        // would go out under its own type and not match the signature.
        const QDBusMessage reply = service.call(nm, path, propertiesInterface, QStringLiteral("Set"),
                                                {interface, name, QVariant::fromValue(QDBusVariant(value))});
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }
    // One Wi-Fi device, connected to the access point "Home".
    QString connectedDevice(const QString& ssid = QStringLiteral("Home")) {
        // The number types are spelled out because Qt derives the D-Bus type from them: 100u is
        // sent as an unsigned 32-bit integer, a plain 100 as a signed one.
        const QString device = mock(QStringLiteral("AddWiFiDevice"),
                                    {QStringLiteral("wlan0"), QStringLiteral("wlp2s0"), QVariant::fromValue(100u)});
        const QString ap = mock(QStringLiteral("AddAccessPoint"),
                                {device, QStringLiteral("ap1"), ssid, QStringLiteral("00:11:22:33:44:55"),
                                 QVariant::fromValue(2u), QVariant::fromValue(2437u), QVariant::fromValue(54000u),
                                 QVariant::fromValue(uchar(80)), QVariant::fromValue(1u)});
        // The access point is linked as an object path inside a variant. The same path as a
        // QString would be sent as a plain string, which is another D-Bus type.
        const QDBusMessage added = service.call(
            nm, device, mockInterface, QStringLiteral("AddProperty"),
            {wirelessInterface, QStringLiteral("ActiveAccessPoint"),
             QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(ap))))});
        EXPECT_NE(added.type(), QDBusMessage::ErrorMessage) << added.errorMessage().toStdString();
        // Kept so that a test can change the SSID of this access point afterwards.
        accessPoint = ap;
        return device;
    }
    // Compares the whole optional, where nullopt stands for no interface. After a timeout the
    // state is read once more for the message, so a failed test shows what the adapter had settled
    // on.
    bool waitForState(const std::optional<WiFiInterfaceState>& expected) {
        if (test::waitFor([&] { return wifi.interfaceState() == expected; }, 20)) return true;
        const auto state = wifi.interfaceState();
        ADD_FAILURE() << "seen: "
                      << (state ? QStringLiteral("powered %1 active %2 ssid %3")
                                      .arg(state->powered)
                                      .arg(state->serviceActive)
                                      .arg(state->ssid.value_or(QStringLiteral("(none)")))
                                      .toStdString()
                                : std::string("no interface"));
        return false;
    }

    // Must stand before the adapter, which is built on this service's bus.
    test::MockedSystemService service{nm, QStringLiteral("networkmanager")};
    NetworkManagerWiFi wifi{service.bus()};
    QString accessPoint;
};

TEST_F(NetworkManagerWiFiTest, ReadsTheFirstWirelessDeviceAndFollowsItsChanges) {
    int changes = 0;
    wifi.setChangeHandler([&] { ++changes; });
    EXPECT_TRUE(waitForState(std::nullopt)) << "no wireless device yet";
    // The wired device comes first, so an adapter that took the first device of any kind would
    // fail here.
    mock(QStringLiteral("AddEthernetDevice"), {QStringLiteral("eth0"), QStringLiteral("enp1s0"), QVariant::fromValue(100u)});
    const QString device = connectedDevice();
    ASSERT_TRUE(waitForState(WiFiInterfaceState{true, true, QStringLiteral("Home")}));
    // A lower bound, because setting up a device may reach the adapter in more than one step.
    EXPECT_GE(changes, 1);

    set(QStringLiteral("/org/freedesktop/NetworkManager"), nm, QStringLiteral("WirelessEnabled"), false);
    // Switching the radio off changes powered alone; the connection and its SSID stay until the
    // device itself is disconnected.
    EXPECT_TRUE(waitForState(WiFiInterfaceState{false, true, QStringLiteral("Home")}));

    mock(QStringLiteral("SetDeviceDisconnected"), {device});
    set(device, wirelessInterface, QStringLiteral("ActiveAccessPoint"), QVariant::fromValue(QDBusObjectPath("/")));
    // Powered is still false from the step before. The path "/" set above stands for no access
    // point, so the SSID is gone as well.
    EXPECT_TRUE(waitForState(WiFiInterfaceState{false, false, std::nullopt}));
}

TEST_F(NetworkManagerWiFiTest, ShowsAnSsidOfBadBytesSafely) {
    connectedDevice(QStringLiteral("Caf\u00e9"));
    // The accented letter takes two bytes in UTF-8 and has to come through as one character.
    ASSERT_TRUE(waitForState(WiFiInterfaceState{true, true, QStringLiteral("Caf\u00e9")}));
    set(accessPoint, QStringLiteral("org.freedesktop.NetworkManager.AccessPoint"), QStringLiteral("Ssid"),
        QByteArray("Bad\xff\x01net\n", 9));
    // The nine bytes are Bad, 0xff, 0x01, net and a newline. 0xff can't occur in UTF-8 and the
    // other two are control characters, so each of the three becomes one U+FFFD and the letters
    // stay.
    EXPECT_TRUE(waitForState(WiFiInterfaceState{true, true, QStringLiteral("Bad\uFFFD\uFFFDnet\uFFFD")}));
}

TEST_F(NetworkManagerWiFiTest, WithoutNetworkManagerThereIsNoInterface) {
    connectedDevice();
    // The state has to be filled first; otherwise the check after the stop would pass without the
    // adapter having dropped anything.
    ASSERT_TRUE(waitForState(WiFiInterfaceState{true, true, QStringLiteral("Home")}));
    service.stop();
    EXPECT_TRUE(waitForState(std::nullopt));
}

TEST(SsidText, ReplacesInvalidBytesAndControlCharacters) {
    // No bytes means no SSID, not an empty text.
    EXPECT_FALSE(ssidText({}));
    EXPECT_EQ(ssidText("Home"), QStringLiteral("Home"));
    EXPECT_EQ(ssidText("\xe2\x98\x95 Caf\xc3\xa9"), QStringLiteral("\u2615 Caf\u00e9"));
    // The length is given because a QByteArray made from the bare literal would end at the zero
    // byte.
    EXPECT_EQ(ssidText(QByteArray("a\0b", 3)), QStringLiteral("a\uFFFDb"));
    // 0xc3 opens a two-byte sequence that never ends, which gives one replacement character.
    EXPECT_EQ(ssidText("\xc3"), QStringLiteral("\uFFFD"));
    // The tab and the escape character are replaced, while "[2J" is printable and stays as plain
    // text.
    EXPECT_EQ(ssidText("tab\there\x1b[2J"), QStringLiteral("tab\uFFFDhere\uFFFD[2J"));
}

} // namespace
} // namespace tw
