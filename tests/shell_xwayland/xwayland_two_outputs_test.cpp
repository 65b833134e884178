// The notch on a Wayland desktop of two outputs side by side, where the X
// server learns where the pointer is only while it is over an X window.
// Named to come last in the run: see HeadlessSway::removeOutput.
#include "notch/notch_view_model.h"
#include "scratch_window.h"
#include "shell_x11/live_notches.h"
#include "support/child_services.h"
#include "xwayland_desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <optional>

using namespace tw;

namespace {

constexpr int width = test::HeadlessSway::outputWidth, height = test::HeadlessSway::outputHeight;

class XWaylandOutputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_XWAYLAND_DESKTOP();
        second = test::xwaylandDesktop->addOutput(QPoint(width, 0));
        ASSERT_FALSE(second.isEmpty()) << "sway made no second output";
        ASSERT_TRUE(test::waitFor([] { return QGuiApplication::screens().size() == 2; }, 10));
        pointer.emplace(*test::xwaylandDesktop, QStringLiteral(VIRTUAL_POINTER), QSize(2 * width, height));
        ASSERT_TRUE(pointer->isReady());
    }
    void TearDown() override {
        notches.reset();
        pointer.reset();
        if (!second.isEmpty()) test::xwaylandDesktop->removeOutput(second);
        test::waitFor([] {
            return QGuiApplication::screens().size() == 1 &&
                   QGuiApplication::primaryScreen()->virtualGeometry() == QRect(0, 0, width, height);
        }, 10);
    }
    // XWayland's last point left on the right-hand output, the pointer on the left one's bare desktop.
    void leaveAStalePointOnTheRight() {
        test::ScratchWindow right(QRect(width + 200, 200, 400, 400));
        const QPoint inside(width + 400, 400);
        ASSERT_TRUE(moveOver(right, inside));
        ASSERT_TRUE(pointer->moveTo(300, 900));
        right.destroy();
        ASSERT_EQ(right.pointer(), inside);
    }
    // Moves the pointer onto `p` over `window` until XWayland, which takes
    // the window in once it is drawn, has it there.
    bool moveOver(const test::ScratchWindow& window, QPoint p) {
        return test::waitFor([&] {
            return pointer->moveTo(p.x() + 1, p.y()) && pointer->moveTo(p.x(), p.y()) && window.pointer() == p;
        }, 5);
    }
    void start() {
        notches.emplace();
        notches->settings.set(key::idleWidgetsEnabled, false);
        notches->manager.start();
        ASSERT_TRUE(test::waitFor([&] { return notches->manager.controllers().size() == 1; }, 5));
    }
    QRectF frame() { return notches->manager.controllers().at(0)->panel().frame(); }
    bool notchOn(int left) {
        return test::waitFor([&] {
            return notches->manager.controllers().size() == 1 && frame().center().x() == left + width / 2;
        }, 5);
    }

    // Once the notch is drawn where its panel is.
    void keepShotOnceDrawn(const char* name) {
        const QPoint centre(int(frame().center().x()), 12);
        test::xwaylandDesktop->screenshotUntil(name, [&](const QImage& shot) { return qGray(shot.pixel(centre)) < 24; });
    }

    QString second;
    std::optional<test::VirtualPointer> pointer;
    std::optional<test::LiveNotches> notches;
};

// Without news of the pointer the notch is on the main screen; an X window
// the pointer moves over on the other output brings it there, and one on
// the first output brings it back.
TEST_F(XWaylandOutputsTest, TheNotchGoesWhereTheXServerLastSawThePointerOnly) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_EQ(primary->geometry().left(), 0) << "the main screen is the left-hand one";
    leaveAStalePointOnTheRight();
    start();
    EXPECT_TRUE(notchOn(0)) << "the notch is on the output at " << frame().left();
    keepShotOnceDrawn("sway-two-outputs-start.png");

    {
        test::ScratchWindow over(QRect(width + 600, 500, 300, 300));
        ASSERT_TRUE(moveOver(over, QPoint(width + 700, 600)));
        EXPECT_TRUE(notchOn(width)) << "the notch stayed at " << frame().left();
        keepShotOnceDrawn("sway-two-outputs-followed.png");
    }
    {
        test::ScratchWindow over(QRect(600, 500, 300, 300));
        ASSERT_TRUE(moveOver(over, QPoint(700, 600)));
        EXPECT_TRUE(notchOn(0)) << "the notch stayed at " << frame().left();
    }
}

} // namespace
