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

// The real binary at twice the scale on a 4K screen of its own, with a real
// player playing on its session bus: the collapsed notch's spectrum ticks
// while the pointer opens and closes the notch.
class HiDpiWithMusic : public test::RealBinaryWithMusic {
protected:
    HiDpiWithMusic() : RealBinaryWithMusic(QStringLiteral("3840x2160x24")) {}

    void launch() {
        QProcessEnvironment env;
        env.insert("QT_SCALE_FACTOR", "2");
        launchAfterOnboarding(env);
    }
    // The notch panel: override-redirect, 730 points wide at the top edge.
    unsigned panel() const {
        for (unsigned w : pointer->topLevels())
            if (pointer->overrideRedirect(w) && pointer->geometry(w) == QRect(1190, 0, 1460, 472)) return w;
        return 0;
    }
    // How tall the notch body is drawn (without a compositor the panel's
    // bounding shape is the body).
    int drawnHeight(unsigned window) const {
        QRect body;
        for (const QRect& r : pointer->shape(window, false)) body |= r;
        return body.height();
    }

};

TEST_F(HiDpiWithMusic, OpeningAndClosingWhileTheSpectrumTicksBreaksNoPaint) {
    ASSERT_TRUE(test::waitFor([&] { return player->mprisProperty("PlaybackStatus").toString() == "Playing"; }, 10));
    launch();
    unsigned window = 0;
    ASSERT_TRUE(test::waitFor([&] { return (window = panel()) != 0 || app.state() == QProcess::NotRunning; }, 20));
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

} // namespace
} // namespace tw
