/*
 * Runs small declarative trees in a TestHost and checks what its ViewHost shows, reports and
 * schedules. Builders mostly capture test locals by reference, so changing a local shows only once
 * the builder runs again, usually through host.host().rebuild(). Time stands still until a test
 * advances the queue, which runs frames and posted rebuilds as they fall due; a pending count of
 * zero therefore means the host has come to rest. The last two tests also listen to the host's
 * signals, to see what is presented and when.
 */
#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"

#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// GoogleTest makes a new fixture for each test, so the clock and the pending work start afresh.
// Hosts are locals of the test bodies and so are gone before the queue they were given.
struct HostTest : ::testing::Test {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
};

// The animation is keyed on shown, so the rebuild that drops the box starts a fade instead of
// deleting it. The element stays in the tree for drawing, while hit testing already passes it
// over.
TEST_F(HostTest, ExitTransitionKeepsNodeDrawnButNotHittableUntilItEnds) {
    bool shown = true;
    int taps = 0;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return zstack({color(Qt::black).testTag("back"),
                                     when(shown, color(Qt::white).frame(50, 50).testTag("box").onTap([&] { ++taps; })
                                                     .transition(Transition::opacity()))})
                          .animation(Animation::easeInOut(0.3), shown);
                  },
                  {100, 100});
    ASSERT_TRUE(host.isHittable("box"));
    shown = false;
    host.host().rebuild();
    // A removed node can still be found by its tag while its exit runs. The pointer is used at
    // once, before time moves on and the element goes away.
    Element* box = host.find("box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(host.isExiting(*box));
    EXPECT_FALSE(host.isHittable("box"));
    host.click({50, 50});
    EXPECT_EQ(taps, 0);
    // Half of the 0.3 s ease, which is symmetric, so opacity is near 0.5. The further 0.2 s makes
    // 0.35 s, past the end, and the element is dropped.
    host.advance(0.15);
    EXPECT_NEAR(host.opacity("box"), 0.5, 0.05);
    host.advance(0.2);
    EXPECT_FALSE(host.exists("box"));
    // Nothing moves any more: no frame is requested.
    EXPECT_EQ(queue.pendingCount(), 0);
}

// A transition only says how a node would leave. With no animation on the tree or around the
// change, the rebuild removes the node straight away.
TEST_F(HostTest, RemovalWithoutAnimationIsImmediate) {
    bool shown = true;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return zstack({when(shown, color(Qt::white).testTag("box").transition(Transition::opacity()))});
                  },
                  {100, 100});
    shown = false;
    host.host().rebuild();
    EXPECT_FALSE(host.exists("box"));
}

TEST_F(HostTest, AppearAndDisappearPairAcrossRebuilds) {
    bool shown = true;
    QStringList events;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return zstack({when(shown, color(Qt::white)
                                                     .id("panel")
                                                     .onAppear([&] { events << "appear"; })
                                                     .onDisappear([&] { events << "disappear"; })
                                                     .transition(Transition::opacity())),
                                     color(Qt::black).onAppear([&] { events << "other"; })})
                          .animation(Animation::easeInOut(0.3), shown);
                  },
                  {100, 100});
    // Building the host already reports the first appearance, in child order.
    EXPECT_EQ(events, (QStringList{"appear", "other"}));
    events.clear();
    host.host().rebuild(); // unchanged: nothing appears again
    EXPECT_TRUE(events.isEmpty());
    shown = false;
    host.host().rebuild();
    host.advance(0.1);
    // The exit has run 0.1 s of its 0.3 s, so the panel is still in the tree when it is wanted
    // again. The return counts as a new appearance, which keeps the events in pairs.
    shown = true; // back while still leaving
    host.host().rebuild();
    host.advance(1);
    shown = false;
    host.host().rebuild();
    // The last disappear is there without any time passing after the rebuild: it is reported when
    // the exit starts, not when the fade ends. The black sibling stayed throughout, so it adds no
    // second "other".
    EXPECT_EQ(events, (QStringList{"disappear", "appear", "disappear"}));
}

TEST_F(HostTest, EnterTransitionScalesFromAnchorAndFades) {
    bool open = false;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return zstack({when(open, color(Qt::white)
                                                    .frame(100, 50)
                                                    .testTag("panel")
                                                    .transition(Transition::scaleAndFade(0.96, {0.5, 0})))},
                                    align::top)
                          .frame(100, 100, align::top)
                          .animation(Animation::easeInOut(1), open);
                  },
                  {100, 100});
    open = true;
    host.host().rebuild();
    EXPECT_NEAR(host.opacity("panel"), 0, 1e-6);
    // At the start the panel has 0.96 of its size, 96 by 48. The anchor {0.5, 0} is the middle of
    // the top edge, so the 4 lost in width are split, 2 on each side, and the top stays at 0.
    EXPECT_EQ(host.frame("panel"), QRectF(2, 0, 96, 48));
    host.advance(1.1);
    EXPECT_EQ(host.frame("panel"), QRectF(0, 0, 100, 50));
    EXPECT_DOUBLE_EQ(host.opacity("panel"), 1);
}

TEST_F(HostTest, FramesAnimateOnlyWhileMoving) {
    double width = 40;
    TestHost host(queue,
                  [&](BuildContext&) {
                      // The animated frame sits inside a fixed one of 200, so only the bar's width
                      // moves, not the space it is laid out in.
                      return color(Qt::white).frame(width, 10).testTag("bar").animation(Animation::spring(0.35, 0.8), width)
                          .frame(200, 10, align::leading);
                  },
                  {200, 10});
    EXPECT_EQ(queue.pendingCount(), 0);
    width = 140;
    host.host().rebuild();
    EXPECT_GT(queue.pendingCount(), 0);
    host.advance(0.1);
    const double mid = host.frame("bar").width();
    EXPECT_GT(mid, 40);
    EXPECT_LT(mid, 140);
    host.advance(3);
    // The comparison is exact: a finished spring must rest on the target itself, not merely close
    // to it, and must then stop asking for frames.
    EXPECT_EQ(host.frame("bar").width(), 140);
    EXPECT_EQ(queue.pendingCount(), 0);
}

// The pointer is placed once at x = 100 and does not move again until it leaves. The enter and
// leave events in between come from rebuilds, which test the resting pointer against the new
// layout.
TEST_F(HostTest, HoverFollowsNodesMovingUnderStillPointer) {
    double x = 0;
    QStringList events;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return color(Qt::white)
                          .frame(20, 20)
                          .onHover([&](bool in) { events << (in ? "enter" : "leave"); })
                          .offset(x, 0)
                          .frame(200, 20, align::leading);
                  },
                  {200, 20});
    host.hover(QPointF(100, 10));
    EXPECT_TRUE(events.isEmpty());
    // The square is 20 wide, so at offset 90 it spans 90 to 110 and covers the pointer at 100. At
    // 150 it spans 150 to 170 and has left it.
    x = 90; // slides under the pointer
    host.host().rebuild();
    EXPECT_EQ(events, QStringList{"enter"});
    x = 150;
    host.host().rebuild();
    EXPECT_EQ(events, (QStringList{"enter", "leave"}));
    x = 90;
    host.host().rebuild();
    host.leave();
    EXPECT_EQ(events, (QStringList{"enter", "leave", "enter", "leave"}));
}

// The square covers only 0 to 20, so both moves land outside it. The press decides who gets the
// rest of the gesture.
TEST_F(HostTest, DragIsCapturedOutsideTheBounds) {
    QList<QPointF> changes;
    QPointF endTranslation;
    int taps = 0;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return zstack({color(Qt::white)
                                         .frame(20, 20)
                                         .onTap([&] { ++taps; })
                                         .onDrag({{}, [&](QPointF, QPointF t) { changes << t; },
                                                  [&](QPointF, QPointF t) { endTranslation = t; }})},
                                    align::topLeading)
                          .frame(200, 200, align::topLeading);
                  },
                  {200, 200});
    host.press({10, 10});
    host.move({80, 10});
    host.move({150, 120});
    host.release({150, 120});
    // Translations count from the press at {10, 10}, not from the previous move: 80 - 10 = 70,
    // then 150 - 10 = 140 and 120 - 10 = 110. The release goes to the end handler and adds no
    // change.
    EXPECT_EQ(changes, (QList<QPointF>{{70, 0}, {140, 110}}));
    EXPECT_EQ(endTranslation, QPointF(140, 110));
    EXPECT_EQ(taps, 0); // a drag is not a tap
}

TEST_F(HostTest, PressConsumedByButtonNeverReachesParentTap) {
    int button = 0, parent = 0;
    bool enabled = true;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return hstack({color(Qt::white).frame(20, 20).testTag("button").button([&] { ++button; }, enabled),
                                     color(Qt::gray).frame(20, 20).testTag("plain")},
                                    0)
                          .onTap([&] { ++parent; })
                          .frame(100, 100);
                  },
                  {100, 100});
    host.clickOn("button");
    EXPECT_EQ(button, 1);
    EXPECT_EQ(parent, 0);
    // The plain square has no handler of its own, so the tap goes up to the stack around it.
    host.clickOn("plain");
    EXPECT_EQ(parent, 1);
    // Released outside the button: nothing fires.
    host.press(host.frame("button").center());
    host.release({95, 95});
    EXPECT_EQ(button, 1);
    // A disabled button still keeps the press.
    enabled = false;
    host.host().rebuild();
    host.clickOn("button");
    EXPECT_EQ(button, 1);
    // Still 1 from the plain square. A disabled button that let the press through would have made
    // it 2.
    EXPECT_EQ(parent, 1);
}

// The black layer lies under the others and counts the clicks that get through to it.
TEST_F(HostTest, HitTestingSkipsDisabledInvisibleAndClippedNodes) {
    int back = 0;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return zstack({color(Qt::black).onTap([&] { ++back; }).testTag("back"),
                                     color(Qt::white).frame(40, 40).allowsHitTesting(false).testTag("ghost"),
                                     color(Qt::white).frame(40, 40).opacity(0).offset(0, 40),
                                     color(Qt::white).frame(100, 100).clipShape(ShapeSpec::circle()).frame(100, 100)
                                         .offset(60, 60)},
                                    align::topLeading);
                  },
                  {200, 200});
    host.click({20, 20});  // through the ghost
    host.click({20, 60});  // through the invisible square
    // The circle's box starts at {60, 60}, with centre {110, 110} and radius 50. The point {62,
    // 62} is 48 away on both axes, about 68 from the centre, so the clip excludes it.
    host.click({62, 62});  // the corner of the circle's box, outside the circle
    EXPECT_EQ(back, 3);
    // The circle has no tap handler, yet it stops the click: the black layer is its sibling, not
    // its parent, so the tap has no way up to it.
    host.click({110, 110}); // inside the circle
    EXPECT_EQ(back, 3);
}

TEST_F(HostTest, SizeAndFrameChangesAreReported) {
    double width = 40;
    QList<QSizeF> sizes;
    QList<QRectF> frames;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return hstack({color(Qt::white).frame(width, 10).onSizeChange([&](QSizeF s) { sizes << s; }),
                                     color(Qt::gray).frame(10, 10).onFrameChange([&](QRectF r) { frames << r; })},
                                    0)
                          .frame(100, 10, align::leading);
                  },
                  {100, 10});
    host.host().rebuild(); // unchanged: nothing new
    width = 60;
    host.host().rebuild();
    EXPECT_EQ(sizes, (QList<QSizeF>{{40, 10}, {60, 10}}));
    // The gray square keeps its size but is pushed from 40 to 60 by its wider neighbour. A frame
    // change therefore reports movement too, and the first layout counts as a change.
    EXPECT_EQ(frames, (QList<QRectF>{{40, 0, 10, 10}, {60, 0, 10, 10}}));
}

TEST_F(HostTest, ToolTipOfInnermostNode) {
    TestHost host(queue,
                  [](BuildContext&) {
                      return zstack({color(Qt::white).frame(20, 20).toolTip("Inner").testTag("inner")}).toolTip("Outer")
                          .frame(100, 100);
                  },
                  {100, 100});
    EXPECT_EQ(host.toolTip("inner"), "Inner");
}

TEST_F(HostTest, LocalStateRebuildsOnTheNextTurn) {
    TestHost host(queue,
                  [](BuildContext& ctx) {
                      const bool on = ctx.state("on", false).toBool();
                      // The handler runs after the builder has returned, so it keeps copies of the
                      // context and of the value it flips.
                      return text(on ? "On" : "Off").onTap([ctx, on] { ctx.setState("on", !on); });
                  },
                  {100, 40});
    EXPECT_EQ(host.texts(), QStringList{"Off"});
    host.click({50, 20});
    // Advancing by zero moves no time but lets the rebuild posted by setState run.
    host.advance(0);
    EXPECT_EQ(host.texts(), QStringList{"On"});
}

TEST_F(HostTest, MinuteTimelineRebuildsAtTheNextMinute) {
    int builds = 0;
    TestHost host(queue,
                  [&](BuildContext&) {
                      ++builds;
                      return text("12:00").timeline(60);
                  },
                  {100, 40});
    // The rebuild is due on a whole minute of the clock, not 60 s after the text appeared. With a
    // clock at 125 s, for example, the remainder is 5 and the wait 55 s. The two steps below stop
    // 0.01 s before that point and 0.01 s after it.
    const double toMinute = 60 - std::fmod(queue.clock().now(), 60);
    host.advance(toMinute - 0.01);
    EXPECT_EQ(builds, 1);
    host.advance(0.02);
    EXPECT_EQ(builds, 2);
}

} // namespace

// A frame that comes late, after the motion has ended, still moves what was
// drawn to where it rests: the window's shape and the pixels follow what is
// presented, so a last frame left out leaves them at a frame in between, or
// where the motion began when even its first frame came too late.
TEST_F(HostTest, AFrameThatFindsTheMotionOverPresentsWhereItEnds) {
    for (const bool framesRanMeanwhile : {true, false}) {
        SCOPED_TRACE(framesRanMeanwhile ? "after frames in between" : "as the first frame");
        bool wide = false;
        TestHost host(queue,
                      [&](BuildContext&) {
                          return zstack({color(Qt::black).frame(wide ? 120 : 40, 20).testTag("bar")}, align::topLeading)
                              .animation(Animation::easeOut(0.3), wide)
                              .frame(200, 40, align::topLeading);
                      },
                      {200, 40});
        // Draws the bar at its starting width before the signals are connected, so what they
        // record comes only from the change below.
        host.host().renderImage();
        double presentedWidth = 0;
        QRectF damage;
        QObject::connect(&host.host(), &ViewHost::presented, [&] {
            const ViewHost& h = host.host();
            presentedWidth = h.presentation().frame(*host.find("bar")).width();
        });
        QObject::connect(&host.host(), &ViewHost::needsDisplayIn, [&](const QRectF& r) { damage |= r; });
        wide = true;
        host.host().rebuild();
        // A third of the 0.3 s motion, so frames have run but the bar is still short of its end.
        if (framesRanMeanwhile) host.advance(0.1);
        ASSERT_TRUE(host.host().isAnimating());
        ASSERT_LT(presentedWidth, 115);
        // Forgets the areas asked for so far, so that the check at the end sees only what the last
        // frame asks for.
        damage = {};
        // The next frame runs only once the motion is over, as on a busy machine.
        queue.manualClock().mono += 0.5;
        // Both clocks jump together without running anything. Advancing the queue instead would
        // run the frames in between at their due times, and none would be late.
        queue.manualClock().wall += 0.5;
        queue.runPending();
        EXPECT_FALSE(host.host().isAnimating());
        EXPECT_DOUBLE_EQ(presentedWidth, 120);
        // The repainted area has to reach the bar's final right edge at 120, or the pixels would
        // keep an earlier width.
        EXPECT_GE(damage.right(), 120);
    }
}

// Frames keep to a beat of 60 a second: the next is due a frame after one
// began, however long that one's work took.
TEST_F(HostTest, FramesKeepTheirBeatWhateverTheirWorkTakes) {
    bool wide = false;
    TestHost host(queue,
                  [&](BuildContext&) {
                      // The motion lasts 1 s, longer than the 0.2 s watched, so frames keep being
                      // asked for throughout.
                      return zstack({color(Qt::black).frame(wide ? 120 : 40, 20)}, align::topLeading)
                          .animation(Animation::linear(1), wide)
                          .frame(200, 40, align::topLeading);
                  },
                  {200, 40});
    std::vector<double> frames;
    QObject::connect(&host.host(), &ViewHost::presented, [&] {
        frames.push_back(queue.clock().monotonic());
        // The frame's own work takes 5 ms.
        queue.manualClock().mono += 0.005;
        // Moving the clocks inside the signal makes the work happen within the frame. Were the
        // next frame timed from the end of that work, the gaps would be about 21.7 ms instead of
        // 16.7 ms.
        queue.manualClock().wall += 0.005;
    });
    wide = true;
    host.host().rebuild();
    queue.advance(0.2);
    // Without enough frames the loop below would check little or nothing and still pass; six give
    // it at least four gaps.
    ASSERT_GE(frames.size(), 6u);
    // Starts at the second gap, so the step from the first presentation to the next is not held to
    // the beat.
    for (size_t i = 2; i < frames.size(); ++i) EXPECT_NEAR(frames[i] - frames[i - 1], 1.0 / 60, 1e-6) << i;
}
