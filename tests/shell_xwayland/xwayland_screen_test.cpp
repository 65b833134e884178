// What a user of a Wayland desktop sees of the notch, read from the
// compositor's own picture of the output (grim): sway composites XWayland's
// windows without any X client owning the compositing selection, and its
// bars on the top layer lie over every X window.
#include "notch/notch_view_model.h"
#include "platform/qt/compositor_work_areas.h"
#include "shell_x11/live_notches.h"
#include "support/child_services.h"
#include "support/waybar.h"
#include "xwayland_desktop.h"

#include <QColor>
#include <algorithm>
#include <iterator>
#include <optional>

using namespace tw;

namespace {

bool near(QRgb a, unsigned b) {
    const QColor x(a), y(QRgb(0xff000000u | b));
    return std::abs(x.red() - y.red()) < 24 && std::abs(x.green() - y.green()) < 24 &&
           std::abs(x.blue() - y.blue()) < 24;
}

bool black(QRgb a) { return qRed(a) < 24 && qGreen(a) < 24 && qBlue(a) < 24; }

// The points of `image` in `area` that are not the desktop's background.
int notBackground(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += !near(image.pixel(x, y), test::HeadlessSway::background);
    return n;
}

class XWaylandScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_XWAYLAND_DESKTOP();
        ASSERT_TRUE(test::HeadlessSway::canScreenshot()) << "needs grim (make deps installs it)";
        pointer.emplace(*test::xwaylandDesktop, QStringLiteral(VIRTUAL_POINTER));
        ASSERT_TRUE(pointer->isReady());
        ASSERT_TRUE(pointer->moveTo(100, 900));
    }
    void start() {
        notches.emplace(X11NotchPanelFactory::ContentMaker{}, [](const ClipboardSnapshot&) { return false; },
                        test::xwaylandDesktop->ipcSocket());
        notches->settings.set(key::idleWidgetsEnabled, false);
        notches->manager.start();
        ASSERT_TRUE(test::waitFor([&] { return !notches->manager.viewModels().empty(); }, 5));
    }
    NotchViewModel& vm() { return *notches->manager.viewModels().at(0); }
    QRectF hoverRect() { return notches->manager.controllers().at(0)->hoverRect(); }
    QRectF frame() { return notches->manager.controllers().at(0)->panel().frame(); }
    bool becomes(NotchState state) {
        return test::waitFor([&] { return vm().notchState() == state; }, 5);
    }
    static QImage screenUntil(const char* name, const std::function<bool(const QImage&)>& shows) {
        return test::xwaylandDesktop->screenshotUntil(name, shows);
    }

    std::optional<test::VirtualPointer> pointer;
    std::optional<test::LiveNotches> notches;
};

// Where the open notch was, the desktop shows again once it closed; beside
// the collapsed notch there never was anything.
TEST_F(XWaylandScreenTest, TheClosedNotchLeavesNothingOfTheOpenOneOnScreen) {
    start();
    const QRect panel = frame().toRect();
    const QRectF collapsed = hoverRect();
    const QRect beside[] = {QRect(panel.left() + 4, panel.top() + 4, int(collapsed.left()) - panel.left() - 12, 20),
                            QRect(int(collapsed.right()) + 8, panel.top() + 4,
                                  panel.right() - int(collapsed.right()) - 12, 20)};
    const QPoint centre = collapsed.center().toPoint();
    QImage shot = screenUntil("sway-before-opening.png", [&](const QImage& s) { return black(s.pixel(centre)); });
    ASSERT_TRUE(black(shot.pixel(centre))) << "the collapsed notch is drawn";
    for (const QRect& side : beside) EXPECT_EQ(notBackground(shot, side), 0) << "beside the notch, before it opened";

    ASSERT_TRUE(test::waitFor([&] { return pointer->moveTo(centre.x(), centre.y()) && vm().isHovering(); }, 5));
    ASSERT_TRUE(becomes(NotchState::open));
    // Well inside the open notch, clear of the collapsed one.
    const QRect openOnly(panel.left() + 60, panel.top() + 60, panel.width() - 120, 120);
    shot = screenUntil("sway-open.png", [&](const QImage& s) { return black(s.pixel(openOnly.center())); });
    ASSERT_TRUE(black(shot.pixel(openOnly.center()))) << "the open notch is drawn";

    ASSERT_TRUE(pointer->moveTo(300, 900));
    ASSERT_TRUE(becomes(NotchState::closed));
    // The closing animation passes beside the collapsed notch: judge the picture it settles on.
    shot = screenUntil("sway-after-closing.png", [&](const QImage& s) {
        return notBackground(s, openOnly) == 0 &&
               std::all_of(std::begin(beside), std::end(beside), [&](const QRect& r) { return notBackground(s, r) == 0; });
    });
    EXPECT_EQ(notBackground(shot, openOnly), 0) << "the open notch is still on screen after it closed";
    for (const QRect& side : beside) EXPECT_EQ(notBackground(shot, side), 0) << "beside the notch, after it closed";
    EXPECT_TRUE(black(shot.pixel(centre)));
}

// waybar on the top layer lies over every X window: the notch hangs below
// it, so the bar's centre (its clock) stays the bar's to show and to click.
TEST_F(XWaylandScreenTest, TheNotchHangsBelowABarOnTheTopLayer) {
    ASSERT_TRUE(test::Waybar::isInstalled()) << "needs waybar (make deps installs it)";
    const int height = 30;
    test::Waybar bar(*test::xwaylandDesktop, height);
    ASSERT_TRUE(bar.isShown());
    // The compositor takes the bar's room out of the workspace once the bar's
    // surface is up; the notch starts after that.
    CompositorWorkAreas areas(test::xwaylandDesktop->ipcSocket());
    ASSERT_TRUE(test::waitFor([&] {
        return areas.hasAnswered() && !areas.areas().empty() && areas.areas().front().top() == height;
    }, 10));

    start();
    ASSERT_TRUE(test::waitFor([&] { return frame().top() == height; }, 5)) << "panel top " << frame().top();
    EXPECT_GE(hoverRect().top(), height) << "the notch takes no pointer from the bar";

    const QPoint below(960, height + 8);
    const QRect panel = frame().toRect();
    const QRect beside(panel.left() + 4, height + 4, int(hoverRect().left()) - panel.left() - 12, 20);
    const QImage shot = screenUntil("sway-waybar.png", [&](const QImage& s) {
        return black(s.pixel(below)) && notBackground(s, beside) == 0;
    });
    EXPECT_EQ(notBackground(shot, beside), 0) << "beside the notch";
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(black(shot.pixel(below))) << "the notch is drawn below the bar";
    // The bar's own colour around its clock, where the notch used to lie under it.
    EXPECT_TRUE(near(shot.pixel(880, 4), test::Waybar::colour));
    EXPECT_TRUE(near(shot.pixel(1040, height - 4), test::Waybar::colour));
}

} // namespace
