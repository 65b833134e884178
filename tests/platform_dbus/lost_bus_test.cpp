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
            // The child ends with _exit: its bus and the bus's folder go
            // before that, at the end of this scope.
            const int status = [] {
                PrivateBus bus;
                if (!bus.isRunning()) return 2;
                QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("lost"));
                if (!connection.isConnected() || !bus.crash()) return 3;
                if (!waitFor([&] { return !connection.isConnected(); }, 10)) return 4;
                OrgFreedesktopScreenSaverInterface screenSaver(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                               QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                               connection);
                QObject receiver;
                QObject::connect(&screenSaver, &OrgFreedesktopScreenSaverInterface::ActiveChanged, &receiver,
                                 [](bool) {});
                return 0;
            }();
            ::_exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tw::test
