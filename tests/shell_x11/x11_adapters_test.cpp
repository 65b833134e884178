#include "platform/x11_drag_probe.h"
#include "platform/x11_pointer_events.h"
#include "support/child_services.h"
#include "x11_input.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace tw;

namespace {

struct Seen {
    int moves = 0, downs = 0, ups = 0;
    std::vector<double> scrolls;
};

class X11PointerEventsTest : public ::testing::Test {
protected:
    X11PointerEventsTest() {
        started = pointer.start({[this] { ++seen.moves; }, [this](double d) { seen.scrolls.push_back(d); },
                                 [this] { ++seen.downs; }, [this] { ++seen.ups; }});
    }
    test::X11TestClient input;
    X11PointerEvents pointer;
    Seen seen;
    bool started = false;
};

TEST_F(X11PointerEventsTest, ReportsMovesClicksAndWheelScrolls) {
    ASSERT_TRUE(started);
    input.moveTo({300, 200});
    ASSERT_TRUE(test::waitFor([&] { return seen.moves > 0; }, 5));
    EXPECT_EQ(pointer.location(), QPointF(300, 200));

    input.press(1);
    ASSERT_TRUE(test::waitFor([&] { return seen.downs == 1; }, 5));
    EXPECT_TRUE(pointer.isLeftButtonPressed());
    input.release(1);
    ASSERT_TRUE(test::waitFor([&] { return seen.ups == 1; }, 5));
    EXPECT_FALSE(pointer.isLeftButtonPressed());

    // One wheel notch down, then one up: one report each, not two.
    input.click(5);
    input.click(4);
    test::waitFor([&] { return seen.scrolls.size() >= 2; }, 3);
    test::waitFor([] { return false; }, 0.2);
    ASSERT_EQ(seen.scrolls.size(), 2u);
    EXPECT_DOUBLE_EQ(seen.scrolls[0], -X11PointerEvents::pointsPerScrollStep);
    EXPECT_DOUBLE_EQ(seen.scrolls[1], X11PointerEvents::pointsPerScrollStep);
}

TEST_F(X11PointerEventsTest, NothingArrivesAfterStop) {
    pointer.stop();
    pointer.stop();
    input.moveTo({10, 10});
    input.click(1);
    test::waitFor([] { return false; }, 0.2);
    EXPECT_EQ(seen.moves + seen.downs + seen.ups, 0);
}

// A drag source as a second client: owns XdndSelection and, when asked,
// answers TARGETS.
class FakeDragSource {
public:
    explicit FakeDragSource(test::X11TestClient& x) : x_(x) {
        window_ = xcb_generate_id(x.connection());
        xcb_create_window(x.connection(), XCB_COPY_FROM_PARENT, window_, x.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    void begin(const QStringList& types, bool typeList) {
        targets_.clear();
        for (const auto& t : types) targets_.push_back(x_.atom(t.toLatin1().constData()));
        if (typeList)
            xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, window_, x_.atom("XdndTypeList"),
                                XCB_ATOM_ATOM, 32, targets_.size(), targets_.data());
        else
            xcb_delete_property(x_.connection(), window_, x_.atom("XdndTypeList"));
        xcb_set_selection_owner(x_.connection(), window_, x_.atom("XdndSelection"), XCB_CURRENT_TIME);
        x_.sync();
    }
    // Answers pending TARGETS requests; call while waiting.
    void serve() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(x_.connection())) {
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
                xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM,
                                    32, targets_.size(), targets_.data());
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.requestor = r->requestor;
                n.selection = r->selection;
                n.target = r->target;
                n.property = r->property;
                n.time = r->time;
                xcb_send_event(x_.connection(), 0, r->requestor, 0, reinterpret_cast<const char*>(&n));
                xcb_flush(x_.connection());
            }
            std::free(e);
        }
    }

private:
    test::X11TestClient& x_;
    unsigned window_ = 0;
    std::vector<xcb_atom_t> targets_;
};

TEST(X11DragProbeTest, EachNewDragCountsOnceAndOffersItsTypes) {
    test::X11TestClient x;
    X11DragProbe probe;
    ASSERT_TRUE(probe.isAvailable());
    EXPECT_EQ(probe.changeCount(), 0);
    FakeDragSource source(x);

    const QStringList many{"text/uri-list", "text/plain", "UTF8_STRING", "x-special/gnome-icon-list"};
    source.begin(many, true);
    ASSERT_TRUE(test::waitFor([&] { return probe.changeCount() == 1; }, 5));
    EXPECT_EQ(probe.types(), many);

    // Three types or fewer: only TARGETS tells them.
    source.begin({"image/png", "TARGETS"}, false);
    ASSERT_TRUE(test::waitFor([&] {
        source.serve();
        return probe.changeCount() == 2 && !probe.types().isEmpty();
    }, 5));
    EXPECT_EQ(probe.types(), (QStringList{"image/png", "TARGETS"}));
}

} // namespace
