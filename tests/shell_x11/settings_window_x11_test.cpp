// The settings window as openbox manages it: minimised by the user or behind
// another window, it comes back at the front on the next request.
#include "core/settings.h"
#include "platform/notification_center.h"
#include "platform/x11/x11_window_activation.h"
#include "settings/settings_window.h"
#include "support/child_services.h"
#include "support/memory_defaults_store.h"

#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace tw::test {
namespace {

// A second client on the display, standing for the desktop's taskbar and
// for another application.
class Taskbar {
public:
    // A connection of its own keeps these requests apart from the toolkit's, so what is read back
    // is the server's state and not the toolkit's idea of it.
    Taskbar() : c_(xcb_connect(qgetenv("DISPLAY").constData(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~Taskbar() { xcb_disconnect(c_); }

    // ICCCM WM_STATE: 1 normal, 3 iconic; none while unmanaged.
    std::optional<uint32_t> state(xcb_window_t window) {
        // The property's type is the WM_STATE atom itself, so one atom serves as both name and
        // type.
        const xcb_atom_t atom = intern("WM_STATE");
        return cardinal(window, atom, atom);
    }
    std::optional<uint32_t> activeWindow() { return cardinal(root_, intern("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW); }
    std::optional<uint32_t> currentDesktop() {
        return cardinal(root_, intern("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    }
    std::optional<uint32_t> desktopOf(xcb_window_t window) {
        return cardinal(window, intern("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    }

    // What a pager sends to switch desktops.
    void switchTo(uint32_t desktop) {
        // Zero-initialised, so the data words left unset go out as zeros.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = root_;
        event.type = intern("_NET_CURRENT_DESKTOP");
        event.data.data32[0] = desktop;
        // Sent to the root with the substructure masks, because the window manager is the client
        // that selects those events there.
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c_);
    }

    // What a taskbar sends to minimise a window.
    void iconify(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        // The event names the window to minimise, though it is delivered to the root like the
        // desktop switch.
        event.window = window;
        event.type = intern("WM_CHANGE_STATE");
        event.data.data32[0] = 3;
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c_);
    }

    // Another application's window, mapped over ours.
    xcb_window_t openWindow() {
        const xcb_window_t window = xcb_generate_id(c_);
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 800, 600, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        xcb_map_window(c_, window);
        // Flushing sends the requests but does not wait for the manager to map or focus the
        // window, so callers poll for that. The window lasts until this connection closes.
        xcb_flush(c_);
        return window;
    }

private:
    xcb_atom_t intern(const char* name) {
        // The 0 lets the server create an atom it does not have yet, so a name no one has used
        // still gives a valid atom, just one that no window carries.
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    // Reads one 32-bit value in a blocking round trip. A missing property, one of another type and
    // a window that is gone all come back as nullopt.
    std::optional<uint32_t> cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        auto* reply = xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, type, 0, 1), nullptr);
        std::optional<uint32_t> value;
        // The length is in bytes, so 4 means one whole 32-bit value is present; an absent property
        // gives 0.
        if (reply && xcb_get_property_value_length(reply) >= 4)
            value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
};

constexpr uint32_t normalState = 1;
constexpr uint32_t iconicState = 3;

// One window manager process serves the whole suite, while each test gets its own settings,
// controller and taskbar connection.
class SettingsWindowOnX : public ::testing::Test {
protected:
    static void SetUpTestSuite() { manager = new WindowManagerProcess(qEnvironmentVariable("DISPLAY")); }
    static void TearDownTestSuite() {
        delete manager;
        manager = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(manager->isRunning());
        controller.show();
        // The id is read once and compared from then on, so a window recreated by a later show
        // would not count as the same one coming back.
        window = xcb_window_t(controller.window()->winId());
        // Settled: managed, focused, and the toolkit has seen the focus.
        ASSERT_TRUE(waitFor([&] { return atTheFront() && controller.window()->isActiveWindow(); }, 15))
            << "state " << taskbar.state(window).value_or(0) << ", active " << taskbar.activeWindow().value_or(0);
    }

    // An empty optional equals no value, so an unmanaged window or an unset active window reads as
    // not at the front.
    bool atTheFront() { return taskbar.state(window) == normalState && taskbar.activeWindow() == window; }

    static WindowManagerProcess* manager;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    // Members are built in this order and destroyed in reverse: the settings need the store and
    // the notifications, and the controller needs the settings, navigation and activation above
    // it.
    Settings settings{store, notifications};
    SettingsNavigation navigation;
    X11WindowActivation activation;
    SettingsWindowController controller{settings, navigation, {}, &activation};
    Taskbar taskbar;
    xcb_window_t window = 0;
};

WindowManagerProcess* SettingsWindowOnX::manager = nullptr;

TEST_F(SettingsWindowOnX, AMinimisedWindowComesBackAtTheFrontOnShow) {
    taskbar.iconify(window);
    // Both views must agree before the next show: the manager's WM_STATE and the toolkit's own
    // flag change at different moments, and a show in between would not exercise a window known to
    // be minimised.
    ASSERT_TRUE(waitFor([&] { return taskbar.state(window) == iconicState && controller.window()->isMinimized(); }, 15))
        << "state " << taskbar.state(window).value_or(0) << ", minimised " << controller.window()->isMinimized();

    // The gear, the tray's Settings… and a second launch all come here.
    controller.show();
    EXPECT_TRUE(waitFor([&] { return atTheFront(); }, 15))
        << "state " << taskbar.state(window).value_or(0) << ", active " << taskbar.activeWindow().value_or(0);
    // The toolkit learns of the restored state through events of its own, so this is polled
    // separately from the server's properties.
    EXPECT_TRUE(waitFor([&] { return !controller.window()->isMinimized() && controller.window()->isVisible(); }, 15));
}

TEST_F(SettingsWindowOnX, AWindowBehindAnotherComesToTheFrontOnShow) {
    const xcb_window_t other = taskbar.openWindow();
    // SetUp left our window at the front, so without this wait the final check could pass before
    // the other window had ever covered it.
    ASSERT_TRUE(waitFor([&] { return taskbar.activeWindow() == other; }, 15));
    controller.show();
    EXPECT_TRUE(waitFor([&] { return atTheFront(); }, 15)) << "active " << taskbar.activeWindow().value_or(0);
}

// A second launch while the window sits on another desktop: it comes to the
// desktop the user is on, at the front, and the user stays there.
TEST_F(SettingsWindowOnX, AWindowOnAnotherDesktopComesToTheCurrentOne) {
    // Desktops count from 0, so the window starts on the first one and the switch below goes to
    // the second.
    ASSERT_TRUE(waitFor([&] { return taskbar.desktopOf(window) == 0u; }, 15));
    taskbar.switchTo(1);
    ASSERT_TRUE(waitFor([&] { return taskbar.currentDesktop() == 1u; }, 15)) << "openbox has one desktop only";
    controller.show();
    // The 99 is printed only when the window has no desktop property, which keeps that case
    // distinct from desktop 0.
    EXPECT_TRUE(waitFor([&] { return taskbar.desktopOf(window) == 1u && atTheFront(); }, 15))
        << "on desktop " << taskbar.desktopOf(window).value_or(99) << ", active "
        << taskbar.activeWindow().value_or(0);
    // The window has to move from 0 to 1; this rules out the view having followed it back to 0.
    EXPECT_EQ(taskbar.currentDesktop(), 1u);
}

} // namespace
} // namespace tw::test
