// The notch beside i3's top bar: i3 frames docks in containers of its own,
// lists none among its clients and sets no work area, yet the notch hangs
// below the bar, and i3's own account of its outputs says the same.
#include "kept_shots.h"
#include "live_notches.h"
#include "support/child_services.h"
#include "support/x11_dock.h"
#include "support/x11_input.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace tw;

namespace {

constexpr int barHeight = 30;
constexpr unsigned barColour = 0x285577;

class NotchBesideTilingBar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::WindowManagerProcess::isInstalled(QStringLiteral("i3"))) << "needs i3";
        wm = std::make_unique<test::WindowManagerProcess>(qEnvironmentVariable("DISPLAY"), test::WindowManager::i3);
        ASSERT_TRUE(wm->isRunning());
        x.moveTo({100, 700});
        x.lightenDesktop();
    }
    void TearDown() override {
        notches.reset();
        wm.reset();
    }
    // The bar as i3 holds it: mapped inside a frame of i3's.
    void showBar(test::X11Dock& bar) {
        bar.map();
        ASSERT_TRUE(test::waitFor([&] { return x.viewable(bar.window()) && parentOf(bar.window()) != x.root(); }, 5))
            << "i3 did not frame the dock";
    }
    unsigned parentOf(unsigned window) {
        auto* tree = xcb_query_tree_reply(x.connection(), xcb_query_tree(x.connection(), window), nullptr);
        const unsigned parent = tree ? tree->parent : 0;
        std::free(tree);
        return parent;
    }
    // i3's IPC socket, as it names it on the root window (and in $I3SOCK to what it starts).
    QString i3Socket() {
        xcb_connection_t* c = x.connection();
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, x.root(), x.atom("I3_SOCKET_PATH"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        QString path;
        if (reply)
            path = QString::fromLocal8Bit(static_cast<const char*>(xcb_get_property_value(reply)),
                                          xcb_get_property_value_length(reply));
        std::free(reply);
        return path;
    }
    void start(const QString& socket = {}) {
        notches.emplace(X11NotchPanelFactory::ContentMaker{}, [](const ClipboardSnapshot&) { return false; }, socket);
        notches->settings.set(key::idleWidgetsEnabled, false);
        notches->manager.start();
        ASSERT_TRUE(test::waitFor([&] { return !notches->manager.controllers().empty(); }, 5));
    }
    QRectF frame() { return notches->manager.controllers().at(0)->panel().frame(); }

    std::unique_ptr<test::WindowManagerProcess> wm;
    test::X11TestClient x;
    std::optional<test::LiveNotches> notches;
};

TEST_F(NotchBesideTilingBar, HangsBelowADockInsideI3sFrame) {
    test::X11Dock bar(QRect(0, 0, 1920, barHeight), barColour);
    bar.reserveTop(barHeight, 0, 1919);
    showBar(bar);
    start();
    EXPECT_TRUE(test::waitFor([&] { return frame().top() == barHeight; }, 5)) << "panel top " << frame().top();
    EXPECT_TRUE(test::waitFor([] { return test::blackAt({960, barHeight + 8}); }, 5)) << "the notch is drawn below the bar";
    test::keepShot("i3-top-dock.png");

    // The bar grows, and goes.
    bar.reserveTop(barHeight + 10, 0, 1919);
    EXPECT_TRUE(test::waitFor([&] { return frame().top() == barHeight + 10; }, 5)) << "panel top " << frame().top();
    bar.unmap();
    EXPECT_TRUE(test::waitFor([&] { return frame().top() == 0; }, 5)) << "panel top " << frame().top();
}

// i3 gives a dock at the top its room whatever it reserves, and says so on
// the socket it names on the root, also to a client it did not start.
TEST_F(NotchBesideTilingBar, HangsBelowTheRoomI3GivesADockThatReservesNothing) {
    ASSERT_FALSE(i3Socket().isEmpty()) << "i3 names no IPC socket";
    test::X11Dock bar(QRect(0, 0, 1920, barHeight), barColour);
    showBar(bar);
    start();
    EXPECT_TRUE(test::waitFor([&] { return frame().top() == barHeight; }, 5)) << "panel top " << frame().top();
    EXPECT_TRUE(test::waitFor([] { return test::blackAt({960, barHeight + 8}); }, 5)) << "the notch is drawn below the bar";
    test::keepShot("i3-dock-without-strut.png");
}

} // namespace
