// Under a Wayland compositor the notch panel never restacks itself: the
// compositor draws unmanaged X windows above the managed ones by itself, and
// Mutter takes each restack of one for a raise or lower of a window it does
// not manage (a failed assertion in its log each time).
#include "notch/notch_view_model.h"
#include "shell_x11/live_notches.h"
#include "support/child_services.h"
#include "xwayland_desktop.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

using namespace tw;

namespace {

TEST(XWaylandStackingTest, ThePanelSendsNoRestackForWindowsMappedOverItNorForItsOpeningsAndClosings) {
    REQUIRE_XWAYLAND_DESKTOP();
    test::LiveNotches notches({}, [](const ClipboardSnapshot&) { return false; }, test::xwaylandDesktop->ipcSocket());
    notches.settings.set(key::idleWidgetsEnabled, false);
    notches.manager.start();
    ASSERT_TRUE(test::waitFor([&] { return !notches.manager.viewModels().empty(); }, 5));
    NotchViewModel& vm = *notches.manager.viewModels().at(0);
    const auto panel = xcb_window_t(dynamic_cast<X11NotchPanel&>(notches.manager.controllers().at(0)->panel()).winId());

    // Another application on a connection of its own, which also hears of
    // every restack of the root's children.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const auto sync = [&] { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
    const auto viewable = [&](xcb_window_t w) {
        auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    };
    sync();
    ASSERT_TRUE(test::waitFor([&] { return viewable(panel); }, 5));

    // Made after the panel, so above it in the X server's stacking.
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t white = 0xffffff;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1200, 500, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, &white);
    xcb_map_window(c, window);
    xcb_flush(c);
    ASSERT_TRUE(test::waitFor([&] { return viewable(window); }, 10));
    for (int i = 0; i < 3; ++i) {
        vm.open();
        ASSERT_TRUE(test::waitFor([&] { return vm.notchState() == NotchState::open; }, 5));
        vm.close();
        ASSERT_TRUE(test::waitFor([&] { return vm.notchState() == NotchState::closed; }, 5));
    }
    // The server has handled all the panel sent (a round trip on Qt's
    // connection, where it restacks), so its notices are on their way here.
    xcb_connection_t* qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    sync();
    int restacks = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY &&
            reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == panel)
            ++restacks;
        std::free(event);
    }
    xcb_disconnect(c);
    EXPECT_EQ(restacks, 0);
}

} // namespace
