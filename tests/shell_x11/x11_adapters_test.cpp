/*
 * Checks the X11 pointer monitor and the drag probe against a running X server. A separate test
 * client sends the pointer input or acts as the drag source, and what the adapters report is
 * compared with it. Reports arrive asynchronously, so a test acts, polls with a time limit until
 * the expected state appears, and then asserts exact values. Where nothing further should come, it
 * waits a fixed moment instead.
 */
#include "platform/qt/qt_main_queue.h"
#include "platform/x11/x11_drag_probe.h"
#include "platform/x11/x11_pointer_events.h"
#include "support/child_services.h"
#include "support/x11_input.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace tw;

namespace {

struct Seen {
    int moves = 0, downs = 0, ups = 0;
    std::vector<EventTime> downTimes;
    std::vector<double> scrolls;
};

// A window that notes the time stamps of the presses it is told of.
struct PressedWindow : QWidget {
    PressedWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint) {}
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->timestamp()); }
    std::vector<quint64> presses;
};

class X11PointerEventsTest : public ::testing::Test {
protected:
    X11PointerEventsTest() {
        // Fatal assertions cannot be used in a constructor, so the result of start is kept for a
        // test to check.
        started = pointer.start({[this] { ++seen.moves; }, [this](double d) { seen.scrolls.push_back(d); },
                                 [this](EventTime time) {
                                     ++seen.downs;
                                     seen.downTimes.push_back(time);
                                 },
                                 [this] { ++seen.ups; }});
    }
    test::X11TestClient input;
    // Has to stay declared before pointer, which is constructed from it.
    QtMainQueue queue;
    X11PointerEvents pointer{queue};
    Seen seen;
    bool started = false;
};

TEST_F(X11PointerEventsTest, ReportsMovesClicksAndWheelScrolls) {
    ASSERT_TRUE(started);
    PressedWindow under;
    under.setGeometry(250, 150, 100, 100);
    under.show();
    ASSERT_TRUE(test::waitFor([&] { return under.isVisible() && under.windowHandle()->isExposed(); }, 5));
    input.moveTo({300, 200});
    ASSERT_TRUE(test::waitFor([&] { return seen.moves > 0; }, 5));
    EXPECT_EQ(pointer.location(), QPointF(300, 200));

    input.press(1);
    // The monitor and the window hear of the press separately, so both must have it before their
    // time stamps are compared.
    ASSERT_TRUE(test::waitFor([&] { return seen.downs == 1 && under.presses.size() == 1; }, 5));
    EXPECT_TRUE(pointer.isLeftButtonPressed());
    // The window under the pointer hears of the same press at the same time.
    EXPECT_EQ(under.presses[0], seen.downTimes[0]);
    input.release(1);
    ASSERT_TRUE(test::waitFor([&] { return seen.ups == 1; }, 5));
    EXPECT_FALSE(pointer.isLeftButtonPressed());

    // One wheel notch down, then one up: one report each, not two.
    input.click(5);
    input.click(4);
    test::waitFor([&] { return seen.scrolls.size() >= 2; }, 3);
    // A condition that never holds uses up the whole 0.2 s, which gives a surplus report time to
    // turn up before the count must be exactly 2.
    test::waitFor([] { return false; }, 0.2);
    ASSERT_EQ(seen.scrolls.size(), 2u);
    // Button 5 was clicked first, so the downward step is the negative one.
    EXPECT_DOUBLE_EQ(seen.scrolls[0], -X11PointerEvents::pointsPerScrollStep);
    EXPECT_DOUBLE_EQ(seen.scrolls[1], X11PointerEvents::pointsPerScrollStep);
}

TEST_F(X11PointerEventsTest, NothingArrivesAfterStop) {
    // Stopping twice in a row must be allowed.
    pointer.stop();
    pointer.stop();
    input.moveTo({10, 10});
    input.click(1);
    test::waitFor([] { return false; }, 0.2);
    EXPECT_EQ(seen.moves + seen.downs + seen.ups, 0);
}

TEST(X11DragProbeTest, EachNewDragCountsOnceAndOffersItsTypes) {
    test::X11TestClient x;
    QtMainQueue queue;
    X11DragProbe probe{queue};
    ASSERT_TRUE(probe.isAvailable());
    EXPECT_EQ(probe.changeCount(), 0);
    test::FakeDragSource source(x);

    const QStringList many{"text/uri-list", "text/plain", "UTF8_STRING", "x-special/gnome-icon-list"};
    source.begin(many, true);
    ASSERT_TRUE(test::waitFor([&] { return probe.changeCount() == 1; }, 5));
    EXPECT_EQ(probe.types(), many);

    // Three types or fewer: only TARGETS tells them.
    source.begin({"image/png", "TARGETS"}, false);
    // The source has to serve requests while the probe waits for its answer, so serve runs on each
    // poll. The count alone would not show that the types had arrived.
    ASSERT_TRUE(test::waitFor([&] {
        source.serve();
        return probe.changeCount() == 2 && !probe.types().isEmpty();
    }, 5));
    EXPECT_EQ(probe.types(), (QStringList{"image/png", "TARGETS"}));
}

} // namespace
