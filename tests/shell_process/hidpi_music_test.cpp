#include "core/app_identity.h"
#include "support/child_services.h"
#include "support/mpv_player.h"
#include "support/paint_warnings.h"
#include "support/real_binary_session.h"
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
class HiDpiWithMusic : public test::RealBinarySession {
protected:
    HiDpiWithMusic() : RealBinarySession(&x) {}
    void SetUp() override {
        RealBinarySession::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(test::writeSilence(files.filePath("silence.wav"), 600));
        player = std::make_unique<test::MpvPlayer>(bus.address(), files.filePath("mpv.socket"),
                                                   QStringList{files.filePath("silence.wav")});
        ASSERT_TRUE(player->isReady());
        pointer = std::make_unique<test::X11TestClient>(x.display());
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(2000);
        }
    }

    void launch() {
        // A later launch: the first one's greeting would hold the notch open.
        QDir().mkpath(home.config() + "/tarnwick");
        QFile defaults(home.config() + "/tarnwick/defaults.json");
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"hasCompletedOnboarding": true})");
        defaults.close();
        QProcessEnvironment env = environment;
        env.insert("QT_SCALE_FACTOR", "2");
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(binary);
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

    test::VirtualXServer x{QStringLiteral("3840x2160x24")};
    QTemporaryDir files;
    std::unique_ptr<test::MpvPlayer> player;
    std::unique_ptr<test::X11TestClient> pointer;
    QProcess app;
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
