// The notch under a Wayland session, its panel an X window of XWayland's,
// the pointer moved as a mouse moves it: at the Wayland level.
#include "notch/notch_view_model.h"
#include "platform/screens.h"
#include "shell_x11/live_notches.h"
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

} // namespace
