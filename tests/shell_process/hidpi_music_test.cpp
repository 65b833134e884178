#include "core/app_identity.h"
#include "support/child_services.h"
#include "support/mpv_player.h"
#include "support/paint_warnings.h"
#include "support/real_binary_with_music.h"
#include "support/x11_input.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tw {
namespace {

// The real binary on a 4K screen of its own, with a real player playing on
// its session bus, started at a scale with some settings stored.
class WithMusicOn4K : public test::RealBinaryWithMusic {
protected:
    WithMusicOn4K() : RealBinaryWithMusic(QStringLiteral("3840x2160x24")) {}

    // Starts the app once the player plays; gives its notch panel
    // (override-redirect, 730 points wide at the top centre), 0 if none came.
    unsigned startWithPanel(int scale, const QJsonObject& stored = {}) {
        if (!test::waitFor([&] { return player->mprisProperty("PlaybackStatus").toString() == "Playing"; }, 10))
            return 0;
        QProcessEnvironment env;
        env.insert("QT_SCALE_FACTOR", QString::number(scale));
        launchAfterOnboarding(env, stored);
        const QRect geometry((3840 - 730 * scale) / 2, 0, 730 * scale, 236 * scale);
        unsigned window = 0;
        test::waitFor(
            [&] {
                for (unsigned w : pointer->topLevels())
                    if (pointer->overrideRedirect(w) && pointer->geometry(w) == geometry) window = w;
                return window != 0 || app.state() == QProcess::NotRunning;
            },
            20);
        return window;
    }
    // How tall the notch body is drawn (without a compositor the panel's
    // bounding shape is the body).
    int drawnHeight(unsigned window) const {
        QRect body;
        for (const QRect& r : pointer->shape(window, false)) body |= r;
        return body.height();
    }
};

// At twice the scale: the collapsed notch's spectrum ticks while the pointer
// opens and closes the notch.
using HiDpiWithMusic = WithMusicOn4K;

TEST_F(HiDpiWithMusic, OpeningAndClosingWhileTheSpectrumTicksBreaksNoPaint) {
    const unsigned window = startWithPanel(2);
    ASSERT_NE(window, 0u) << app.readAll().toStdString();
    const QPoint onNotch(1920, 20), away(1920, 1500);
    pointer->moveTo(away);
    // Until it first draws, the panel's shape is the whole panel.
    int collapsed = 0;
    ASSERT_TRUE(test::waitFor([&] { return (collapsed = drawnHeight(window)) > 0 && collapsed < 100; }, 10));

    int opened = 0;
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < 8000 && app.state() == QProcess::Running) {
        pointer->moveTo(onNotch);
        if (test::waitFor([&] { return drawnHeight(window) > 3 * collapsed; }, 5)) ++opened;
        pointer->moveTo(away);
        test::waitFor([&] { return drawnHeight(window) == collapsed; }, 5);
    }
    EXPECT_EQ(app.state(), QProcess::Running) << "the app ended";
    EXPECT_GE(opened, 3);
    const QStringList output = QString::fromLocal8Bit(app.readAll()).split('\n');
    for (const QString& line : output) EXPECT_FALSE(test::isBrokenPaintWarning(line)) << line.toStdString();
}

// The drop shadow and the outline stored as on, so that every start brings
// them back, and a track playing: the open notch casts its shadow while the
// player's own shadowed parts cast theirs inside it. Opening and closing it
// again and again, at either scale, leaves the app running.
class ShadowedWithMusic : public WithMusicOn4K, public ::testing::WithParamInterface<int> {};

TEST_P(ShadowedWithMusic, OpeningTheShadowedNotchOverAPlayingTrackKeepsTheAppRunning) {
    const int scale = GetParam();
    const unsigned window = startWithPanel(scale, {{"enableShadow", true}, {"notchBorderEnabled", true}});
    ASSERT_NE(window, 0u) << app.readAll().toStdString();
    const QPoint onNotch(1920, 8), away(1920, 1500);
    pointer->moveTo(away);
    int collapsed = 0;
    ASSERT_TRUE(test::waitFor([&] { return (collapsed = drawnHeight(window)) > 0 && collapsed < 60 * scale; }, 10));
    const auto ended = [&] { return app.state() != QProcess::Running; };
    for (int i = 0; i < 3 && !ended(); ++i) {
        pointer->moveTo(onNotch);
        // Drawn open, then held open while the player's position ticks.
        EXPECT_TRUE(test::waitFor([&] { return ended() || drawnHeight(window) > 3 * collapsed; }, 5)) << i;
        test::waitFor(ended, 1);
        pointer->moveTo(away);
        EXPECT_TRUE(test::waitFor([&] { return ended() || drawnHeight(window) == collapsed; }, 5)) << i;
    }
    EXPECT_FALSE(ended()) << "the app ended (exit code " << app.exitCode() << ")\n" << app.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scales, ShadowedWithMusic, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& scaleInfo) {
                             return "x" + std::to_string(scaleInfo.param);
                         });

} // namespace
} // namespace tw
