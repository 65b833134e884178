// The panel against real window managers: windows mapped, raised or made
// fullscreen after it never cover it, whichever started first, a desktop
// panel may show above it, and a click on it takes no focus.
#include "core/settings.h"
#include "platform/qt/qt_main_queue.h"
#include "shell/notch_drag_handling.h"
#include "shell/x11_notch_panel.h"
#include "support/child_services.h"
#include "support/memory_defaults_store.h"
#include "support/x11_dock.h"
#include "support/x11_input.h"
#include "views/notch_content_widget.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace tw::test {
namespace {

struct NoDrops : NotchDragHandling {
    void dragDidEnter() override {}
    bool dragDidDrop(const ClipboardSnapshot&) override { return false; }
    void dragDidEnd() override {}
};

// Another application, on a connection of its own.
class OtherApp {
public:
    OtherApp() : c_(xcb_connect(qgetenv("DISPLAY").constData(), nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~OtherApp() { xcb_disconnect(c_); }

    // `unmanaged`: override-redirect, as a menu or a tool tip.
    xcb_window_t open(QRect geometry, bool unmanaged = false) {
        const xcb_window_t window = xcb_generate_id(c_);
        const uint32_t values[] = {0xb0c4de, unmanaged};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen_->root, int16_t(geometry.x()),
                          int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        // Placed where it asks (USPosition, USSize), not where the manager would.
        uint32_t hints[18] = {1 | 2, uint32_t(geometry.x()), uint32_t(geometry.y()), uint32_t(geometry.width()),
                              uint32_t(geometry.height())};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                            18, hints);
        xcb_map_window(c_, window);
        xcb_flush(c_);
        if (!unmanaged) clients_.push_back(window);
        return window;
    }
    // The managed windows opened so far.
    const std::vector<xcb_window_t>& clients() const { return clients_; }
    // What an application does to come to the front.
    void activate(xcb_window_t window) { send(window, "_NET_ACTIVE_WINDOW", {1, XCB_CURRENT_TIME}); }
    void requestFullscreen(xcb_window_t window) {
        send(window, "_NET_WM_STATE", {1, atom("_NET_WM_STATE_FULLSCREEN"), 0, 1});
    }
    xcb_window_t focus() {
        auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t window = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return window;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    void send(xcb_window_t window, const char* type, std::initializer_list<uint32_t> data) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(type);
        int i = 0;
        for (uint32_t d : data) event.data.data32[i++] = d;
        xcb_send_event(c_, 0, screen_->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c_);
    }
    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    std::vector<xcb_window_t> clients_;
};

// The panel shown, on a screen where `GetParam()` runs or will run.
class NotchStackingWith : public ::testing::TestWithParam<WindowManager> {
protected:
    void showPanel() {
        panel.setFrame(QRectF(960 - 365, 0, 730, 236));
        panel.setBody({{272.5, 0, 185, 32}, 5, 14});
        panel.setActiveRect({272.5, 0, 185, 32});
        panel.orderFront();
        content->host().rebuild();
        ASSERT_TRUE(waitFor([&] { return x.viewable(self()); }, 5));
    }
    void startManager() {
        manager = std::make_unique<WindowManagerProcess>(qEnvironmentVariable("DISPLAY"), GetParam());
        ASSERT_TRUE(manager->isRunning());
    }
    unsigned self() { return static_cast<unsigned>(panel.winId()); }
    // The root's child that holds `window` (its frame, or itself).
    unsigned topLevelOf(unsigned window) {
        for (;;) {
            auto* tree = xcb_query_tree_reply(x.connection(), xcb_query_tree(x.connection(), window), nullptr);
            if (!tree) return 0;
            const unsigned parent = tree->parent, root = tree->root;
            std::free(tree);
            if (parent == root) return window;
            window = parent;
        }
    }
    // Whether the panel is above the top-level window holding `window`.
    bool above(unsigned window) {
        const auto order = x.stacking();
        const auto at = std::find(order.begin(), order.end(), self());
        const auto other = std::find(order.begin(), order.end(), topLevelOf(window));
        return at != order.end() && other != order.end() && at > other;
    }
    // Above every window the other application shows, however its frame is made.
    bool onTop() {
        return std::all_of(app.clients().begin(), app.clients().end(),
                           [&](xcb_window_t w) { return !x.viewable(w) || above(w); });
    }
    void keepShot(const std::string& name) {
        const QString folder = qEnvironmentVariable("TARNWICK_SHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + QString::fromStdString(name));
    }

    std::unique_ptr<WindowManagerProcess> manager;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    NoDrops drops;
    QtMainQueue queue;
    // The collapsed notch, drawn as the app draws it.
    NotchContentWidget* content = new NotchContentWidget(settings, queue, [] {
        ContentView::Inputs in;
        in.contentSize = QSizeF(185, 32);
        in.topCornerRadius = 5;
        in.bottomCornerRadius = 14;
        return in;
    });
    X11NotchPanel panel{settings, queue, drops, content};
    X11TestClient x;
    OtherApp app;
};

// The manager first, as sessions mostly start.
class NotchStackingOn : public NotchStackingWith {
protected:
    void SetUp() override {
        startManager();
        showPanel();
    }
};

TEST_P(NotchStackingOn, WindowsMappedRaisedOrFullscreenAfterItNeverCoverIt) {
    const xcb_window_t first = app.open(QRect(0, 0, 1200, 500));
    // The manager's own windows hold the focus for a moment before it reaches the new window.
    ASSERT_TRUE(waitFor([&] { return app.focus() == first && x.viewable(first); }, 10));
    EXPECT_TRUE(waitFor([&] { return onTop(); }, 5)) << "after a later map";
    keepShot(std::string("stacking-") + nameOf(GetParam()) + "-window-mapped-after.png");

    // A click on the notch is the notch's, and the focus stays where it was.
    const xcb_window_t focused = app.focus();
    x.moveTo({960, 10});
    x.click(1);
    x.sync();
    EXPECT_EQ(app.focus(), focused) << "no focus taken";
    EXPECT_FALSE(panel.isActiveWindow());

    const xcb_window_t second = app.open(QRect(400, 0, 1200, 500));
    ASSERT_TRUE(waitFor([&] { return x.viewable(second); }, 10));
    EXPECT_TRUE(waitFor([&] { return onTop(); }, 5)) << "after a second map";
    app.activate(first);
    EXPECT_TRUE(waitFor([&] { return onTop(); }, 5)) << "after a restack";
    // "hideNotchOption" "Never": a fullscreen window does not cover it either.
    app.requestFullscreen(second);
    EXPECT_TRUE(waitFor([&] { return onTop(); }, 5)) << "after a fullscreen window";

}

// Hovers and openings change what the panel takes, not where it stands: it
// is not restacked for them, above the windows it keeps below it nor past an
// unmanaged one (a menu, a tool tip, a shell's own window), so no window
// manager (GNOME's logs each) hears of a restack of a window it does not
// manage.
// Not under fluxbox, which may still be restacking its own windows (the
// panel rightly answers) for a while after it took the screen.
class NotchHoversOn : public NotchStackingOn {};

TEST_P(NotchHoversOn, ThePanelIsNotRestackedForItsHoversAndOpenings) {
    ASSERT_TRUE(waitFor([&] { return onTop(); }, 5));
    const xcb_window_t menu = app.open(QRect(900, 0, 200, 100), true);
    ASSERT_TRUE(waitFor([&] { return x.viewable(menu) && x.stacking().back() == menu; }, 5));
    xcb_connection_t* watch = xcb_connect(qgetenv("DISPLAY").constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(watch)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(watch, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));
    for (int i = 0; i < 10; ++i) {
        panel.setActiveRect(i % 2 ? QRectF(20, 0, 690, 216) : QRectF(272.5, 0, 185, 32));
        QCoreApplication::processEvents();
    }
    x.sync();
    std::free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));
    int restacks = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(watch)) {
        if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY &&
            reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == self())
            ++restacks;
        std::free(event);
    }
    xcb_disconnect(watch);
    EXPECT_EQ(restacks, 0);
    EXPECT_TRUE(onTop());
    EXPECT_EQ(x.stacking().back(), menu);
}

INSTANTIATE_TEST_SUITE_P(Managers, NotchStackingOn, everyWindowManager, windowManagerName);
INSTANTIATE_TEST_SUITE_P(Managers, NotchHoversOn,
                         ::testing::Values(WindowManager::openbox, WindowManager::xfwm4, WindowManager::i3,
                                           WindowManager::icewm),
                         windowManagerName);

// The app autostarted before the manager, and the manager restarted by its
// user: the frames it makes then (override-redirect ones under icewm,
// fluxbox and i3) never cover the panel either.
class NotchStackingBefore : public NotchStackingWith {
protected:
    void SetUp() override { showPanel(); }
};

TEST_P(NotchStackingBefore, WindowsMappedAfterTheManagerStartsOrRestartsNeverCoverIt) {
    const std::string name = nameOf(GetParam());
    startManager();
    const xcb_window_t first = app.open(QRect(0, 0, 1200, 500));
    ASSERT_TRUE(waitFor([&] { return x.viewable(first) && topLevelOf(first) != 0; }, 10));
    EXPECT_TRUE(waitFor([&] { return onTop(); }, 5)) << "after a map once the manager started";
    keepShot("stacking-" + name + "-started-after-the-panel.png");

    ASSERT_TRUE(manager->restart());
    EXPECT_TRUE(waitFor([&] { return onTop(); }, 5)) << "once the manager framed its windows again";
    const xcb_window_t second = app.open(QRect(400, 0, 1200, 500));
    ASSERT_TRUE(waitFor([&] { return x.viewable(second); }, 10));
    EXPECT_TRUE(waitFor([&] { return onTop(); }, 5)) << "after a map once the manager restarted";
    app.activate(first);
    EXPECT_TRUE(waitFor([&] { return onTop(); }, 5)) << "after a restack";
    x.moveTo({960, 10});
    x.click(1);
    const xcb_window_t third = app.open(QRect(200, 0, 1200, 500));
    ASSERT_TRUE(waitFor([&] { return x.viewable(third); }, 10));
    EXPECT_TRUE(waitFor([&] { return onTop(); }, 5)) << "after a click and a new window";
    keepShot("stacking-" + name + "-restarted.png");
}

INSTANTIATE_TEST_SUITE_P(Managers, NotchStackingBefore, everyWindowManager, windowManagerName);

// A desktop panel (a dock) that shows itself again, as a hiding one does,
// stays above the notch; the notch still goes above the windows below it.
class NotchBesideDock : public NotchStackingOn {};

TEST_P(NotchBesideDock, ARevealedDockStaysAboveTheNotch) {
    X11Dock dock(QRect(0, 0, 1920, 40), 0x3050a0);
    dock.map();
    ASSERT_TRUE(waitFor([&] { return x.viewable(dock.window()); }, 10));
    dock.raise();
    ASSERT_TRUE(x.waitForWindowManager());
    
    // Heard after the dock's restack, so answered after it.
    const xcb_window_t window = app.open(QRect(0, 0, 1200, 500));
    EXPECT_TRUE(waitFor([&] { return x.viewable(window) && onTop() && !above(dock.window()); }, 5))
        << "the dock above the notch, the window below it: notch above the window " << above(window)
        << ", above the dock " << above(dock.window());
    keepShot(std::string("stacking-") + nameOf(GetParam()) + "-revealed-dock.png");
}

INSTANTIATE_TEST_SUITE_P(Managers, NotchBesideDock,
                         ::testing::Values(WindowManager::openbox, WindowManager::xfwm4, WindowManager::icewm),
                         windowManagerName);

} // namespace
} // namespace tw::test
