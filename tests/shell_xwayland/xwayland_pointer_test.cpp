// The notch under a Wayland session, its panel an X window of XWayland's,
// the pointer moved as a mouse moves it: at the Wayland level.
#include "notch/notch_view_model.h"
#include "platform/screens.h"
#include "shell_x11/live_notches.h"
#include "scratch_window.h"
#include "support/child_services.h"
#include "xwayland_desktop.h"

#include <cstdio>
#include <optional>

using namespace tw;

namespace {

class XWaylandPointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_XWAYLAND_DESKTOP();
        notches.emplace();
        notches->settings.set(key::idleWidgetsEnabled, false);
        pointer.emplace(*test::xwaylandDesktop, QStringLiteral(VIRTUAL_POINTER));
        ASSERT_TRUE(pointer->isReady());
        ASSERT_TRUE(pointer->moveTo(100, 500));
    }
    void start() {
        notches->manager.start();
        ASSERT_TRUE(test::waitFor([&] { return !notches->manager.viewModels().empty(); }, 5));
    }
    NotchViewModel& vm() { return *notches->manager.viewModels().at(0); }
    QRectF hoverRect() { return notches->manager.controllers().at(0)->hoverRect(); }
    bool moveTo(QPointF p) { return pointer->moveTo(int(p.x()), int(p.y())); }
    bool becomes(NotchState state) {
        return test::waitFor([&] { return vm().notchState() == state; }, 5);
    }


    std::optional<test::LiveNotches> notches;
    std::optional<test::VirtualPointer> pointer;
};

TEST_F(XWaylandPointerTest, TheOpenNotchClosesWhenThePointerLeavesForTheDesktop) {
    start();
    const QRectF collapsed = hoverRect();
    // XWayland takes the panel's part of the screen in once it is drawn.
    ASSERT_TRUE(test::waitFor([&] { return moveTo(collapsed.center()) && vm().isHovering(); }, 5));
    ASSERT_TRUE(becomes(NotchState::open));
    const QRectF open = hoverRect();
    ASSERT_TRUE(moveTo({open.center().x(), open.bottom() - 20}));
    EXPECT_EQ(vm().notchState(), NotchState::open);

    // Down onto the bare desktop, where no X window is.
    ASSERT_TRUE(moveTo({960, 700}));
    EXPECT_TRUE(becomes(NotchState::closed)) << "hovering: " << vm().isHovering();
    const QPointF x = notches->pointer.location();
    std::printf("the X server places the pointer at %g, %g (it is at 960, 700)\n", x.x(), x.y());

    // Back onto the collapsed notch, and away again.
    ASSERT_TRUE(moveTo(collapsed.center()));
    EXPECT_TRUE(becomes(NotchState::open));
    ASSERT_TRUE(moveTo({300, 900}));
    EXPECT_TRUE(becomes(NotchState::closed));
}

// The app started again while XWayland's last point lies on the notch (the
// pointer left an X window there for the desktop): the panel appears under
// that point, but the pointer is elsewhere, and the notch stays closed until
// the pointer really comes.
TEST_F(XWaylandPointerTest, AStalePointOnTheNotchOpensNothing) {
    const QPoint notch(960, 12);
    {
        test::ScratchWindow before(QRect(595, 0, 730, 236));
        // Moved in from beside until XWayland has the window.
        ASSERT_TRUE(test::waitFor([&] {
            return pointer->moveTo(notch.x() + 1, notch.y()) && pointer->moveTo(notch.x(), notch.y()) &&
                   before.pointer() == notch;
        }, 5))
            << "the X server has the pointer at " << before.pointer().x() << ", " << before.pointer().y();
        ASSERT_TRUE(pointer->moveTo(960, 700));
        before.destroy();
        ASSERT_EQ(before.pointer(), notch) << "XWayland keeps the last point over an X window";
    }
    start();
    ASSERT_TRUE(frameContains(hoverRect(), QPointF(notch)));
    ASSERT_TRUE(test::waitFor([&] { return notches->manager.controllers().at(0)->panel().windowFacts().viewable; }, 5));
    EXPECT_FALSE(test::waitFor([&] { return vm().isHovering() || vm().notchState() != NotchState::closed; }, 3))
        << "the notch opened for a pointer that is not there";
    // The picture a moment later: a notch that opened would show by then.
    test::xwaylandDesktop->screenshotUntil("sway-stale-point.png", [](const QImage& shot) {
        return qGray(shot.pixel(960, 150)) < 24;
    }, 2);

    // The pointer really comes.
    ASSERT_TRUE(test::waitFor([&] { return moveTo(hoverRect().center()) && vm().isHovering(); }, 5));
    EXPECT_TRUE(becomes(NotchState::open));
}

} // namespace
