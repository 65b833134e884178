#include "core/settings.h"
#include "platform/qt/qt_main_queue.h"
#include "shell/notch_drag_handling.h"
#include "shell/x11_notch_panel.h"
#include "support/child_services.h"
#include "support/memory_defaults_store.h"
#include "support/x11_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <climits>
#include <cstdlib>
#include <optional>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace tw;

namespace {

struct NoDrops : NotchDragHandling {
    void dragDidEnter() override {}
    bool dragDidDrop(const ClipboardSnapshot&) override { return false; }
    void dragDidEnd() override {}
};

// Counts presses that reach a widget.
struct PressCounter : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
    int presses = 0;
};

class X11NotchPanelTest : public ::testing::Test {
protected:
    X11NotchPanelTest() {
        below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        below.setGeometry(0, 0, 1920, 600);
        below.setStyleSheet("background: white");
        below.installEventFilter(&belowPresses);
        below.show();
        test::waitFor([&] { return below.isVisible(); }, 5);
        panel.installEventFilter(&panelPresses);
        panel.setFrame(QRectF(960 - 365, 0, 730, 236));
    }
    unsigned window() { return static_cast<unsigned>(panel.winId()); }
    void clickAt(QPoint p) {
        x.moveTo(p);
        x.click(1);
    }

    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    NoDrops drops;
    QtMainQueue queue;
    QWidget below;
    PressCounter belowPresses, panelPresses;
    X11NotchPanel panel{settings, queue, drops};
    test::X11TestClient x;
};

TEST_F(X11NotchPanelTest, IsAnUnmanagedPanelAtTheTopCentre) {
    panel.setActiveRect({272.5, 0, 185, 32});
    panel.orderFront();
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(window()) == QRect(595, 0, 730, 236); }, 5))
        << x.geometry(window()).x() << "," << x.geometry(window()).y();
    EXPECT_TRUE(x.overrideRedirect(window()));
    EXPECT_FALSE(panel.isActiveWindow());
}

TEST_F(X11NotchPanelTest, InputShapeFollowsTheActiveRectAndClicksOutsidePassThrough) {
    panel.setBody({{272.5, 0, 185, 32}, 5, 14});
    panel.setActiveRect({272.5, 0, 185, 32});
    panel.orderFront();
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(window()).x() == 595; }, 5));
    EXPECT_TRUE(test::waitFor([&] { return x.shape(window(), true) == std::vector<QRect>{{272, 0, 186, 32}}; }, 5));

    struct Case {
        QRectF active;
        QRect expected;
    };
    // Shapes go out on Qt's connection, with no round trip: wait for them.
    for (const Case& c : {Case{{20, 0, 690, 216}, {20, 0, 690, 216}}, Case{{0, 0, 730, 130}, {0, 0, 730, 130}},
                          Case{{-30, 0, 800, 40}, {0, 0, 730, 40}}}) {
        panel.setActiveRect(c.active);
        EXPECT_TRUE(test::waitFor([&] { return x.shape(window(), true) == std::vector<QRect>{c.expected}; }, 5));
    }
    panel.setActiveRect({});
    EXPECT_TRUE(test::waitFor([&] { return x.shape(window(), true).empty(); }, 5));

    // Collapsed again: inside the notch the panel takes the click, beside
    // it (still inside the panel) the window below does.
    panel.setActiveRect({272.5, 0, 185, 32});
    ASSERT_TRUE(test::waitFor([&] { return x.shape(window(), true) == std::vector<QRect>{{272, 0, 186, 32}}; }, 5));
    clickAt({595 + 365, 10});
    ASSERT_TRUE(test::waitFor([&] { return panelPresses.presses == 1; }, 5));
    clickAt({595 + 100, 100});
    ASSERT_TRUE(test::waitFor([&] { return belowPresses.presses == 1; }, 5));
    EXPECT_EQ(panelPresses.presses, 1);
}

// What the self test's hit tests read: the shapes the server holds, not the
// rectangle the panel was given. Without a compositor a point inside the
// input shape but outside the body's bounding shape reaches nobody here.
TEST_F(X11NotchPanelTest, TheServersShapesSayWhichPointsReachThePanel) {
    ASSERT_FALSE(X11NotchPanel::compositorRunning());
    const QPointF centre(365, 16), below(365, 90), side(20, 40);
    EXPECT_FALSE(panel.serverShapesAt(centre).takesInput()) << "not shown: nothing reaches it";
    panel.setBody({{272.5, 0, 185, 32}, 5, 14});
    panel.setActiveRect({272.5, 0, 185, 32});
    panel.orderFront();
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(window()).x() == 595; }, 5));
    EXPECT_TRUE(panel.serverShapesAt(centre).takesInput());
    EXPECT_FALSE(panel.serverShapesAt(below).input);

    // The active rectangle spans the window; the body, and so what the
    // server lets reach the window, does not.
    panel.setActiveRect({0, 0, 730, 130});
    EXPECT_TRUE(panel.activeRect().contains(side));
    const auto cut = panel.serverShapesAt(side);
    EXPECT_TRUE(cut.input);
    EXPECT_FALSE(cut.bounding);
    EXPECT_FALSE(cut.takesInput());
    panel.setBody({{0, 0, 730, 130}, 5, 14});
    EXPECT_TRUE(panel.serverShapesAt(side).takesInput());
    EXPECT_TRUE(panel.serverShapesAt(below).takesInput());
    panel.setActiveRect({});
    EXPECT_FALSE(panel.serverShapesAt(centre).input);
    EXPECT_TRUE(panel.serverShapesAt(centre).bounding);
}

TEST_F(X11NotchPanelTest, WithoutACompositorTheWindowIsCutToTheBody) {
    ASSERT_FALSE(X11NotchPanel::compositorRunning());
    panel.setBody({{20, 0, 690, 216}, 11, 24});
    panel.orderFront();
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(window()).x() == 595; }, 5));
    // The shape goes out without a round trip: wait until the server has it.
    const auto bounds = [&] {
        QRect all;
        for (const QRect& r : x.shape(window(), false)) all |= r;
        return all;
    };
    EXPECT_TRUE(test::waitFor([&] { return bounds() == QRect(20, 0, 690, 216); }, 5));

    // A compositing manager arrives (the test client stands in for one):
    // the whole panel is drawable again, and cut again once it leaves.
    const xcb_window_t compositor = xcb_generate_id(x.connection());
    xcb_create_window(x.connection(), XCB_COPY_FROM_PARENT, compositor, x.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(x.connection(), compositor, x.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    x.sync();
    ASSERT_TRUE(X11NotchPanel::compositorRunning());
    // The body with a point of soft edge around it: never the whole panel,
    // so a compositor's shadow could only follow the notch.
    EXPECT_TRUE(test::waitFor([&] { return bounds() == QRect(19, 0, 692, 217); }, 5)) << bounds().width();
    // The open body's own shadow keeps its room.
    panel.setBody({{20, 0, 690, 216}, 11, 24, 20});
    EXPECT_TRUE(test::waitFor([&] { return bounds() == QRect(0, 0, 730, 236); }, 5)) << bounds().width();
    panel.setBody({{272.5, 0, 185, 32}, 5, 14});
    // The body's top corners curve in from the top edge by a few points.
    const auto near = [&](QRectF r) {
        const QRect b = bounds();
        return std::abs(b.left() - r.left()) <= 3 && std::abs(b.right() + 1 - r.right()) <= 3 && b.top() == 0 &&
               std::abs(b.bottom() + 1 - r.bottom()) <= 1;
    };
    EXPECT_TRUE(test::waitFor([&] { return near({271.5, 0, 187, 33}); }, 5))
        << bounds().x() << "," << bounds().width() << "x" << bounds().height();
    xcb_destroy_window(x.connection(), compositor);
    x.sync();
    EXPECT_TRUE(test::waitFor([&] { return near({272.5, 0, 185, 32}) && bounds().height() == 32 && bounds().width() < 182; }, 5))
        << bounds().x() << "," << bounds().width() << "x" << bounds().height();
}

// With nobody managing windows a window mapped later lands on top: the
// panel goes above it again, unless it shows nothing (hidden for fullscreen).
TEST_F(X11NotchPanelTest, RisesAboveAWindowMappedLaterUnlessHidden) {
    panel.setBody({{272.5, 0, 185, 32}, 5, 14});
    panel.setActiveRect({272.5, 0, 185, 32});
    panel.orderFront();
    ASSERT_TRUE(test::waitFor([&] { return x.viewable(window()); }, 5));
    const auto topmost = [&] { return x.stacking().back(); };
    ASSERT_EQ(topmost(), window());
    const auto open = [&] {
        const xcb_window_t other = xcb_generate_id(x.connection());
        xcb_create_window(x.connection(), XCB_COPY_FROM_PARENT, other, x.root(), 0, 0, 800, 400, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(x.connection(), other);
        x.sync();
        return other;
    };
    open();
    EXPECT_TRUE(test::waitFor([&] { return topmost() == window(); }, 5));

    panel.setActiveRect({});
    panel.setBody({});
    // What the panel sent on Qt's connection has landed.
    QCoreApplication::processEvents();
    x.sync();
    const xcb_window_t later = open();
    ASSERT_EQ(topmost(), later);
    EXPECT_FALSE(test::waitFor([&] { return topmost() == window(); }, 1)) << "raised while hidden";
}

TEST_F(X11NotchPanelTest, TellsCompositorsItIsADockWithoutShadow) {
    panel.setBody({{272.5, 0, 185, 32}, 5, 14});
    panel.orderFront();
    ASSERT_TRUE(test::waitFor([&] { return x.viewable(window()); }, 5));
    const auto cardinal = [&](const char* name, unsigned type) -> std::optional<uint32_t> {
        auto* reply = xcb_get_property_reply(
            x.connection(), xcb_get_property(x.connection(), 0, window(), x.atom(name), type, 0, 1), nullptr);
        std::optional<uint32_t> value;
        if (reply && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    };
    EXPECT_EQ(cardinal("_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM), x.atom("_NET_WM_WINDOW_TYPE_DOCK"));
    EXPECT_EQ(cardinal("_COMPTON_SHADOW", XCB_ATOM_CARDINAL), 0u);
}

} // namespace

#include "platform/manual_main_queue.h"
#include "views/notch_content_widget.h"

namespace {

// Without a compositor the panel's shape is all that shows, so it follows
// the body as drawn on every frame: 0.1 s into opening it is where the
// open spring is, not the full open box.
TEST(X11NotchPanelAnimation, WithoutACompositorTheShapeFollowsTheDrawnBody) {
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    NoDrops drops;
    ManualMainQueue queue;
    test::X11TestClient x;
    bool open = false;
    auto* content = new NotchContentWidget(settings, queue, [&] {
        ContentView::Inputs in;
        in.notchState = open ? NotchState::open : NotchState::closed;
        in.contentSize = open ? QSizeF(690, 216) : QSizeF(200, 32);
        in.topCornerRadius = open ? 11 : 5;
        in.bottomCornerRadius = open ? 24 : 14;
        return in;
    });
    X11NotchPanel panel{settings, queue, drops, content};
    ASSERT_FALSE(panel.followsCompositor());
    panel.setFrame(QRectF(960 - 365, 0, 730, 236));
    panel.setBody({{20, 0, 690, 216}, 11, 24}); // the target, as the controller sets it
    panel.orderFront();
    const auto window = static_cast<unsigned>(panel.winId());
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(window).x() == 595; }, 5));
    auto width = [&] {
        x.sync();
        QRect bounds;
        for (const QRect& r : x.shape(window, false)) bounds |= r;
        return bounds.width();
    };
    // The requests go out on Qt's connection: wait until the server has them.
    auto near = [&](double expected) { return test::waitFor([&] { return std::abs(width() - expected) <= 5; }, 5); };
    content->host().rebuild();
    EXPECT_TRUE(near(200)) << width();

    open = true;
    content->host().rebuild();
    queue.advance(0.1);
    const double drawn = content->drawnBody().rect.width();
    EXPECT_GT(drawn, 300);
    EXPECT_LT(drawn, 600);
    EXPECT_TRUE(near(drawn)) << width() << " drawn " << drawn;
    queue.advance(2);
    EXPECT_TRUE(near(690)) << width();
}

} // namespace

// Shapes go to X as 16-bit rectangles: whatever sizes a region was made
// from, each part sent is the part inside the window, never a wrapped one.
TEST(X11NotchPanelShapes, RectanglesStayInsideTheWindow) {
    const QRect window(0, 0, 1460, 472);
    struct Case {
        QRect region;
        std::vector<QRect> sent;
    };
    const Case cases[] = {
        {QRect(10, 0, 200, 64), {QRect(10, 0, 200, 64)}},
        {QRect(QPoint(INT_MIN, 0), QPoint(INT_MAX, 63)), {QRect(0, 0, 1460, 64)}},
        {QRect(QPoint(-70000, -70000), QPoint(70000, 70000)), {window}},
        {QRect(1400, 400, 500, 500), {QRect(1400, 400, 60, 72)}},
        {QRect(2000, 0, 10, 10), {}},
        {QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN + 5, INT_MIN + 5)), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(X11NotchPanel::shapeRects(QRegion(c.region), window), c.sent)
            << c.region.left() << "," << c.region.top() << " to " << c.region.right() << "," << c.region.bottom();
    }
    EXPECT_TRUE(X11NotchPanel::shapeRects(QRegion(), window).empty());
}
