// The collapsed notch under picom drawing shadows: no grey box of the
// transparent panel around it, only the notch; and drawn by a compositor
// that starts after it, and by the one that replaces that.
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
#include <memory>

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

enum class Compositor { xfwm4, picom };

// The panel up first, then the compositor, then the compositor replaced (as
// `xfwm4 --replace --compositor=on` and picom started again do).
class NotchThroughCompositor : public ::testing::TestWithParam<Compositor>, protected LiveNotches {
protected:
    void SetUp() override {
        settings.set(key::idleWidgetsEnabled, false);
        below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        below.setGeometry(0, 0, 1920, 600);
        below.setStyleSheet("background: white");
        below.show();
        x.moveTo({100, 500});
        manager.start();
        ASSERT_TRUE(waitFor([&] { return !manager.controllers().empty() && x.viewable(window()); }, 5));
    }
    void TearDown() override { stop(picom); }
    unsigned window() { return manager.controllers().empty() ? 0 : unsigned(panel().winId()); }
    X11NotchPanel& panel() { return dynamic_cast<X11NotchPanel&>(manager.controllers().at(0)->panel()); }
    void startCompositor() {
        if (GetParam() == Compositor::xfwm4) {
            if (!xfwm4) xfwm4 = std::make_unique<WindowManagerProcess>(qEnvironmentVariable("DISPLAY"), WindowManager::xfwm4);
            else ASSERT_TRUE(xfwm4->restart());
            ASSERT_TRUE(xfwm4->isRunning());
        } else {
            stop(picom);
            ASSERT_TRUE(waitFor([&] { return !X11NotchPanel::compositorRunning(); }, 10));
            picom = std::make_unique<QProcess>();
            picom->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            picom->start(QStringLiteral("picom"), {QStringLiteral("--config"), QStringLiteral("/dev/null"),
                                                   QStringLiteral("--backend"), QStringLiteral("xrender")});
            ASSERT_TRUE(picom->waitForStarted(5000));
        }
        ASSERT_TRUE(waitFor([&] { return X11NotchPanel::compositorRunning(); }, 10));
    }
    // The notch's black body at the top centre, the white window beside it.
    bool notchShown(const char* name) {
        QImage image;
        const bool shown = waitFor(
            [&] {
                image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                return qGray(image.pixel(960, 12)) < 30 && qGray(image.pixel(700, 100)) > 245;
            },
            10);
        const QString folder = qEnvironmentVariable("TARNWICK_SHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(folder + QStringLiteral("/compositor-") + QLatin1String(name));
        }
        return shown;
    }

    QWidget below;
    X11TestClient x;
    std::unique_ptr<WindowManagerProcess> xfwm4;
    std::unique_ptr<QProcess> picom;
};

TEST_P(NotchThroughCompositor, TheNotchIsDrawnByACompositorStartedAfterItAndByItsReplacement) {
    const std::string name = GetParam() == Compositor::xfwm4 ? "xfwm4" : "picom";
    ASSERT_TRUE(notchShown((name + "-none.png").c_str()));
    startCompositor();
    EXPECT_TRUE(waitFor([&] { return panel().followsCompositor(); }, 5));
    EXPECT_TRUE(notchShown((name + "-started-after.png").c_str())) << "a compositor started after the panel";
    startCompositor();
    EXPECT_TRUE(waitFor([&] { return panel().followsCompositor(); }, 5));
    EXPECT_TRUE(notchShown((name + "-replaced.png").c_str())) << "the compositor replaced";
}

std::string compositorName(const ::testing::TestParamInfo<Compositor>& info) {
    return info.param == Compositor::xfwm4 ? "xfwm4" : "picom";
}

// Not yet under xfwm4: its compositor never draws an override-redirect
// window made before it started, not even once mapped again (one made anew
// it draws), so the panel would have to make its window anew.
INSTANTIATE_TEST_SUITE_P(Compositors, NotchThroughCompositor, ::testing::Values(Compositor::picom), compositorName);

} // namespace
} // namespace tw::test
