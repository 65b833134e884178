/*
 * Drives a view tree through appearing, changing and vanishing, and checks what happens to state,
 * tap handlers, animations, timelines and transitions along the way. The view closures read local
 * variables by reference, so a test changes a variable and then calls rebuild() to make the tree
 * follow it. Time is moved by hand with host.advance(), which lets the tests probe an animation at
 * exact moments. A queue with nothing pending is the sign that a still or vanished view asks for
 * no more frames.
 */
#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"

#include <QMimeData>
#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// The hosts are locals of the test bodies, so they are destroyed before the queue they were given.
struct LifecycleTest : ::testing::Test {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
};

// A counter with state of its own, shown or not.
Node counter(const QString& tag) {
    // The handler captures the n of the build that made it and writes n + 1. Two taps reach 2
    // because the view is rebuilt in between with a new handler; with the old one the second tap
    // would write 1 again.
    return stateful([tag](ViewState& s, tw::Seconds) {
        const int n = s.get<int>("n");
        return text(QString::number(n)).testTag(tag).onTap([s, n] { s.set("n", n + 1); });
    });
}

// Both counters store under the same key "n", yet end at 2 and 1: the state belongs to the view's
// place in the tree, not to the key.
TEST_F(LifecycleTest, ViewStateAppearsAndVanishesWithItsView) {
    bool shown = true;
    TestHost host(queue, [&](BuildContext&) { return vstack({when(shown, counter("a")), counter("b")}); }, {200, 100});
    host.clickOn("a");
    host.clickOn("a");
    host.clickOn("b");
    EXPECT_EQ(host.texts(), (QStringList{"2", "1"}));
    host.host().rebuild(); // kept across rebuilds
    EXPECT_EQ(host.texts(), (QStringList{"2", "1"}));

    // The second counter must keep its 1 although the slot before it has emptied.
    shown = false;
    host.host().rebuild();
    EXPECT_EQ(host.texts(), QStringList{"1"});
    shown = true; // shown again: fresh state
    host.host().rebuild();
    EXPECT_EQ(host.texts(), (QStringList{"0", "1"}));
}

TEST_F(LifecycleTest, AHandlerHoldingStateOfAGoneViewChangesNothing) {
    bool shown = true;
    ViewState kept;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return when(shown, stateful([&](ViewState& s, tw::Seconds) {
                          // Copies the state out of the build, so that the test can still write to
                          // it once the view is gone.
                          kept = s;
                          return text(s.get<QString>("t", "-")).testTag("t");
                      }));
                  },
                  {100, 40});
    shown = false;
    host.host().rebuild();
    EXPECT_FALSE(kept.isLive());
    // If this write were stored, the view shown again below would read "late" instead of its
    // default "-".
    kept.set("t", "late");
    host.advance(1);
    shown = true;
    host.host().rebuild();
    EXPECT_EQ(host.texts(), QStringList{"-"});
}

// The bar is 20 high and scaled between 0.2 and 1, so its height runs between 4 and 20, with 12
// half way.
TEST_F(LifecycleTest, RepeatingAnimationRunsWhileShownAndStopsWhenItsViewGoes) {
    bool shown = true, playing = false;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return hstack({when(shown, color(Qt::white)
                                                     .frame(4, 20)
                                                     .scaleEffect(playing ? 1 : 0.2)
                                                     .testTag("bar")
                                                     .animation(Animation::easeInOut(0.4).repeatForever(), playing)),
                                     color(Qt::black).frame(10, 10)})
                          .frame(100, 40);
                  },
                  {100, 40});
    // The animation is tied to a change of `playing`, so the first build must not start it.
    EXPECT_EQ(queue.pendingCount(), 0);
    playing = true;
    host.host().rebuild();
    std::vector<double> heights;
    // These are steps, not times: they add up to 0.2, 0.4, 0.6, 0.8 and 10.8 s. The last one has
    // no height to compare; it shows that the animation still runs after many rounds.
    for (double t : {0.2, 0.2, 0.2, 0.2, 10.0}) {
        host.advance(t);
        heights.push_back(host.frame("bar").height());
    }
    // Up (0.2 s, half way), top (0.4 s), down (0.6 s), bottom (0.8 s), and on.
    EXPECT_NEAR(heights[0], 12, 0.5);
    EXPECT_NEAR(heights[1], 20, 0.5);
    EXPECT_NEAR(heights[2], 12, 0.5);
    EXPECT_NEAR(heights[3], 4, 0.5);
    EXPECT_TRUE(host.host().isAnimating());

    shown = false;
    host.host().rebuild();
    host.advance(0.1);
    EXPECT_FALSE(host.exists("bar"));
    EXPECT_FALSE(host.host().isAnimating());
    EXPECT_EQ(queue.pendingCount(), 0); // no frames asked for any more
}

TEST_F(LifecycleTest, DelayedAndCountedAnimations) {
    double x = 0;
    TestHost host(queue,
                  [&](BuildContext&) {
                      // The leading alignment puts the dot at x = 0, so its frame's x is the
                      // animated offset itself.
                      return color(Qt::white)
                          .frame(10, 10)
                          .offset(x, 0)
                          .testTag("dot")
                          .animation(Animation::linear(1).delay(0.5).repeatCount(2, false, 0.25), x)
                          .frame(300, 20, align::leading);
                  },
                  {300, 20});
    x = 100;
    host.host().rebuild();
    struct Probe {
        double at, x;
    };
    // Waits 0.5, pauses 0.25, runs 1 s, pauses 0.25 again, runs again, stays.
    double t = 0;
    // The first run lasts from 0.75 to 1.75 s and the second from 2 to 3 s. At 1.9 s the dot is
    // back at 0, since the repeat starts over instead of running backwards.
    for (const Probe p : {Probe{0.4, 0}, Probe{0.75, 0}, Probe{1.25, 50}, Probe{1.9, 0}, Probe{2.5, 50}, Probe{3.5, 100}}) {
        // advance() takes a step, so the absolute time becomes a difference: from 0.4 to 0.75 it
        // is 0.35 s.
        host.advance(p.at - t);
        t = p.at;
        EXPECT_NEAR(host.frame("dot").x(), p.x, 0.5) << "at " << p.at;
    }
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(LifecycleTest, TimelineViewsRebuildTheirSubtreeOnSchedule) {
    int builds = 0;
    TestHost host(queue,
                  [&](BuildContext&) {
                      // Counts runs of the outer closure; the timeline's own closure can run again
                      // without touching it.
                      ++builds;
                      return vstack({timelineView(Schedule::everySecond(),
                                                  [](tw::Seconds now) {
                                                      return text(QString::number(qint64(now) % 60)).testTag("sec");
                                                  }),
                                     text("static")});
                  },
                  {200, 100});
    EXPECT_EQ(host.find("sec")->data().text(), "9"); // the manual clock starts at …:09.0
    host.advance(1);
    EXPECT_EQ(host.find("sec")->data().text(), "10");
    host.advance(5);
    EXPECT_EQ(host.find("sec")->data().text(), "15");
    EXPECT_EQ(builds, 1); // the rest of the view was not rebuilt
    EXPECT_EQ(queue.pendingCount(), 1);                // just the next second
}

TEST_F(LifecycleTest, PerFrameTimelineStopsWithItsView) {
    bool shown = true;
    int frames = 0;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return when(shown, timelineView(Schedule::everyFrame(), [&](tw::Seconds) {
                          // Counted in the inner closure, so it grows with each frame the timeline
                          // draws: at least 25 in half a second.
                          ++frames;
                          return color(Qt::white).frame(10, 10);
                      }));
                  },
                  {100, 100});
    host.advance(0.5);
    EXPECT_GE(frames, 25);
    shown = false;
    host.host().rebuild();
    // Read after the rebuild that removes the view, so a build made up to that point is not held
    // against it.
    const int stopped = frames;
    host.advance(1);
    EXPECT_EQ(frames, stopped);
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(LifecycleTest, ADifferentKindInTheSameSlotIsARemovalAndAnInsertion) {
    bool icon = false;
    QStringList events;
    TestHost host(queue,
                  [&](BuildContext&) {
                      // Both nodes are made on each build but just one is put into the tree, and
                      // only that one's handlers may fire.
                      Node a = text("Play").testTag("label").onDisappear([&] { events << "text gone"; });
                      Node b = symbol("media-playback-start").testTag("icon").onAppear([&] { events << "symbol in"; });
                      return hstack({(icon ? b : a).transition(Transition::opacity())}).animation(Animation::easeOut(0.2), icon);
                  },
                  {200, 40});
    icon = true;
    host.host().rebuild();
    EXPECT_EQ(events, (QStringList{"text gone", "symbol in"}));
    // The old label has already reported its disappearance but stays findable until its fade of
    // 0.2 s ends; the pointer is checked before it is dereferenced below.
    ASSERT_NE(host.find("label"), nullptr);
    EXPECT_TRUE(host.isExiting(*host.find("label"))); // fades out while the symbol fades in
    EXPECT_LT(host.opacity("icon"), 0.01);
    host.advance(1);
    EXPECT_FALSE(host.exists("label"));
    EXPECT_EQ(host.opacity("icon"), 1);
}

TEST_F(LifecycleTest, DoubleTapAndDragResults) {
    int taps = 0, doubles = 0;
    std::vector<Qt::DropAction> ended;
    QImage preview(8, 8, QImage::Format_ARGB32_Premultiplied);
    preview.fill(Qt::red);
    TestHost host(queue,
                  [&](BuildContext&) {
                      return hstack({color(Qt::white).frame(40, 40).testTag("tile").onTap([&] { ++taps; }).onDoubleTap([&] { ++doubles; }),
                                     color(Qt::gray)
                                         .frame(40, 40)
                                         .testTag("file")
                                         .dragSource(DragSource{[] {
                                                                    auto* m = new QMimeData;
                                                                    m->setText("f");
                                                                    return m;
                                                                },
                                                                preview, [&](Qt::DropAction a) { ended.push_back(a); }})},
                                    10);
                  },
                  {200, 100});
    const QPointF tile = host.frame("tile").center();
    // The first tap is not held back to wait for a second, so a double click counts as two taps
    // and one double.
    host.doubleClick(tile);
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(doubles, 1);
    host.advance(1);
    host.click(tile); // too late for a double
    EXPECT_EQ(doubles, 1);

    const QPointF file = host.frame("file").center();
    host.press(file);
    // Moves far enough from the press to turn it into a drag.
    host.move(file + QPointF(20, 0));
    // Stops the test here if no drag began, since the next line reads the first entry.
    ASSERT_EQ(host.drags().size(), 1u);
    EXPECT_EQ(host.drags()[0]->text(), "f");
    EXPECT_EQ(host.host().dragPreview().pixelColor(2, 2), QColor(Qt::red));
    // The drop action given here must reach the source's callback unchanged, and once.
    host.endDrag(Qt::MoveAction);
    EXPECT_EQ(ended, std::vector<Qt::DropAction>{Qt::MoveAction});
}

} // namespace
