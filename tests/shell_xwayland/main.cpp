#include "support/headless_sway.h"
#include "support/paint_warnings.h"
#include "support/temp_home.h"
#include "xwayland_desktop.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace tw::test {
HeadlessSway* xwaylandDesktop = nullptr;
}

// The tests here run their X clients on the XWayland of a Wayland desktop of
// their own, as under a Wayland session.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    tw::test::TempHome home;
    tw::test::HeadlessSway desktop;
    if (desktop.isRunning()) {
        qputenv("DISPLAY", desktop.xDisplay().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_SCALE_FACTOR", "1");
        qunsetenv("WAYLAND_DISPLAY");
    }
    tw::test::xwaylandDesktop = &desktop;
    QApplication app(argc, argv);
    tw::test::failTestsThatBreakAPaint();
    const int status = RUN_ALL_TESTS();
    tw::test::xwaylandDesktop = nullptr;
    return status;
}
