// Where the desktop's top panel ends, as docks of another X client and the
// root's work area report it.
#include "platform/qt/qt_main_queue.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_panel_screens.h"
#include "support/child_services.h"
#include "support/fake_screens.h"
#include "support/mate_panel.h"
#include "support/x11_dock.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

class PanelScreensOnX : public ::testing::Test {
protected:
    PanelScreensOnX() {
        auto inner = std::make_unique<FakeScreens>();
        inner->list = {FakeScreens::plain("Xvfb", 1, QRectF(0, 0, 1920, 1080))};
        screens = std::make_unique<X11PanelScreens>(std::move(inner), std::make_shared<X11Connection>(queue));
        QObject::connect(screens.get(), &Screens::changed, [this] { ++changes; });
    }
    double top() { return screens->screens().at(0).visibleFrame.top(); }
    // Waits until the panel's bottom reads `expected`, and says what it read.
    ::testing::AssertionResult settlesAt(double expected) {
        if (waitFor([&] { return top() == expected; }, 5)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "top " << top() << ", expected " << expected;
    }

    QtMainQueue queue;
    std::unique_ptr<X11PanelScreens> screens;
    int changes = 0;
};

TEST_F(PanelScreensOnX, ADockAcrossTheCentreIsHungFromAndFollowed) {
    EXPECT_EQ(top(), 0);
    X11Dock bar(QRect(0, 0, 1920, 40));
    bar.reserveTop(40, 0, 1919);
    bar.map();
    ASSERT_TRUE(settlesAt(40));
    EXPECT_EQ(screens->mainScreen()->visibleFrame.top(), 40);
    EXPECT_GE(changes, 1);

    // The panel grows, goes, comes back.
    bar.reserveTop(52, 0, 1919);
    EXPECT_TRUE(settlesAt(52));
    bar.unmap();
    EXPECT_TRUE(settlesAt(0));
    bar.map();
    EXPECT_TRUE(settlesAt(52));
}

// What each dock reserves, and where the notch then hangs from.
TEST_F(PanelScreensOnX, OnlyStrutsAcrossTheCentreWithinTheScreenCount) {
    struct Case {
        const char* what;
        unsigned top, start, end;
        bool legacy;
        double expected;
    };
    const Case cases[] = {
        {"a panel along the whole top", 32, 0, 1919, false, 32},
        {"a short panel at the left end", 48, 0, 500, false, 0},
        {"a centred panel just reaching the centre", 30, 960, 1200, false, 30},
        {"a hidden panel's negative strut, wrapped", 4294967272u, 0, 1919, false, 0},
        {"a strut taller than the screen", 1080, 0, 1919, false, 0},
        {"only the old strut", 26, 0, 0, true, 26},
        {"a panel that reserves nothing (autohide)", 0, 0, 1919, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        X11Dock dock(QRect(0, 0, 1920, 20));
        if (c.legacy) {
            dock.reserveTopLegacy(c.top);
        } else {
            dock.reserveTop(c.top, c.start, c.end);
        }
        dock.map();
        // A low panel mapped after it shows when the adapter has read both.
        X11Dock marker(QRect(0, 1000, 10, 10));
        marker.reserveTop(3, 0, 1919);
        marker.map();
        EXPECT_TRUE(settlesAt(std::max(3.0, c.expected)));
    }
}

TEST_F(PanelScreensOnX, WithoutDockStrutsTheWorkAreaTopIsThePanelsBottom) {
    X11Dock shell(QRect(0, 0, 1, 1));
    // GNOME Shell draws its bar itself and says so only in the work area.
    shell.setWorkArea(QRect(0, 27, 1920, 1053));
    EXPECT_TRUE(settlesAt(27));
    // Where a dock publishes a strut, the work area alone does not count:
    // a short panel at one end lowers it for the whole screen.
    X11Dock side(QRect(0, 0, 300, 60));
    side.reserveTop(60, 0, 299);
    side.map();
    shell.setWorkArea(QRect(0, 60, 1920, 1020));
    EXPECT_TRUE(settlesAt(0));
    side.unmap();
    EXPECT_TRUE(settlesAt(60));
    shell.setWorkArea({});
    EXPECT_TRUE(settlesAt(0));
}

// MATE keeps a strut of the edge its hidden panel leaves, slid away or
// shown over the windows: the notch hangs from the edge and takes no bar
// height from it.
TEST_F(PanelScreensOnX, APanelThatHidesItselfLeavesOnlyItsEdge) {
    const auto hides = [&] { return screens->screens().at(0).topPanelHides; };
    X11Dock slidAway(QRect(0, -24, 1920, 25));
    slidAway.reserveTop(1, 0, 1919);
    slidAway.map();
    ASSERT_TRUE(settlesAt(1));
    EXPECT_TRUE(hides());
    slidAway.unmap();
    ASSERT_TRUE(settlesAt(0));

    X11Dock shown(QRect(0, 0, 1920, 25));
    shown.reserveTop(1, 0, 1919);
    shown.map();
    ASSERT_TRUE(settlesAt(1));
    EXPECT_TRUE(hides());
    shown.reserveTop(25, 0, 1919);
    ASSERT_TRUE(settlesAt(25));
    EXPECT_FALSE(hides()) << "a panel that reserves its whole height is the bar";
}

// The real panel, its top panel set to hide itself and not.
TEST_F(PanelScreensOnX, MatesPanelHidingAndShown) {
    ASSERT_TRUE(MatePanel::isInstalled()) << "needs mate-panel (make deps installs it)";
    {
        MatePanel panel(true);
        ASSERT_TRUE(panel.isRunning());
        EXPECT_TRUE(waitFor([&] { return top() == 1 && screens->screens().at(0).topPanelHides; }, 20))
            << "top " << top();
    }
    ASSERT_TRUE(settlesAt(0));
    MatePanel panel(false);
    ASSERT_TRUE(panel.isRunning());
    EXPECT_TRUE(waitFor([&] { return top() > 10; }, 20)) << "top " << top();
    EXPECT_FALSE(screens->screens().at(0).topPanelHides);
}

TEST(PanelBottom, PerScreenFromTheStrutsThatReachItsCentre) {
    using S = X11PanelScreens::TopStrut;
    const QRectF left(0, 0, 1920, 1080), right(1920, 0, 2560, 1440), under(0, 1080, 1920, 1080);
    const std::vector<S> struts{{0, 1919, 36}, {3000, 3300, 50}};
    EXPECT_EQ(X11PanelScreens::panelBottom(left, struts, std::nullopt), 36);
    EXPECT_EQ(X11PanelScreens::panelBottom(right, struts, std::nullopt), 50) << "the second strut spans its centre 3200";
    EXPECT_EQ(X11PanelScreens::panelBottom(under, struts, std::nullopt), 1080) << "struts count from the root's top";
    EXPECT_EQ(X11PanelScreens::panelBottom(left, {}, QRectF(0, 27, 4480, 1053)), 27);
    EXPECT_EQ(X11PanelScreens::panelBottom(right, {}, QRectF(0, 27, 1920, 1053)), 0) << "the area misses its centre";

    // What a compositor leaves its windows (sway under waybar), per output.
    const std::vector<QRectF> areas{QRectF(0, 30, 1920, 1050), QRectF(1920, 0, 2560, 1440)};
    EXPECT_EQ(X11PanelScreens::panelBottom(left, {}, std::nullopt, areas), 30);
    EXPECT_EQ(X11PanelScreens::panelBottom(right, {}, std::nullopt, areas), 0) << "no bar on the second output";
    EXPECT_EQ(X11PanelScreens::panelBottom(left, struts, std::nullopt, areas), 36) << "the X server's own report first";

    // Of two panels as low, one that stays shown is the bar.
    const std::vector<S> both{{0, 1919, 1, true}, {0, 1919, 1, false}};
    EXPECT_FALSE(X11PanelScreens::panelEdge(left, both, std::nullopt).hides);
    const std::vector<S> lowerHides{{0, 1919, 24, false}, {0, 1919, 30, true}};
    EXPECT_TRUE(X11PanelScreens::panelEdge(left, lowerHides, std::nullopt).hides);
}

} // namespace
} // namespace tw::test
