#include "platform/dbus/dbus.h"
#include "platform/dbus/org.freedesktop.ScreenSaver.h"
#include "support/child_services.h"

#include <QObject>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tw::test {
namespace {

// A proxy's signal connected once the bus has gone, as a watcher made late
// in a logout does: Qt asks the bus who owns the name and waits on a call it
// could not send.
TEST(LostBus, ASignalConnectedAfterTheBusWentAwayLeavesTheProcessRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dbus::keepRunningWhenABusGoes();
            PrivateBus bus;
            if (!bus.isRunning()) ::_exit(2);
            QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("lost"));
            if (!connection.isConnected() || !bus.crash()) ::_exit(3);
            if (!waitFor([&] { return !connection.isConnected(); }, 10)) ::_exit(4);
            OrgFreedesktopScreenSaverInterface screenSaver(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                           QStringLiteral("/org/freedesktop/ScreenSaver"), connection);
            QObject receiver;
            QObject::connect(&screenSaver, &OrgFreedesktopScreenSaverInterface::ActiveChanged, &receiver, [](bool) {});
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tw::test
