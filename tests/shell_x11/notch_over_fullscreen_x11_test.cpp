// A fullscreen window over a desktop with a top panel, under openbox, the
// notch left shown ("only while playing", nothing playing): the strip the
// panel reserves stays in the work area under the window, yet the notch
// hangs from the screen's top, and below the panel again once the window
// leaves fullscreen.
#include "kept_shots.h"
#include "live_notches.h"
#include "notch/fullscreen_media_detector.h"
#include "platform/x11/x11_fullscreen_probe.h"
#include "support/child_services.h"
#include "support/x11_dock.h"
#include "support/x11_input.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace tw;

namespace {

// Runs the notch and its fullscreen detector on a live X server and checks the top edge of the
// notch's frame as another window enters and leaves fullscreen. The fixture starts a window
// manager first. The test then maps a dock that reserves the top strip, and only after that calls
// start(), which builds the notch, the probe and the detector on one shared queue. State changes
// arrive asynchronously, so each step polls for its result before the next one relies on it.
constexpr int panelHeight = 36;

class NotchOverFullscreen : public ::testing::Test {
protected:
    void SetUp() override {
        wm = std::make_unique<test::WindowManagerProcess>(qEnvironmentVariable("DISPLAY"));
        ASSERT_TRUE(wm->isRunning());
        x.moveTo({100, 700});
        x.lightenDesktop();
    }
    // The detector holds references to the probe and to members of notches, and the probe was
    // built with notches' queue, so users go before what they use. The window manager goes last.
    void TearDown() override {
        detector.reset();
        probe.reset();
        notches.reset();
        wm.reset();
    }
    void start() {
        notches.emplace();
        notches->settings.set(key::idleWidgetsEnabled, false);
        notches->settings.set(key::hideNotchOption, HideNotchOption::nowPlayingOnly);
        notches->manager.start();
        probe = std::make_unique<X11FullscreenProbe>(X11Connection::shared(notches->queue));
        detector = std::make_unique<FullscreenMediaDetector>(FullscreenMediaDetector::Dependencies{
            notches->settings, notches->queue, notches->screens, *probe, notches->manager});
        detector->start();
        // vm() and frame() take element 0 with at(), which throws on an empty list, so neither may
        // be called before this wait succeeds.
        ASSERT_TRUE(test::waitFor([&] { return !notches->manager.controllers().empty(); }, 5));
    }
    NotchViewModel& vm() { return *notches->manager.viewModels().at(0); }
    QRectF frame() { return notches->manager.controllers().at(0)->panel().frame(); }
    bool topBecomes(double top) { return test::waitFor([&] { return frame().top() == top; }, 5); }
    // A client's window, fullscreen by the EWMH request applications send.
    xcb_window_t openWindow() {
        xcb_connection_t* c = x.connection();
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {0x4e9a06};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.root(), 200, 200, 600, 400, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(c, window);
        x.sync();
        return window;
    }
    // EWMH state change: data32[0] is 1 to add or 0 to remove, data32[1] the state, data32[2]
    // stays zero as no second state changes, and data32[3] = 1 marks a normal application. It goes
    // to the root with the substructure masks, which is how the window manager receives it.
    void requestFullscreen(xcb_window_t window, bool on) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = x.atom("_NET_WM_STATE");
        message.data.data32[0] = on ? 1 : 0;
        message.data.data32[1] = x.atom("_NET_WM_STATE_FULLSCREEN");
        message.data.data32[3] = 1;
        xcb_send_event(x.connection(), 0, x.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        x.sync();
    }

    std::unique_ptr<test::WindowManagerProcess> wm;
    test::X11TestClient x;
    std::optional<test::LiveNotches> notches;
    std::unique_ptr<X11FullscreenProbe> probe;
    std::unique_ptr<FullscreenMediaDetector> detector;
};

TEST_F(NotchOverFullscreen, HangsFromTheScreensTopWhileAFullscreenWindowCoversThePanel) {
    test::X11Dock panel(QRect(0, 0, 1920, panelHeight), 0xd3d7cf);
    // The reserved span is inclusive, so 0 to 1919 covers all 1920 columns.
    panel.reserveTop(panelHeight, 0, 1919);
    // At the top, where the panel asks to be (USPosition, USSize).
    const uint32_t hints[18] = {1 | 2, 0, 0, 1920, panelHeight};
    // Set before the map, because a window manager reads these hints when it places a new window.
    xcb_change_property(x.connection(), XCB_PROP_MODE_REPLACE, panel.window(), XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    x.sync();
    panel.map();
    ASSERT_TRUE(test::waitFor([&] { return x.viewable(panel.window()) && x.geometry(panel.window()).top() == 0; }, 5))
        << "the panel is at " << x.geometry(panel.window()).top();
    start();
    ASSERT_TRUE(topBecomes(panelHeight)) << "panel top " << frame().top();
    // Samples the middle column at y = 36 + 8 = 44, just under the dock.
    EXPECT_TRUE(test::waitFor([] { return test::blackAt({960, panelHeight + 8}); }, 5)) << "drawn below the panel";
    test::keepShot("fullscreen-before-panel.png");

    const xcb_window_t window = openWindow();
    requestFullscreen(window, true);
    // Without this wait the hidden check below could pass before the detector had noticed the
    // window.
    ASSERT_TRUE(test::waitFor([&] { return detector->fullscreenScreens().size() == 1; }, 5));
    EXPECT_FALSE(vm().hiddenForFullscreen()) << "nothing plays: the notch stays";
    EXPECT_TRUE(topBecomes(0)) << "panel top " << frame().top();
    // y = 8 lies inside the dock's 36-pixel strip. The dock is pale and the window green, so black
    // there comes from neither.
    EXPECT_TRUE(test::waitFor([] { return test::blackAt({960, 8}); }, 5)) << "the notch is drawn at the top";
    test::keepShot("fullscreen-notch-top.png");

    requestFullscreen(window, false);
    ASSERT_TRUE(test::waitFor([&] { return detector->fullscreenScreens().empty(); }, 5));
    EXPECT_TRUE(topBecomes(panelHeight)) << "panel top " << frame().top();
}

} // namespace
