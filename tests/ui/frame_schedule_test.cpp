#include "platform/manual_main_queue.h"
#include "ui/frame_schedule.h"

#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// Elements made by hand: the schedule reads only their nodes' timelines.
struct Tree {
    std::vector<std::unique_ptr<Element>> elements;
    QHash<QString, Element*> index;

    Element& add(const QString& identity, Node node) {
        auto e = std::make_unique<Element>();
        e->identity = identity;
        e->node = std::move(node);
        index.insert(identity, e.get());
        elements.push_back(std::move(e));
        return *elements.back();
    }
};

Node timePaint() {
    return customPaint([](QPainter&, const QRectF&, tw::Seconds, const std::vector<double>&) {});
}

class FrameScheduleTest : public ::testing::Test {
protected:
    tw::ManualMainQueue queue;
    int frames = 0, rebuilds = 0, repaints = 0;
    FrameSchedule schedule{queue, {.frame = [this] { ++frames; },
                                   .rebuild = [this] { ++rebuilds; },
                                   .rebuildTimelines = [] {},
                                   .repaintTimelines = [this] { ++repaints; }}};
    Tree tree;
};

// What asks for frames, and that a still tree leaves no timer at all.
TEST_F(FrameScheduleTest, OnlyWhatMovesArmsAFrame) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> make;
        bool moving;
        bool frame;
    };
    const std::vector<Case> cases{
        {"still", [](Tree& t) { t.add("a", text("x")); }, false, false},
        {"a value on its way", [](Tree& t) { t.add("a", text("x")); }, true, true},
        {"leaving", [](Tree& t) { t.add("a", text("x")).exiting = true; }, false, true},
        {"every-frame timeline", [](Tree& t) { t.add("a", text("x").timeline(0)); }, false, true},
        {"paint on a period", [](Tree& t) { t.add("a", timePaint().timeline(1)); }, false, false},
    };
    for (const Case& c : cases) {
        tw::ManualMainQueue q;
        FrameSchedule s(q, {[] {}, [] {}, [] {}, [] {}});
        Tree t;
        c.make(t);
        s.plan(t.index, c.moving);
        EXPECT_EQ(s.framePending(), c.frame) << c.name;
        s.plan({}, false);
        EXPECT_EQ(q.pendingCount(), 0) << c.name;
    }
}

// Plans while a frame is due do not move it or add another.
TEST_F(FrameScheduleTest, PlansWhileAFrameIsDueCoalesce) {
    tree.add("a", text("x"));
    schedule.plan(tree.index, true);
    queue.advance(0.005);
    schedule.plan(tree.index, true);
    schedule.plan(tree.index, true);
    EXPECT_EQ(queue.pendingCount(), 1);
    // Past the frame first asked for, before one asked for at the later plans.
    queue.advance(1.0 / 60 - 0.004);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(queue.pendingCount(), 0);
}

// A paint on a period of its own repaints on that period from when it
// appeared, however often the tree is planned again meanwhile; a new
// period starts over.
TEST_F(FrameScheduleTest, PeriodicRepaintsKeepTheirPhaseAcrossPlans) {
    tree.add("clock", timePaint().timeline(1));
    schedule.plan(tree.index, false);
    EXPECT_EQ(schedule.periodicPaints(), QStringList{"clock"});
    for (int i = 0; i < 3; ++i) {
        queue.advance(0.25);
        schedule.plan(tree.index, false);
    }
    EXPECT_EQ(repaints, 0);
    queue.advance(0.25);
    EXPECT_EQ(repaints, 1);

    tree.index.value("clock")->node = timePaint().timeline(0.5);
    queue.advance(0.25);
    schedule.plan(tree.index, false);
    queue.advance(0.25);
    EXPECT_EQ(repaints, 1);
    queue.advance(0.25);
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(rebuilds, 0);
}

} // namespace
