#include "support/child_services.h"
#include "support/paint_warnings.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

// One X server, one session bus and the accessibility bus it starts on
// demand, for the whole run; the toolkit speaks AT-SPI from the start.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    tw::test::TempHome home;
    tw::test::OwnXDisplay display;
    if (!display.isReady()) return 1;
    const QString busHome = home.path() + "/bus";
    QDir().mkpath(busHome);
    tw::test::PrivateBus bus(busHome);
    if (!bus.isRunning()) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnwick-settings-under-test"));
    tw::test::failTestsThatBreakAPaint();
    return RUN_ALL_TESTS();
}
