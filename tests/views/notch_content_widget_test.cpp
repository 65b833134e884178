/*
 * Checks NotchContentWidget by grabbing it into an image to read pixels, and by sending it mouse
 * clicks. The first test feeds the widget its sizes and click handler through a callback; the
 * fixture tests hand it a view model instead. Queued work runs on a ManualMainQueue, so a test has
 * to call runPending or advance before it looks for the effect of a change.
 */
#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"
#include "views/notch_content_widget.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace tw;

namespace {

TEST(NotchContentWidgetTest, DrawsFollowsSettingsAndForwardsClicks) {
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    int opens = 0;
    // The body is 200 by 32 points, much smaller than the widget, so the checks can probe both
    // inside and below it.
    NotchContentWidget widget(settings, queue, [&] {
        ContentView::Inputs in;
        in.contentSize = QSizeF(200, 32);
        in.topCornerRadius = 5;
        in.bottomCornerRadius = 14;
        in.open = [&] { ++opens; };
        return in;
    });
    // The widget keeps its full size whatever the content size is; only the body inside it varies.
    EXPECT_EQ(widget.size(), QSize(730, 236));
    queue.runPending();

    const QImage plain = widget.grab().toImage();
    EXPECT_EQ(plain.pixelColor(365, 16), QColor(Qt::black));
    // Row 100 lies below the 32-point body, so nothing may be painted there.
    EXPECT_EQ(qAlpha(plain.pixel(365, 100)), 0);

    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(365, 16));
    EXPECT_EQ(opens, 1);
    // Same column, but below the body: the count has to stay at 1.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(365, 120));
    EXPECT_EQ(opens, 1);

    // A settings write rebuilds on the next turn: the tint shows.
    settings.set(key::notchTintIntensity, 1.0);
    settings.set(key::notchTintColor, QColor(0, 0, 255));
    queue.runPending();
    const QColor tinted = widget.grab().toImage().pixelColor(365, 16);
    // Full intensity still mixes only about half of the tint into black: 255 / 2 is about 128,
    // with 2 left for rounding.
    EXPECT_NEAR(tinted.blue(), 128, 2);
    EXPECT_EQ(tinted.red(), 0);
}

} // namespace

#include "notch/notch_view_model.h"
#include "support/fake_screens.h"
#include "ui/tree_painter.h"

namespace {

// Counts the columns of the opaque body along one row.
int bodyWidth(const QImage& img, int y) {
    // Only alpha 255 counts, so partly covered pixels on the curved edges drop out. Callers allow
    // a difference of 2 for them.
    int n = 0;
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) == 255;
    return n;
}

// One screen's view model on a manual clock.
class NotchContentWidgetOnScreen : public ::testing::Test {
protected:
    static ScreenInfo monitor(test::FakeScreens& screens) {
        screens.setScreens({test::FakeScreens::plain("Monitor", 1, QRectF(0, 0, 1920, 1080), 32)});
        return screens.list.front();
    }
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    test::FakeScreens screens;
    // Members initialise in declaration order: screens must exist before monitor fills it, and
    // screen before vm, which keeps its address.
    const ScreenInfo screen = monitor(screens);
    NotchViewModel vm{&screen, {settings, queue, notifications, screens}};
};

TEST_F(NotchContentWidgetOnScreen, FollowsTheViewModel) {
    NotchContentWidget widget(vm, settings, queue);
    NotchEnvironment seen;
    widget.setClosedContent([&](ui::BuildContext&, const NotchEnvironment& env) {
        seen = env;
        return ui::Node();
    });
    widget.host().rebuild();
    EXPECT_EQ(seen.viewModel, &vm);
    EXPECT_EQ(seen.settings, &settings);

    const QSizeF closed = vm.contentSize();
    // The flares at the top take one top radius off each side, so the straight part is narrower
    // than the content: with a radius of 11, 690 becomes 668.
    EXPECT_NEAR(bodyWidth(widget.grab().toImage(), int(closed.height() / 2)), closed.width() - 2 * vm.topCornerRadius(), 2);

    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(365, int(closed.height() / 2)));
    EXPECT_EQ(vm.notchState(), NotchState::open);
    // Opening takes time on the manual clock, so the width is measured after moving it on.
    queue.advance(2);
    EXPECT_NEAR(bodyWidth(widget.grab().toImage(), 100), 690 - 2 * vm.topCornerRadius(), 2);

    vm.setHiddenForFullscreen(true);
    queue.advance(1);
    EXPECT_EQ(bodyWidth(widget.grab().toImage(), 100), 0);
}

TEST_F(NotchContentWidgetOnScreen, DrawsTheOpenNotchOnceOffscreenAfterItsFirstPaint) {
    // A panel's content, and one that was not asked to.
    NotchContentWidget panel(vm, settings, queue), plain(vm, settings, queue);
    // The plain widget is painted just like the panel but never asked to warm, so its count shows
    // that painting alone builds no open content.
    int openBuilds = 0, plainOpenBuilds = 0, appeared = 0, disappeared = 0;
    double drawnRatio = 0;
    panel.setOpenContent([&](ui::BuildContext& context, const NotchEnvironment&) {
        ++openBuilds;
        drawnRatio = context.devicePixelRatio();
        return ui::text("Now Playing", 13, QFont::Bold)
            .onAppear([&] { ++appeared; })
            .onDisappear([&] { ++disappeared; });
    });
    plain.setOpenContent([&](ui::BuildContext&, const NotchEnvironment&) {
        ++plainOpenBuilds;
        return ui::Node();
    });
    panel.warmOpenContentAfterFirstPaint();
    // Time passing is not enough; the build waits for a paint.
    queue.advance(5);
    EXPECT_EQ(openBuilds, 0) << "not before the panel shows";

    panel.grab();
    plain.grab();
    EXPECT_EQ(openBuilds, 0) << "not inside the paint";
    queue.runPending();
    EXPECT_EQ(openBuilds, 1);
    EXPECT_EQ(drawnRatio, panel.devicePixelRatioF());
    EXPECT_EQ(vm.notchState(), NotchState::closed);
    EXPECT_EQ(ui::TreePainter::frameCacheBytes(), 0);
    // What the open content started as it appeared (a camera) is stopped.
    EXPECT_EQ(appeared, 1);
    EXPECT_EQ(disappeared, 1);

    // Once: later paints and time draw nothing more, and nothing stays armed.
    panel.grab();
    queue.advance(60);
    EXPECT_EQ(openBuilds, 1);
    EXPECT_EQ(plainOpenBuilds, 0);
    // An empty queue proves that no timer or repeat is left behind.
    EXPECT_EQ(queue.pendingCount(), 0);
}

} // namespace
