#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/render_on_black.h"
#include "support/temp_home.h"
#include "views/closed/closed_media_slots.h"
#include "views/player/music_visualizer.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::ui;

namespace {

TEST(MusicVisualizer, BarsShareTheWidthAndRestLow) {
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

// The collapsed notch's two spectra as the app draws them, beside a label
// that stands for the rest of the notch.
struct ClosedSpectraTest : ::testing::Test {
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    bool playing = true;
    int builds = 0, wholeRepaints = 0;
    std::vector<QRectF> repainted;

    std::unique_ptr<TestHost> host(bool peek = false) {
        auto h = std::make_unique<TestHost>(
            queue,
            [this, peek](BuildContext& c) {
                ++builds;
                const QColor blue(90, 200, 255);
                Node spectrum = peek ? peekSpectrum(c, playing, blue) : closedSpectrumSlot(c, playing, blue);
                return hstack({text("Windowlicker", 11).testTag("label"), spectrum.frame(40, 30)}, 4);
            },
            QSizeF(120, 30));
        QObject::connect(&h->host(), &ViewHost::needsDisplay, [this] { ++wholeRepaints; });
        QObject::connect(&h->host(), &ViewHost::needsDisplayIn, [this](const QRectF& r) { repainted.push_back(r); });
        h->advance(0);
        return h;
    }
    void reset() {
        builds = 0;
        wholeRepaints = 0;
        repainted.clear();
    }
};

TEST_F(ClosedSpectraTest, OnlyTheBarsAreRepaintedAtMostThirtyTimesASecondWhilePlaying) {
    auto h = host();
    const QRectF bars = h->frame(*h->findKind(NodeKind::customPaint).front());
    EXPECT_EQ(bars.size(), QSizeF(18, 14));
    const QImage before = test::renderOnBlack(*h, "spectrum_playing");
    reset();
    h->advance(1.0);
    // Repaints of the bars' own rectangle, and nothing rebuilt or laid out.
    EXPECT_GE(repainted.size(), 29u);
    EXPECT_LE(repainted.size(), 31u);
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(wholeRepaints, 0);
    for (const QRectF& r : repainted) {
        EXPECT_TRUE(r.contains(bars)) << "the bars must be inside what is repainted";
        EXPECT_LT(r.width(), bars.width() + 6) << "nothing but the bars is repainted";
    }
    // They move: a later picture differs.
    EXPECT_NE(test::renderOnBlack(*h, "spectrum_later"), before);

    // Paused: the bars sink to rest over a quarter second, then nothing runs.
    playing = false;
    h->host().setNeedsRebuild();
    h->advance(0);
    h->advance(0.3);
    reset();
    h->advance(2.0);
    EXPECT_EQ(builds, 0);
    EXPECT_TRUE(repainted.empty());
    EXPECT_FALSE(h->host().isAnimating());
    const QImage rest = test::renderOnBlack(*h, "spectrum_paused");
    // A resting bar is 0.18 × 14 ≈ 2.5 points high around the middle.
    const double w = 18.0 / 7;
    EXPECT_GT(test::pixelAt(rest, bars.topLeft() + QPointF(w / 2, 7)).blue(), 200);
    EXPECT_LT(test::pixelAt(rest, bars.topLeft() + QPointF(w / 2, 3)).blue(), 30);
    h->advance(2.0); // the painter's scratch images go too
    EXPECT_EQ(queue.pendingCount(), 0);

    // Playing again starts the repaints again.
    playing = true;
    h->host().setNeedsRebuild();
    h->advance(0);
    reset();
    h->advance(0.5);
    EXPECT_GE(repainted.size(), 14u);
}

// The music announcement's spectrum is the same moving one, its bars as wide
// as the gaps between them.
TEST_F(ClosedSpectraTest, TheAnnouncementsBarsMoveAndAreAsWideAsTheirGaps) {
    auto h = host(true);
    const QRectF bars = h->frame(*h->findKind(NodeKind::customPaint).front());
    EXPECT_EQ(bars.size(), QSizeF(16, 13));
    const QImage first = test::renderOnBlack(*h, "peek_spectrum");
    // Lit width along the middle row: four bars of 16 / 7 points.
    double lit = 0;
    for (double x = bars.left(); x < bars.right(); x += 0.5)
        if (test::pixelAt(first, QPointF(x + 0.25, bars.center().y())).blue() > 128) lit += 0.5;
    EXPECT_NEAR(lit, 4 * 16.0 / 7, 0.8);
    reset();
    h->advance(0.5);
    EXPECT_GE(repainted.size(), 14u);
    EXPECT_EQ(builds, 0);
    EXPECT_NE(test::renderOnBlack(*h, "peek_spectrum_later"), first);
}

TEST_F(ClosedSpectraTest, ColourFollowsItsSettings) {
    const QColor art(200, 30, 60);
    EXPECT_EQ(spectrumColor(settings, art), art); // coloured, by the artwork
    settings.set(key::spectrumColor, SliderColorEnum::white);
    EXPECT_EQ(spectrumColor(settings, art), QColor(Qt::white));
    settings.set(key::spectrumColor, SliderColorEnum::accent);
    EXPECT_EQ(spectrumColor(settings, art), settings.effectiveAccentColor());
    settings.set(key::coloredSpectrogram, false);
    EXPECT_EQ(spectrumColor(settings, art), QColor(Qt::white));
}

} // namespace
