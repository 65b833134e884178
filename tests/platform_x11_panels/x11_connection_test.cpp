// The watchers' shared connection: the one main holds while Qt connects is
// taken over with the answers it was asked for, and what it selects on the
// root is added to, never replaced.
#include "platform/qt/qt_main_queue.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"
#include "support/child_services.h"
#include "support/x11_input.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace tw::test {
namespace {

TEST(SharedX11Connection, TakesOverTheHeldConnectionWithTheAtomsAskedOfIt) {
    QtMainQueue queue;
    X11Connection::DisplayHold held = X11Connection::holdDisplay();
    ASSERT_TRUE(held);
    xcb_connection_t* kept = held.get();
    X11Connection::keepForShared(std::move(held), {"TW_TEST_ASKED_AHEAD", "WM_NAME"});

    const std::shared_ptr<X11Connection> shared = X11Connection::shared(queue);
    EXPECT_EQ(shared->get(), kept);
    X11Connection other(queue);
    const std::vector<unsigned> expected =
        internAtoms(other.get(), {"WM_NAME", "TW_TEST_NOT_ASKED", "TW_TEST_ASKED_AHEAD"});
    EXPECT_EQ(shared->atoms({"WM_NAME", "TW_TEST_NOT_ASKED", "TW_TEST_ASKED_AHEAD"}), expected);
    EXPECT_EQ(shared->atom("TW_TEST_ASKED_AHEAD"), expected[2]);
    EXPECT_NE(expected[2], 0u);

    // Taken once: the next shared connection is a connection of its own.
    QtMainQueue otherQueue;
    EXPECT_NE(X11Connection::shared(otherQueue)->get(), kept);
}

TEST(SharedX11Connection, AddsToWhatItSelectsOnTheRoot) {
    QtMainQueue queue;
    X11Connection connection(queue);
    ASSERT_TRUE(connection.isOpen());
    connection.listenTo(connection.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    connection.listenTo(connection.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    connection.listenTo(connection.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_connection_t* c = connection.get();
    const auto attributes = xcbReply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, connection.root()));
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->your_event_mask, uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY));
}

// A reply waited for on the connection reads the events that came before it
// into xcb's queue, and the socket then has nothing to wake the loop with: a
// pointer's enter, with the pointer resting, would wait for the next event.
TEST(SharedX11Connection, HandlesAnEventReadWhileAReplyWasAwaited) {
    QtMainQueue queue;
    X11Connection connection(queue);
    ASSERT_TRUE(connection.isOpen());
    connection.listenTo(connection.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    const unsigned marker = connection.atom("TW_TEST_QUEUED_EVENT");
    bool heard = false;
    QEventLoop loop;
    connection.addEventHandler([&](const void* event) {
        const auto* e = static_cast<const xcb_property_notify_event_t*>(event);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY || e->atom != marker) return;
        heard = true;
        loop.quit();
    });
    connection.flush();
    // Drained now, so that nothing of the above is still to come.
    ASSERT_FALSE(waitFor([&] { return heard; }, 0.2));

    X11TestClient other;
    const uint32_t value = 1;
    xcb_change_property(other.connection(), XCB_PROP_MODE_REPLACE, other.root(), marker, XCB_ATOM_CARDINAL, 32, 1,
                        &value);
    other.sync();
    xcb_connection_t* c = connection.get();
    ASSERT_TRUE(xcbReply(c, xcb_get_input_focus_reply, xcb_get_input_focus(c)));
    // A loop that sleeps, as the app's does; the timer only ends a failure.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(heard);
    xcb_delete_property(other.connection(), other.root(), marker);
    other.sync();
}

} // namespace
} // namespace tw::test
