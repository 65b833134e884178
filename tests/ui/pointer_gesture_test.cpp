#include "ui/pointer_gesture.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// The desktop's double-click time and drag distance for one test, as Qt
// reads them from its settings.
struct DesktopGestures {
    DesktopGestures(int doubleClickMs, int dragDistance)
        : interval(hints()->mouseDoubleClickInterval()), distance(hints()->startDragDistance()) {
        hints()->setMouseDoubleClickInterval(doubleClickMs);
        hints()->setStartDragDistance(dragDistance);
    }
    ~DesktopGestures() {
        hints()->setMouseDoubleClickInterval(interval);
        hints()->setStartDragDistance(distance);
    }
    static QStyleHints* hints() { return QGuiApplication::styleHints(); }
    int interval, distance;
};

// Two press-and-release pairs: what the second release makes.
TEST(PointerGesture, ASecondTapSoonAndNearOnTheSameNodeIsADoubleTap) {
    const DesktopGestures desktop(400, 6);
    struct Case {
        const char* name;
        QString secondOn;
        tw::Seconds after;
        QPointF secondAt;
        bool draggable;
        PointerGesture::Tap second;
    };
    const QPointF at(10, 10);
    for (const Case& c : std::vector<Case>{
             {"soon and near", "a", 0.25, at + QPointF(3, 3), false, {true, true}},
             {"too late", "a", 0.5, at, false, {true, false}},
             {"too far", "a", 0.25, at + QPointF(7, 0), false, {true, false}},
             {"another node", "b", 0.25, at, false, {true, false}},
             // A node that follows drags taps only where it was pressed.
             {"dragged", "a", 0.25, at + QPointF(5, 0), true, {false, false}},
         }) {
        PointerGesture pointer;
        pointer.pressed(at, "a");
        EXPECT_EQ(pointer.released(at), "a") << c.name;
        const PointerGesture::Tap first = pointer.tapOn("a", at, 0, c.draggable);
        EXPECT_TRUE(first.tap && !first.second) << c.name;
        // The second press is where the pointer comes down again.
        pointer.pressed(c.draggable ? at : c.secondAt, c.secondOn);
        const PointerGesture::Tap second = pointer.tapOn(c.secondOn, c.secondAt, c.after, c.draggable);
        EXPECT_EQ(second.tap, c.second.tap) << c.name;
        EXPECT_EQ(second.second, c.second.second) << c.name;
    }
    // A slower double click set on the desktop takes a later second tap.
    {
        const DesktopGestures slow(800, 6);
        PointerGesture pointer;
        pointer.tapOn("a", at, 0, false);
        EXPECT_TRUE(pointer.tapOn("a", at, 0.7, false).second);
    }
    // A third tap starts over: no second double tap.
    PointerGesture pointer;
    for (tw::Seconds t : {0.0, 0.1}) pointer.tapOn("a", {}, t, false);
    EXPECT_FALSE(pointer.tapOn("a", {}, 0.2, false).second);
    EXPECT_TRUE(pointer.tapOn("a", {}, 0.3, false).second);
}

TEST(PointerGesture, APressDragsOutOnceAndLetsGoOfItsNode) {
    const DesktopGestures desktop(400, 6);
    PointerGesture pointer;
    pointer.pressed({0, 0}, "file");
    EXPECT_FALSE(pointer.beginsDragOut({6, 0}));
    EXPECT_EQ(pointer.captured(), "file");
    EXPECT_TRUE(pointer.beginsDragOut({7, 0}));
    EXPECT_TRUE(pointer.captured().isEmpty());
    EXPECT_FALSE(pointer.beginsDragOut({20, 0}));
    EXPECT_TRUE(pointer.released({20, 0}).isEmpty());

    // A desktop that asks for a longer way before a drag.
    const DesktopGestures far(400, 16);
    pointer.pressed({0, 0}, "file");
    EXPECT_FALSE(pointer.beginsDragOut({12, 0}));
    EXPECT_TRUE(pointer.beginsDragOut({17, 0}));
}

} // namespace
