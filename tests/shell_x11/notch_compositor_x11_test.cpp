// The collapsed notch under picom drawing shadows: no grey box of the
// transparent panel around it, only the notch.
#include "live_notches.h"
#include "support/child_services.h"
#include "support/x11_input.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

class NotchUnderPicom : public ::testing::Test, protected LiveNotches {
protected:
    void SetUp() override {
        settings.set(key::idleWidgetsEnabled, false); // a bare 185 × 32 notch
        below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        below.setGeometry(0, 0, 1920, 600);
        below.setStyleSheet("background: white");
        below.show();
        x.moveTo({100, 500});
        // Shadows on, as a user's picom draws them; no rules of its own.
        picom.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        picom.start(QStringLiteral("picom"), {QStringLiteral("--config"), QStringLiteral("/dev/null"),
                                              QStringLiteral("--backend"), QStringLiteral("xrender"),
                                              QStringLiteral("--shadow"), QStringLiteral("--no-fading-openclose")});
        ASSERT_TRUE(picom.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return X11NotchPanel::compositorRunning(); }, 10));
        manager.start();
        ASSERT_TRUE(waitFor([&] { return !manager.controllers().empty(); }, 5));
    }
    void TearDown() override {
        picom.terminate();
        picom.waitForFinished(3000);
    }
    X11NotchPanel& panel() { return dynamic_cast<X11NotchPanel&>(manager.controllers().at(0)->panel()); }
    QImage shot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    QProcess picom;
    QWidget below;
    X11TestClient x;
};

TEST_F(NotchUnderPicom, OnlyTheNotchIsDrawnAndNothingAroundItIsShadowed) {
    ASSERT_TRUE(waitFor([&] { return panel().followsCompositor(); }, 5));
    // Drawn by the compositor: the body is black, the white window beside it.
    QImage image;
    ASSERT_TRUE(waitFor(
        [&] {
            image = shot();
            return qGray(image.pixel(960, 12)) < 30 && qGray(image.pixel(300, 300)) > 245;
        },
        10));
    // picom's default shadow falls 15 px up-left of a window and reaches 12
    // past it; beside and below the notch, and all over the panel's
    // transparent rest, the white window shows untouched.
    const struct {
        const char* where;
        QPoint at;
    } outside[] = {
        {"just right of the notch", {1052 + 4, 10}},  {"just left of the notch", {867 - 4, 10}},
        {"just below the notch", {960, 32 + 3}},      {"inside the panel, beside the notch", {700, 100}},
        {"right of the panel's edge", {1325 + 6, 60}}, {"below the panel's edge", {960, 236 + 6}},
        {"above-left of the panel", {595 - 8, 120}},
    };
    const QString folder = qEnvironmentVariable("TARNWICK_SHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QStringLiteral("/picom-shadows-collapsed-notch.png"));
    }
    // A faint shadow reads 250 or less on the white window.
    for (const auto& o : outside) EXPECT_GT(qGray(image.pixel(o.at)), 252) << o.where << " " << qGray(image.pixel(o.at));
}

} // namespace
} // namespace tw::test
