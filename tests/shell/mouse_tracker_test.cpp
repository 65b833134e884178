/*
 * Checks how MouseTracker turns pointer events and a poll of the drag data into callbacks. Moves,
 * scrolls and presses are passed on as they come. A press also starts a poll on the manual queue,
 * which looks for new drag data of an acceptable type and reports a drag once. A release, seen as
 * an event or by the poll, ends both the drag and the polling. Polls run when a test advances the
 * queue, so time in these tests is exact.
 */
#include "platform/manual_main_queue.h"
#include "shell/mouse_tracker.h"
#include "shell_fixture.h"
#include "support/fake_drag_probe.h"
#include "support/fake_pointer_events.h"

#include <gtest/gtest.h>
#include <vector>

using namespace tw;

namespace {

class MouseTrackerTest : public test::ShellFixture {
protected:
    // Each callback appends to its own list, so a test can check counts and order as well as
    // values. A test that needs another handler overwrites the callback.
    MouseTrackerTest() {
        tracker.onMove = [this](QPointF p) { moves.push_back(p); };
        tracker.onScroll = [this](QPointF p, double d) { scrolls.push_back({p, d}); };
        tracker.onClick = [this](QPointF p, EventTime) { clicks.push_back(p); };
        tracker.onDragStateChange = [this](bool d) { dragReports.push_back(d); };
        tracker.start();
    }
    ManualMainQueue queue;
    test::FakePointerEvents pointer;
    test::FakeDragProbe drag;
    // Declared after the objects it refers to, so it is built after them and destroyed before
    // them.
    MouseTracker tracker{pointer, drag, settings, queue};

    std::vector<QPointF> moves;
    std::vector<std::pair<QPointF, double>> scrolls;
    std::vector<QPointF> clicks;
    std::vector<bool> dragReports;
};

TEST_F(MouseTrackerTest, MovesReachTheHandlerThenEveryNamedObserver) {
    std::vector<QString> order;
    tracker.onMove = [&](QPointF) { order.push_back("onMove"); };
    tracker.setMoveObserver("breakout", [&](QPointF p) { order.push_back("breakout " + QString::number(p.x())); });
    tracker.setMoveObserver("other", [&](QPointF) {
        order.push_back("other");
        // Changing the registry from inside an observer must not break the round.
        tracker.removeMoveObserver("breakout");
        tracker.setMoveObserver("late", [&](QPointF) { order.push_back("late"); });
    });
    pointer.moveTo({40, 7});
    // Changes made during a round do not alter it: "breakout 40" is delivered although the
    // observer gets removed, and "late" is not called yet, which leaves three entries.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], "onMove");
    EXPECT_TRUE(std::find(order.begin(), order.end(), "breakout 40") != order.end());

    order.clear();
    tracker.removeMoveObserver("not registered");
    pointer.moveTo({1, 1});
    // The changes hold from this round on. late runs before other although it was registered after
    // it, and removing an unknown name did nothing.
    EXPECT_EQ(order, (std::vector<QString>{"onMove", "late", "other"}));
}

TEST_F(MouseTrackerTest, ScrollPassesTheLocationAndDeltaUnchanged) {
    pointer.position = {300, 10};
    pointer.scroll(-7.5);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].first, QPointF(300, 10));
    EXPECT_DOUBLE_EQ(scrolls[0].second, -7.5);
}

TEST_F(MouseTrackerTest, AClickWithoutADragReportsOnlyTheClick) {
    pointer.position = {5, 6};
    pointer.pressLeft();
    EXPECT_EQ(clicks, (std::vector<QPointF>{{5, 6}}));
    EXPECT_TRUE(tracker.isPolling());
    queue.advance(0.5);
    pointer.releaseLeft();
    EXPECT_FALSE(tracker.isPolling());
    EXPECT_TRUE(dragReports.empty());
}

TEST_F(MouseTrackerTest, AFileDragIsReportedByTheNextPollAndEndsOnceOnRelease) {
    pointer.pressLeft();
    drag.offer({"x-special/gnome-icon-list", "text/uri-list", "text/plain", "UTF8_STRING", "STRING"});
    queue.advance(0.05);
    EXPECT_EQ(dragReports, (std::vector<bool>{true}));
    EXPECT_TRUE(tracker.isDragging());
    // Five types were offered; the log line names the first four.
    EXPECT_TRUE(log().contains(R"(poll detected a drag, pasteboard types=["x-special/gnome-icon-list", "text/uri-list", "text/plain", "UTF8_STRING"])"));

    queue.advance(0.5);  // further polls do not report again
    pointer.releaseLeft();
    queue.advance(0.5);
    EXPECT_EQ(dragReports, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log().contains("drag ended"));
    EXPECT_FALSE(tracker.isPolling());
}

TEST_F(MouseTrackerTest, PollsThatDoNotReportADrag) {
    struct Case {
        const char* name;
        bool newDrag;
        QStringList types;
        bool detection;
    };
    const Case cases[] = {
        {"text selection: nothing new on the drag data", false, {"text/plain"}, true},
        {"new drag of a type the notch cannot take", true, {"application/x-color"}, true},
        {"new drag without any type", true, {}, true},
        {"expanded detection off", true, {"text/uri-list"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.set(key::expandedDragDetection, c.detection);
        // Setting offered directly puts data in place without announcing a new drag, as with a
        // text selection; offer() below is what counts as new.
        drag.offered = c.types;
        pointer.pressLeft();
        if (c.newDrag) drag.offer(c.types);
        queue.advance(0.3);
        EXPECT_FALSE(tracker.isDragging());
        pointer.releaseLeft();
        EXPECT_TRUE(dragReports.empty());
    }
}

TEST_F(MouseTrackerTest, ReleaseSeenOnlyByThePollEndsTheDrag) {
    pointer.pressLeft();
    drag.offer({"image/png"});
    queue.advance(0.05);
    // The button state changes without an event, so the poll has to read that state itself to
    // notice the end.
    pointer.leftPressed = false;  // the release event went missing
    queue.advance(0.05);
    EXPECT_EQ(dragReports, (std::vector<bool>{true, false}));
    EXPECT_FALSE(tracker.isPolling());
}

TEST_F(MouseTrackerTest, ADragThatReachesThePanelFirstBecomesDraggingSilently) {
    // With detection off the poll would not report a drag, so the dragging state below can come
    // from noteDragInProgress() alone.
    settings.set(key::expandedDragDetection, false);
    pointer.pressLeft();
    tracker.noteDragInProgress();
    EXPECT_TRUE(tracker.isDragging());
    EXPECT_EQ(tracker.pasteboardMarker(), -1);
    EXPECT_TRUE(dragReports.empty());
    tracker.noteDragInProgress();
    pointer.releaseLeft();
    // One false arrives with no true before it, so a receiver must cope with an end whose start it
    // was never told. The second note added nothing.
    EXPECT_EQ(dragReports, (std::vector<bool>{false}));
}

TEST_F(MouseTrackerTest, NoteDragStartsThePollSoTheEndIsNoticed) {
    pointer.leftPressed = true;
    tracker.noteDragInProgress();  // no button-down seen by the tracker
    EXPECT_TRUE(tracker.isPolling());
    pointer.leftPressed = false;
    queue.advance(0.05);
    EXPECT_EQ(dragReports, (std::vector<bool>{false}));
}

TEST_F(MouseTrackerTest, StopSilencesEverythingAndForgetsTheDrag) {
    pointer.pressLeft();
    drag.offer({"text/uri-list"});
    queue.advance(0.05);
    ASSERT_TRUE(tracker.isDragging());

    tracker.stop();
    // Stopping a stopped tracker must change nothing.
    tracker.stop();
    EXPECT_FALSE(tracker.isDragging());
    EXPECT_FALSE(tracker.isPolling());
    // A poll left in the queue would still run after stop().
    EXPECT_EQ(queue.pendingCount(), 0);
    pointer.moveTo({1, 2});
    pointer.scroll(3);
    pointer.pressLeft();
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(scrolls.empty());
    // The one click is the press made before stop().
    EXPECT_EQ(clicks.size(), 1u);

    // A fresh start installs one set of handlers again.
    tracker.start();
    EXPECT_EQ(pointer.startCount, 2);
    pointer.moveTo({3, 4});
    // Handlers installed twice would record this move twice.
    EXPECT_EQ(moves.size(), 1u);
}

TEST(MouseTrackerTypes, AcceptableContentIsAnyOverlapWithTheAcceptedSet) {
    EXPECT_FALSE(MouseTracker::pasteboardHasAcceptableContent({}));
    EXPECT_FALSE(MouseTracker::pasteboardHasAcceptableContent({"text/html", "TARGETS"}));
    // TARGETS was refused above, so the second type is what makes each pair acceptable.
    for (const char* t : {"text/uri-list", "text/x-moz-url", "text/plain", "UTF8_STRING", "image/tiff", "image/png",
                          "application/pdf", "text/rtf"})
        EXPECT_TRUE(MouseTracker::pasteboardHasAcceptableContent({"TARGETS", t})) << t;
}

} // namespace
