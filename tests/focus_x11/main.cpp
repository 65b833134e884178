// Runs the window tests on an X server of their own with a light window
// manager, so iconifying goes through a real ICCCM manager.
#include "support/child_services.h"
#include "support/paint_warnings.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

bool answers(xcb_connection_t* c) {
    if (xcb_connection_has_error(c)) return false;
    auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    free(focus);
    return focus != nullptr;
}

// True once a manager has taken the screen's WM_S0 selection.
bool managerRunning(xcb_connection_t* c) {
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 5, "WM_S0"), nullptr);
    if (!atom) return false;
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    free(owner);
    free(atom);
    return owned;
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

    // A connection of our own for the run, to see the window manager arrive.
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

    QProcess manager;
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    const bool managed = manager.waitForStarted(5000) && tw::test::waitFor([&] {
        return managerRunning(keepAlive) || manager.waitForFinished(0);
    }, 15) && managerRunning(keepAlive);
    if (!managed) {
        QFile log(home.cache() + QStringLiteral("/openbox/openbox.log"));
        log.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "openbox did not start: %s\n", log.readAll().constData());
        return 1;
    }

    int status = 0;
    {
        QApplication app(argc, argv);
        tw::test::failTestsThatBreakAPaint();
        status = RUN_ALL_TESTS();
    }
    manager.terminate();
    if (!manager.waitForFinished(3000)) manager.kill();
    xcb_disconnect(keepAlive);
    return status;
}
