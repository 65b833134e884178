// Runs the window tests on an X server of their own with a light window
// manager, so iconifying goes through a real ICCCM manager.
#include "support/child_services.h"
#include "support/paint_warnings.h"
#include "support/temp_home.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

bool answers(xcb_connection_t* c) {
    if (xcb_connection_has_error(c)) return false;
    auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    free(focus);
    return focus != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no server.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    tw::test::TempHome home;
    tw::test::OwnXDisplay own;
    if (!own.isReady()) return 1;
    const QByteArray display = own.display().toLocal8Bit();

    // A connection of our own for the run, once Xvfb answers.
    xcb_connection_t* keepAlive = nullptr;
    const bool answered = tw::test::waitFor([&] {
        keepAlive = xcb_connect(display.constData(), nullptr);
        if (answers(keepAlive)) return true;
        xcb_disconnect(keepAlive);
        keepAlive = nullptr;
        return false;
    }, 20);
    if (!answered) {
        std::fprintf(stderr, "Xvfb does not answer\n");
        return 1;
    }

    // Openbox takes WM_S0 before it manages windows: wait until it does.
    tw::test::WindowManagerProcess manager(own.display());
    if (!manager.isRunning()) return 1;

    int status = 0;
    {
        QApplication app(argc, argv);
        tw::test::failTestsThatBreakAPaint();
        status = RUN_ALL_TESTS();
    }
    xcb_disconnect(keepAlive);
    return status;
}
