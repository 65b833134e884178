/*
 * Checks the spectrum bars first as plain numbers and then as a drawn view. The first test asks
 * for rectangles and levels directly, with no host. The fixture tests build the view in a TestHost
 * whose time moves by advance(), so redraws can be counted and pixels read without real waiting.
 * The fixture's `playing` and `builds` tie the two sides together: a test changes the first, asks
 * for a rebuild, advances, and reads the second.
 */
#include "app/core/settings.h"
#include "render.h"
#include "support/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"
#include "views/player/closed_media.h"
#include "views/player/music_visualizer.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::ui;

namespace {

TEST(MusicVisualizer, BarsShareTheWidthAndRestLow) {
    // Four bars and the three gaps between them share the width in seven equal parts. In 18
    // points, bar 3 starts at 6 × 18 / 7 ≈ 15.43 and ends at 18.
    const auto v = MusicVisualizer::spectrum(false, Qt::white);
    const auto bars = v.bars(QRectF(0, 0, 18, 14), 100, 0);
    ASSERT_EQ(bars.size(), 4u);
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_NEAR(bars[i].width(), 18.0 / 7, 1e-9);
        EXPECT_NEAR(bars[i].left(), 2 * double(i) * 18.0 / 7, 1e-9);
        EXPECT_NEAR(bars[i].height(), 14 * 0.18, 1e-9); // 2.52
        EXPECT_NEAR(bars[i].center().y(), 7, 1e-9);
    }
    EXPECT_NEAR(bars.back().right(), 18, 1e-9);
    // At 5 points high the resting share would be 5 × 0.18 = 0.9, so the minimum height of 2 takes
    // over.
    for (const QRectF& b : v.bars(QRectF(0, 0, 18, 5), 100, 0)) EXPECT_EQ(b.height(), 2); // the floor

    // Playing: every bar between a fifth and the full height, and moving.
    double lowest = 1, highest = 0;
    for (double t = 0; t < 20; t += 0.05) {
        for (int i = 0; i < 4; ++i) {
            lowest = std::min(lowest, v.level(i, t));
            highest = std::max(highest, v.level(i, t));
        }
    }
    EXPECT_GE(lowest, 0.2 - 1e-9);
    EXPECT_LE(highest, 1 + 1e-9);
    EXPECT_GT(highest - lowest, 0.5);
}

// The build callback reads `playing` afresh through `this`, so a change to it shows only after
// setNeedsRebuild() and an advance.
struct VisualizerHostTest : ::testing::Test {
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    test::ManualMainQueue queue;
    bool playing = true;
    int builds = 0;
    std::unique_ptr<TestHost> host() {
        auto h = std::make_unique<TestHost>(
            queue,
            [this](BuildContext& c) {
                ++builds;
                return MusicVisualizer::spectrum(playing, QColor(90, 200, 255)).view(c).frame(36, 28);
            },
            QSizeF(40, 30));
        h->advance(0);
        return h;
    }
};

TEST_F(VisualizerHostTest, RedrawsAtMostThirtyTimesASecondOnlyWhilePlaying) {
    auto h = host();
    builds = 0;
    h->advance(1.0);
    // Thirty a second over one second, with one either way for where the interval's ends fall.
    EXPECT_GE(builds, 29);
    EXPECT_LE(builds, 31);
    test::renderOnBlack(*h, "visualizer_playing");

    // Paused: the bars sink to rest over a quarter second, then nothing runs.
    playing = false;
    h->host().setNeedsRebuild();
    h->advance(0);
    h->advance(0.3);
    // Reset only after 0.3 seconds, so that the redraws of the sinking bars are not counted as
    // redraws at rest.
    builds = 0;
    h->advance(2.0);
    EXPECT_EQ(builds, 0);
    EXPECT_FALSE(h->host().isAnimating());
    EXPECT_EQ(queue.pendingCount(), 0);
    const QImage img = test::renderOnBlack(*h, "visualizer_paused");
    // A resting bar is 0.18 × 28 ≈ 5 points high around the middle.
    const double w = 36.0 / 7;
    // Pixels are found from the paint node's own frame, as the view is smaller than its host. A
    // resting bar spans about 11.5 to 16.5 of the 28 points: y = 14 hits it and y = 8 is
    // background.
    const QRectF frame = h->frame(*h->findKind(NodeKind::customPaint).front());
    EXPECT_GT(test::pixelAt(img, frame.topLeft() + QPointF(w / 2, 14)).blue(), 200);
    EXPECT_LT(test::pixelAt(img, frame.topLeft() + QPointF(w / 2, 8)).blue(), 30);

    // Playing again starts the redraws again (counted once the bars have risen).
    playing = true;
    h->host().setNeedsRebuild();
    h->advance(0);
    h->advance(0.3);
    builds = 0;
    h->advance(0.5);
    EXPECT_GE(builds, 14);
}

TEST_F(VisualizerHostTest, SpectrumColourFollowsItsSettings) {
    const QColor art(200, 30, 60);
    EXPECT_EQ(spectrumColor(settings, art), art); // coloured, by the artwork
    settings.set(key::spectrumColor, SliderColorEnum::white);
    EXPECT_EQ(spectrumColor(settings, art), QColor(Qt::white));
    settings.set(key::spectrumColor, SliderColorEnum::accent);
    EXPECT_EQ(spectrumColor(settings, art), settings.effectiveAccentColor());
    // The colour setting is still accent here, so white shows that turning the coloured
    // spectrogram off overrides it.
    settings.set(key::coloredSpectrogram, false);
    EXPECT_EQ(spectrumColor(settings, art), QColor(Qt::white));
}

} // namespace
