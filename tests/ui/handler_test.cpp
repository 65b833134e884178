#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"

#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// Handlers that change state with an animation, the pattern every control
// uses. Each rebuild frees the old tree, so a handler that rebuilt at once
// would free its own node while it still ran (the sanitizer run catches
// that); rebuilds wait until the event is handled and run once.
struct AnimatingHandlers : ::testing::Test {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    int builds = 0;
    bool hovered = false;
    int taps = 0;
    double dragged = 0;
    bool dropped = false;
    ViewHost* view = nullptr;

    void animate(const std::function<void()>& change) {
        const int before = builds;
        view->withAnimation(Animation::spring(0.3, 1), change);
        // Still inside the handler: nothing is rebuilt yet.
        EXPECT_EQ(builds, before);
    }
    int buildsAtEvent = 0;

    std::unique_ptr<TestHost> makeHost() {
        auto host = std::make_unique<TestHost>(
            queue,
            [this](BuildContext&) {
                ++builds;
                return color(hovered ? Qt::red : Qt::white)
                    .frame(100 + dragged, 40)
                    .testTag("knob")
                    .onHover([this](bool in) { animate([&] { hovered = in; }); })
                    .onTap([this] { animate([&] { ++taps; }); })
                    .onDrag({{},
                             [this](QPointF, QPointF t) { animate([&] { dragged = t.x(); }); },
                             [this](QPointF, QPointF) { animate([&] { dropped = true; }); }})
                    .frame(400, 100);
            },
            QSizeF(400, 100));
        view = &host->host();
        return host;
    }
    // Runs one event and says how many rebuilds it caused.
    int rebuildsOf(const std::function<void()>& event) {
        buildsAtEvent = builds;
        event();
        return builds - buildsAtEvent;
    }
};

TEST_F(AnimatingHandlers, RebuildOnceAfterTheHandlerReturned) {
    auto host = makeHost();
    EXPECT_EQ(rebuildsOf([&] { host->hover({200, 50}); }), 1);
    EXPECT_TRUE(hovered);
    EXPECT_TRUE(host->host().isAnimating());
    EXPECT_EQ(rebuildsOf([&] { host->press({200, 50}); }), 0);
    EXPECT_EQ(rebuildsOf([&] { host->release({200, 50}); }), 1); // drag end and tap: one rebuild
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(dropped);
    dropped = false;

    host->press({200, 50});
    EXPECT_EQ(rebuildsOf([&] { host->move({230, 50}); }), 1);
    EXPECT_EQ(dragged, 30);
    EXPECT_EQ(rebuildsOf([&] { host->move({260, 50}); }), 1);
    EXPECT_EQ(rebuildsOf([&] { host->release({260, 50}); }), 1);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(taps, 1); // a drag is no tap
    // The animated width settles at the new size.
    host->advance(2);
    EXPECT_EQ(host->frame("knob").width(), 160);

    EXPECT_EQ(rebuildsOf([&] { host->leave(); }), 1);
    EXPECT_FALSE(hovered);
    // Nothing more is pending: the posted rebuilds found nothing to do.
    const int settled = builds;
    host->advance(1);
    EXPECT_EQ(builds, settled);
}

TEST_F(AnimatingHandlers, AHandlerThatDestroysItsHostEndsTheEvent) {
    auto host = makeHost();
    bool after = false;
    ViewHost* raw = nullptr;
    raw = new ViewHost(
        queue,
        [&](BuildContext&) {
            return color(Qt::white).frame(50, 50).onTap([&] {
                raw->withAnimation(Animation::easeOut(0.2), [&] { delete raw; });
                after = true;
            });
        },
        QSizeF(50, 50));
    raw->rebuild();
    raw->pointerPressed({25, 25});
    raw->pointerReleased({25, 25}); // the host is gone after this
    EXPECT_TRUE(after);
    queue.advance(1);
}

} // namespace
