// The fullscreen detector on a virtual X server with a real window manager:
// a client asks openbox for fullscreen the way applications do, and the
// notch of the screen it covers hides as "hideNotchOption" says.
#include "core/settings.h"
#include "notch/fullscreen_media_detector.h"
#include "notch/notch_view_model.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_fullscreen_probe.h"
#include "support/child_services.h"
#include "support/fake_screens.h"
#include "support/fake_view_model_directory.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace tw::test {
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// Another application's top-level window, on a connection of its own.
class ClientWindow {
public:
    explicit ClientWindow(const QString& display) : c_(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 100, 100, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        xcb_flush(c_);
    }
    ~ClientWindow() { xcb_disconnect(c_); }

    void map() {
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    // ICCCM withdrawal: the unmap and the synthetic notice a manager waits for.
    void unmap() {
        xcb_unmap_window(c_, window_);
        xcb_unmap_notify_event_t notice{};
        notice.response_type = XCB_UNMAP_NOTIFY;
        notice.event = screen_->root;
        notice.window = window_;
        xcb_send_event(c_, 0, screen_->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&notice));
        xcb_flush(c_);
    }
    // The EWMH request a mapped window sends to enter or leave fullscreen.
    void requestFullscreen(bool on) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window_;
        message.type = atom(c_, "_NET_WM_STATE");
        message.data.data32[0] = on ? 1 : 0;
        message.data.data32[1] = atom(c_, "_NET_WM_STATE_FULLSCREEN");
        message.data.data32[3] = 1;
        xcb_send_event(c_, 0, screen_->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }
    // Writes the state itself, as a client may with no manager to ask.
    void writeFullscreenState() {
        const xcb_atom_t fullscreen = atom(c_, "_NET_WM_STATE_FULLSCREEN");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom(c_, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                            &fullscreen);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
};

// The virtual server's one 1920 × 1080 screen on the left, and a second
// screen beside it that no window reaches.
struct DetectorOnX {
    explicit DetectorOnX(const QString& display)
        : connection(std::make_shared<X11Connection>(queue, display)), probe(connection) {
        screens.list = {FakeScreens::plain("Xvfb", 1, QRectF(0, 0, 1920, 1080)),
                        FakeScreens::plain("Beside", 2, QRectF(1920, 0, 1920, 1080))};
        for (const ScreenInfo& screen : screens.list) {
            viewModels.push_back(std::make_unique<NotchViewModel>(
                &screen, NotchViewModel::Dependencies{settings, queue, notifications, screens}));
            notches.list.push_back(viewModels.back().get());
        }
    }

    void play(bool playing) {
        TrackInfo track = TrackInfo::empty(0);
        track.title = QStringLiteral("Song");
        track.isPlaying = playing;
        tracks.notify(track);
    }

    struct Feed final : TrackFeed {
        explicit Feed(FeedObservers<TrackInfo>& o) : observers(o) {}
        TrackInfo currentTrack() const override { return TrackInfo::empty(0); }
        FeedSubscription observeTrack(std::function<void(const TrackInfo&)> observer) override {
            return observers.add(std::move(observer));
        }
        FeedObservers<TrackInfo>& observers;
    };

    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    QtMainQueue queue;
    FakeScreens screens;
    std::shared_ptr<X11Connection> connection;
    X11FullscreenProbe probe;
    std::vector<std::unique_ptr<NotchViewModel>> viewModels;
    ListedViewModels notches;
    FeedObservers<TrackInfo> tracks;
    Feed feed{tracks};
    FullscreenMediaDetector detector{{settings, queue, screens, probe, notches, &feed}};

    NotchViewModel& covered() { return *viewModels[0]; }
    NotchViewModel& beside() { return *viewModels[1]; }
};

// Under each real window manager: openbox, xfwm4 with its compositor (no
// stacking list while it has one client) and i3.
class FullscreenOnX : public ::testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override {
        // The window manager's own files go there too.
        home = std::make_unique<TempHome>();
        server = std::make_unique<VirtualXServer>();
        ASSERT_TRUE(server->isRunning());
        manager = std::make_unique<WindowManagerProcess>(server->display(), GetParam());
        ASSERT_TRUE(manager->isRunning());
        on = std::make_unique<DetectorOnX>(server->display());
        ASSERT_TRUE(on->connection->isOpen());
    }
    void TearDown() override {
        on.reset();
        manager.reset();
        server.reset();
        home.reset();
    }

    // A client window that the manager has taken into its stacking.
    std::unique_ptr<ClientWindow> managedWindow() {
        auto window = std::make_unique<ClientWindow>(server->display());
        window->map();
        EXPECT_TRUE(waitFor([&] { return !on->probe.stackedWindows().empty(); }));
        return window;
    }

    static bool fullscreenSeen(DetectorOnX& on) {
        return on.detector.fullscreenScreens() == std::set<QString>{"Xvfb-1"};
    }

    std::unique_ptr<TempHome> home;
    std::unique_ptr<VirtualXServer> server;
    std::unique_ptr<WindowManagerProcess> manager;
    std::unique_ptr<DetectorOnX> on;
};

TEST_P(FullscreenOnX, AlwaysHidesTheCoveredScreenUntilTheWindowLeaves) {
    on->settings.set(key::hideNotchOption, HideNotchOption::always);
    on->detector.start();
    auto window = managedWindow();
    EXPECT_TRUE(on->detector.fullscreenScreens().empty());
    EXPECT_FALSE(on->covered().hiddenForFullscreen());

    window->requestFullscreen(true);
    ASSERT_TRUE(waitFor([&] { return on->covered().hiddenForFullscreen(); }));
    EXPECT_TRUE(fullscreenSeen(*on));
    EXPECT_FALSE(on->beside().hiddenForFullscreen());

    window->requestFullscreen(false);
    ASSERT_TRUE(waitFor([&] { return !on->covered().hiddenForFullscreen(); }));
    window->requestFullscreen(true);
    ASSERT_TRUE(waitFor([&] { return on->covered().hiddenForFullscreen(); }));

    // Unmapped, the window is gone from the screen: the notch shows again.
    window->unmap();
    ASSERT_TRUE(waitFor([&] { return !on->covered().hiddenForFullscreen(); }));
    EXPECT_TRUE(on->detector.fullscreenScreens().empty());
}

TEST_P(FullscreenOnX, OnlyWhilePlayingMediaHidesWhileATrackPlays) {
    on->settings.set(key::hideNotchOption, HideNotchOption::nowPlayingOnly);
    on->detector.start();
    auto window = managedWindow();
    window->requestFullscreen(true);
    ASSERT_TRUE(waitFor([&] { return fullscreenSeen(*on); }));
    EXPECT_FALSE(on->covered().hiddenForFullscreen());

    on->play(true);
    EXPECT_TRUE(on->covered().hiddenForFullscreen());
    EXPECT_FALSE(on->beside().hiddenForFullscreen());
    on->play(false);
    EXPECT_FALSE(on->covered().hiddenForFullscreen());
    on->play(true);
    window->unmap();
    ASSERT_TRUE(waitFor([&] { return !on->covered().hiddenForFullscreen(); }));
}

TEST_P(FullscreenOnX, NeverHidesANotch) {
    on->settings.set(key::hideNotchOption, HideNotchOption::never);
    on->play(true);
    on->detector.start();
    auto window = managedWindow();
    window->requestFullscreen(true);
    ASSERT_TRUE(waitFor([&] { return fullscreenSeen(*on); }));
    EXPECT_FALSE(on->covered().hiddenForFullscreen());
    EXPECT_FALSE(on->beside().hiddenForFullscreen());
}

INSTANTIATE_TEST_SUITE_P(Managers, FullscreenOnX, allWindowManagers, windowManagerName);

// With no window manager nobody says what is fullscreen: a window that
// writes the state itself hides nothing.
TEST(FullscreenWithoutManager, NothingIsEverHidden) {
    TempHome home;
    VirtualXServer server;
    ASSERT_TRUE(server.isRunning());
    DetectorOnX on(server.display());
    ASSERT_TRUE(on.connection->isOpen());
    on.settings.set(key::hideNotchOption, HideNotchOption::always);
    on.detector.start();
    ClientWindow window(server.display());
    window.writeFullscreenState();
    window.map();
    // The server has handled the map once a round trip of ours comes back.
    ASSERT_TRUE(waitFor([&] {
        auto* reply = xcb_get_input_focus_reply(on.connection->get(), xcb_get_input_focus(on.connection->get()), nullptr);
        std::free(reply);
        return reply != nullptr;
    }));
    EXPECT_TRUE(on.probe.stackedWindows().empty());
    EXPECT_FALSE(on.covered().hiddenForFullscreen());
    EXPECT_TRUE(on.detector.fullscreenScreens().empty());
}

} // namespace
} // namespace tw::test
