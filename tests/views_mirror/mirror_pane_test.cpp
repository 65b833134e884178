/*
 * Shows the mirror pane in a 96 × 150 host and checks the picture or placeholder for each camera
 * state, the stored shape, and when the camera is started and stopped. The fixture's camera is a
 * set of callbacks that count calls and return a flat orange picture. The view closure reads the
 * fixture at each build, so a test either sets its state before calling pane() or asks for a
 * rebuild and advances the time.
 */
#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/render_on_black.h"
#include "support/temp_home.h"
#include "views/open/mirror_pane.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using namespace tw::ui;

struct MirrorPaneTest : ::testing::Test {
    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    MirrorCamera camera;
    bool shown = true;
    int starts = 0, stops = 0;

    MirrorPaneTest() {
        camera.start = [this] { ++starts; };
        camera.stop = [this] { ++stops; };
        camera.preview = [] { return color(QColor(200, 120, 40)); };
    }
    std::unique_ptr<TestHost> pane() {
        auto h = std::make_unique<TestHost>(
            queue, [this](BuildContext&) { return zstack({when(shown, MirrorPane::view(camera, settings).frame(96, 150))}); },
            QSizeF(96, 150), std::make_shared<QtTextMeasurer>());
        h->advance(0);
        return h;
    }
};

TEST_F(MirrorPaneTest, ShowsThePictureOrSaysWhyNot) {
    struct Case {
        bool running, hasCamera;
        const char* symbol;
        const char* text;
    };
    for (const Case& c : {Case{false, true, "web.camera", "Mirror"}, Case{false, false, "video.slash", "No camera"},
                          Case{true, true, nullptr, nullptr}}) {
        camera.isRunning = c.running;
        camera.hasCamera = c.hasCamera;
        auto h = pane();
        EXPECT_EQ(h->exists("mirror.preview"), c.running);
        if (c.symbol) {
            EXPECT_TRUE(h->symbols().contains(c.symbol));
            EXPECT_TRUE(h->texts().contains(c.text));
            renderOnBlack(*h, c.hasCamera ? "mirror_placeholder" : "mirror_no_camera");
        }
    }
}

TEST_F(MirrorPaneTest, ShapeByTheSettingAndTheCameraRunsOnlyWhileShown) {
    camera.isRunning = true;
    struct Case {
        QVariant stored;
        bool circle;
    };
    for (const Case& c : {Case{QStringLiteral("Circle"), true}, Case{QStringLiteral("Rectangle"), false},
                          Case{QStringLiteral("Oval"), false}, Case{QVariant(), false}}) {
        // Written straight to the store, so that an unknown word and an empty variant can be tried
        // too; both end as the rectangle.
        store.setValue(key::mirrorShape.key(), c.stored);
        auto h = pane();
        const QImage img = renderOnBlack(*h, c.circle ? "mirror_circle" : "mirror_rect");
        // A circle in a 96 × 150 pane is 96 across, centred: above it is black.
        EXPECT_EQ(pixelAt(img, {48, 20}).red() > 100, !c.circle) << c.stored.toString().toStdString();
        // Either shape covers the centre, so the dark point above it cannot come from an empty
        // pane.
        EXPECT_GT(pixelAt(img, {48, 75}).red(), 100);
    }
    // The hosts of the loop share these counters, so they are cleared before one pane is shown,
    // removed and shown again.
    starts = stops = 0;
    auto h = pane();
    h->advance(0);
    EXPECT_EQ(starts, 1);
    shown = false;
    h->host().rebuild();
    h->advance(0);
    EXPECT_EQ(stops, 1);
    shown = true;
    h->host().rebuild();
    h->advance(0);
    EXPECT_EQ(starts, 2);
}

} // namespace
} // namespace tw::test
