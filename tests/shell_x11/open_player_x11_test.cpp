#include "live_notches.h"
#include "presented_frame.h"
#include "support/child_services.h"
#include "support/fake_view_model_directory.h"
#include "support/music_manager_fixture.h"
#include "support/x11_input.h"
#include "views/notch_content_widget.h"
#include "views/open/open_notch_view.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tw;

namespace {

const QRect panelFrame(595, 0, 730, 236);

// The notch windows as the start-up builds them, with the open notch's
// header and player in each panel and a playback owner showing a track.
class OpenPlayerX11Test : public ::testing::Test, protected test::LiveNotches {
protected:
    OpenPlayerX11Test()
        : LiveNotches([this](NotchViewModel& viewModel) -> QWidget* {
              auto* widget = new NotchContentWidget(viewModel, settings, queue);
              widget->follow(&music);
              OpenNotchParts parts;
              parts.music = &music;
              widget->setOpenContent(OpenNotchView::builder(parts));
              return widget;
          }) {
        settings.set(key::idleWidgetsEnabled, false);
        below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        below.setGeometry(0, 0, 1920, 600);
        below.setStyleSheet("background: white");
        below.show();
        x.moveTo({100, 500});
        TrackInfo t = TrackInfo::empty(queue.clock().now());
        t.title = "Harbour Lights";
        t.artist = "The Quay";
        t.duration = 200;
        t.elapsed = 40;
        music.injectPreviewTrack(t);
        manager.start();
        test::waitFor([&] { return !manager.viewModels().empty(); }, 5);
    }

    NotchViewModel& vm() { return *manager.viewModels().at(0); }
    NotchContentWidget* content() {
        auto& panel = dynamic_cast<X11NotchPanel&>(manager.controllers().at(0)->panel());
        return panel.findChild<NotchContentWidget*>();
    }
    // The presented frame of the node tagged `tag` in the panel's view.
    QRect frameOf(const QString& tag) { return test::presentedFrame(content()->host(), tag); }
    // How far the screen and an offscreen render of the panel's own view
    // differ over `area` (panel coordinates), as the mean grey difference.
    double difference(const QRect& area, int* lit = nullptr) {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QImage render = content()->host().renderImage(1.0);
        double sum = 0;
        int bright = 0;
        for (int py = area.top(); py <= area.bottom(); ++py) {
            for (int px = area.left(); px <= area.right(); ++px) {
                const int onScreen = qGray(shot.pixel(panelFrame.x() + px, panelFrame.y() + py));
                const QRgb drawn = render.pixel(px, py);
                const int offscreen = qGray(drawn) * qAlpha(drawn) / 255; // on the black body
                sum += std::abs(onScreen - offscreen);
                bright += onScreen > 128;
            }
        }
        if (lit) *lit = bright;
        return sum / std::max(1, area.width() * area.height());
    }

    test::ListedViewModels directory;
    test::FakeSourceFactory sources;
    test::FakeApps apps;
    MusicManager music{settings, queue, notifications, directory, sources, apps};
    QWidget below;
    test::X11TestClient x;
};

TEST_F(OpenPlayerX11Test, HoverOpensTheNotchOnTheHeaderAndThePlayer) {
    ASSERT_NE(content(), nullptr);
    x.moveTo({960, 10});
    ASSERT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::open; }, 5));
    // Wait for the open spring to settle and the panel to show its last frame.
    ASSERT_TRUE(test::waitFor([&] { return !content()->host().isAnimating() && !frameOf("player.title").isEmpty(); }, 5));
    const QRect title = frameOf("player.title"), chip = frameOf("chip.Home"), play = frameOf("player.playPause");
    ASSERT_FALSE(title.isEmpty());
    ASSERT_FALSE(chip.isEmpty());
    EXPECT_TRUE(QRect(0, 0, panelFrame.width(), panelFrame.height()).contains(title));

    // What the screen shows there is what the view draws off screen.
    int lit = 0;
    bool same = test::waitFor([&] { return difference(title, &lit) < 8; }, 5);
    EXPECT_TRUE(same) << difference(title);
    EXPECT_GT(lit, 20); // the title's letters are there, not a black box
    if (const QString dir = qEnvironmentVariable("TW_RENDER_DIR"); !dir.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(panelFrame).save(dir + "/x11_open_player.png");
    EXPECT_LT(difference(chip), 8);
    EXPECT_LT(difference(play), 8);

    // The transport reaches the playback owner's source.
    sources.available = {MediaControllerType::browser};
    music.activateController();
    sources.log.clear();
    x.moveTo(panelFrame.topLeft() + play.center());
    x.click(1);
    ASSERT_TRUE(test::waitFor([&] { return !sources.log.empty(); }, 5));
    EXPECT_EQ(sources.log.front(), "togglePlayPause Browser");
}

} // namespace
