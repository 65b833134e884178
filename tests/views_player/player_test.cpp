/*
 * Checks what the player shows and what it sends: titles, times, scrubber, buttons, artwork, and
 * the messages for no track or one without a length. Tracks come in by two ways: play() sends one
 * through the running source and the queue, injectPreviewTrack() puts one straight into the music
 * manager. The manager's signals mark the host for a rebuild, and button commands come back out in
 * `sources.log`, which tests clear just before the action they check. One test uses the notch
 * widget itself instead, to count how often the position makes it rebuild.
 */
#include "notch/notch_view_model.h"
#include "support/fake_screens.h"
#include "support/music_manager_fixture.h"
#include "support/render_on_black.h"
#include "support/test_host.h"
#include "views/notch_content_widget.h"
#include "views/player/album_artwork.h"
#include "views/player/player_controls.h"

#include <QPixmap>
#include <cmath>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

using namespace tw::ui;
using MT = MediaControllerType;

// The open notch's player row on its own: artwork and controls, fed by a
// playback owner running a fake source.
class PlayerViewsTest : public MusicManagerTest {
protected:
    // One source is available unless a test says otherwise. Tests that need another replace this
    // before they activate a controller.
    PlayerViewsTest() { sources.available = {MT::browser}; }

    // Starts the manager on the first call; later calls send a new track through the source
    // already running. The queue is drained at the end so that the track has arrived when the call
    // returns.
    void play(TrackInfo t) {
        if (!music.controller()) music.start();
        active()->send(t);
        queue.runPending();
    }
    // The duration may be zero or NaN, for a track without a known length. The identifier is what
    // a click on the artwork hands on to open the playing app.
    TrackInfo song(const QString& title, double duration, double elapsed = 0) const {
        TrackInfo t = reading(title, true);
        t.duration = duration;
        t.elapsed = elapsed;
        t.bundleIdentifier = QStringLiteral("org.example.Player");
        return t;
    }
    std::unique_ptr<TestHost> player(QSizeF size = {320, 110}) {
        auto h = std::make_unique<TestHost>(
            queue,
            [this](BuildContext& c) {
                return hstack({AlbumArtwork::view(c, music), PlayerControls::view(c, music, settings, [this] { ++hintClicks; })},
                              14, 0)
                    .padding(QMarginsF(10, 10, 10, 0))
                    .frame(size_.width(), size_.height(), align::topLeading);
            },
            size);
        // The view closure takes its frame from size_, so this has to be set before the rebuild
        // below, which then lays the row out at the size asked for.
        size_ = size;
        QObject::connect(&music, &MusicManager::changed, &h->host(), &ViewHost::setNeedsRebuild);
        // Position moves have a signal of their own. Without this connection the times and the
        // scrubber's fill would wait for some other change.
        QObject::connect(&music, &MusicManager::positionChanged, &h->host(), &ViewHost::setNeedsRebuild);
        h->host().rebuild();
        h->advance(0);
        return h;
    }
    // Counts the seek commands sent to the browser source since the log was last cleared.
    int seeks() const { return int(std::count(sources.log.begin(), sources.log.end(), "seek Browser")); }

    QSizeF size_{320, 110};
    int hintClicks = 0;
};

// The position moves five times a second while a track plays and the notch
// is open; the notch rebuilds for it only where it shows: open, once a
// second, and at every move while the user scrubs. Collapsed, it stands
// still, and opening finds it current.
TEST_F(PlayerViewsTest, TheNotchRebuildsForThePositionOnlyWhereItShows) {
    FakeScreens screens;
    screens.setScreens({FakeScreens::plain("Monitor", 1, QRectF(0, 0, 1920, 1080), 32)});
    const ScreenInfo screen = screens.list.front();
    NotchViewModel vm(&screen, {settings, queue, notifications, screens});
    NotchContentWidget widget(vm, settings, queue);
    widget.followPosition(music);
    int builds = 0;
    widget.setClosedContent([&](BuildContext&, const NotchEnvironment&) {
        ++builds;
        return Node();
    });
    widget.setOpenContent([&](BuildContext&, const NotchEnvironment&) {
        ++builds;
        return Node();
    });
    play(song("Long", 300, 10));
    queue.advance(2);
    // The builds caused by the start of playback are over by now and are not part of the count.
    builds = 0;
    queue.advance(3);
    EXPECT_EQ(builds, 0); // collapsed: nothing shows the position
    EXPECT_DOUBLE_EQ(music.displayedElapsed(), 10);

    vm.open();
    // 10 at the start, plus the 2 and the 3 seconds that passed while the notch was collapsed.
    EXPECT_NEAR(music.displayedElapsed(), 15, 1e-5);
    queue.advance(1);
    builds = 0;
    queue.advance(3);
    // One rebuild a second makes 3; a margin of one either way allows for where the seconds fall.
    // Five a second would make 15.
    EXPECT_GE(builds, 2);
    EXPECT_LE(builds, 4); // a rebuild a second, not five

    music.setScrubbing(true);
    // Drains whatever the start of scrubbing has queued, so that the count covers the three moves
    // alone.
    queue.runPending();
    builds = 0;
    // The three positions lie within one second, so a rebuild for each new second would not give
    // three. While scrubbing, each move has to show.
    for (double at : {20.2, 20.4, 20.6}) {
        music.setDisplayedElapsed(at);
        queue.runPending();
    }
    EXPECT_EQ(builds, 3);
    music.setScrubbing(false);
}

TEST_F(PlayerViewsTest, EmptyTrackShowsTheEmptyStateForTheChosenSource) {
    // This test starts no source itself, and the message names the chosen kind as it is stored in
    // the setting.
    for (MT type : {MT::browser, MT::spotify, MT::nowPlaying}) {
        settings.set(key::mediaController, type);
        auto h = player();
        EXPECT_TRUE(h->exists("player.empty"));
        EXPECT_FALSE(h->exists("player.transport"));
        EXPECT_TRUE(h->texts().contains("Nothing playing"));
        const QString message = "Start playing something in " + rawValue(type) + ".";
        EXPECT_EQ(h->find("player.emptyMessage")->data().text(), message);
        // The message wraps inside the column instead of running past it.
        EXPECT_LE(h->frame("player.emptyMessage").right(), h->frame("player").right() + 0.01);
        if (type == MT::browser) renderOnBlack(*h, "player_empty");
    }
}

// The now-playing service reads any media player, the chosen kind first:
// the message names what the user can start, not a source by its setting.
TEST_F(PlayerViewsTest, EmptyStateNamesWhatCanPlayWhenTheNowPlayingServiceReads) {
    sources.available = {MT::nowPlaying};
    // A browser and Spotify are named because the user can start something there. The other two
    // choices add nothing to "any media player" and share one sentence.
    const std::pair<MT, const char*> cases[] = {
        {MT::browser, "Start playing something in a browser tab or any media player."},
        {MT::spotify, "Start playing something in Spotify or any media player."},
        {MT::nowPlaying, "Start playing something in any media player."},
        {MT::appleMusic, "Start playing something in any media player."},
    };
    for (const auto& [type, message] : cases) {
        settings.set(key::mediaController, type);
        // Only the now-playing source is available, so it has to be the one that runs whatever
        // kind was chosen. The two asserts make sure of that before the message is read.
        music.activateController();
        ASSERT_NE(music.controller(), nullptr);
        ASSERT_EQ(music.controller()->type(), MT::nowPlaying);
        auto h = player();
        EXPECT_EQ(h->find("player.emptyMessage")->data().text(), message);
        EXPECT_LE(h->frame("player.emptyMessage").right(), h->frame("player").right() + 0.01);
        if (type == MT::browser) {
            renderOnBlack(*h, "player_empty_any_player");
            renderOnBlack(*h, "player_empty_any_player_1x", 1.0);
        }
    }
}

TEST_F(PlayerViewsTest, PlayingTrackShowsTitlesScrubberAndTransport) {
    play(song("Harbour Lights", 200, 50));
    auto h = player();
    EXPECT_TRUE(h->texts().contains("Harbour Lights"));
    EXPECT_TRUE(h->texts().contains("Ann"));
    // 50 of 200 seconds: 150 remain, which is 2:30, and the fill below is 50 / 200 = 0.25 of the
    // bar.
    EXPECT_EQ(h->find("player.elapsed")->data().text(), "0:50");
    EXPECT_EQ(h->find("player.remaining")->data().text(), "2:30");
    const double fill = h->frame("player.scrubber.fill").width(), whole = h->frame("player.scrubber").width();
    EXPECT_NEAR(fill, whole * 0.25, 0.01);
    // The icon stands for what a press would do, so a playing track shows the pause sign.
    EXPECT_EQ(h->find("player.playPause.icon")->data().symbolName(), "pause.fill");
    EXPECT_TRUE(h->exists("artwork.placeholder"));
    renderOnBlack(*h, "player_playing");

    // The commands go to the source.
    sources.log.clear();
    for (const char* tag : {"player.previous", "player.playPause", "player.next", "player.shuffle", "player.repeat"})
        h->clickOn(tag);
    EXPECT_EQ(sources.log, (std::vector<std::string>{"previousTrack Browser", "togglePlayPause Browser",
                                                     "nextTrack Browser", "toggleShuffle Browser",
                                                     "cycleRepeat Browser"}));
}

TEST_F(PlayerViewsTest, ScrubbingHoldsThePositionAndSeeksOnceOnRelease) {
    play(song("Tide", 100, 10));
    auto h = player();
    const QRectF bar = h->frame("player.scrubber");
    sources.log.clear();

    // Half of the bar on a track of 100 seconds is 50. The press alone takes hold of the position,
    // before any move.
    h->press(QPointF(bar.left() + bar.width() * 0.5, bar.center().y()));
    h->advance(0);
    EXPECT_TRUE(music.isScrubbing());
    EXPECT_NEAR(music.displayedElapsed(), 50, 1e-6);
    // The owner's ticks do not move the position while the pointer holds it.
    h->advance(1.0);
    EXPECT_NEAR(music.displayedElapsed(), 50, 1e-6);
    h->move(QPointF(bar.left() + bar.width() * 0.8, bar.center().y()));
    h->advance(0.5);
    EXPECT_NEAR(music.displayedElapsed(), 80, 1e-6);
    EXPECT_NEAR(h->frame("player.scrubber.fill").width(), bar.width() * 0.8, 0.01);
    // The source hears nothing during the drag; the one seek goes out on release.
    EXPECT_EQ(seeks(), 0);

    h->release(QPointF(bar.left() + bar.width() * 0.8, bar.center().y()));
    h->advance(0);
    EXPECT_FALSE(music.isScrubbing());
    EXPECT_EQ(seeks(), 1);
    // After the release the position stays where the pointer left it and does not fall back to the
    // 10 seconds the source last reported.
    EXPECT_NEAR(music.displayedElapsed(), 80, 1e-6);
}

TEST_F(PlayerViewsTest, TrackWithoutLengthShowsAHintInsteadOfTheScrubber) {
    struct Case {
        const char* name;
        double duration;
        bool hintSetting;
        MT source;
        const char* shown;
    };
    // Zero and NaN both count as no length. With the hint setting off there is an empty space;
    // with it on, the browser gets a hint that can be clicked and Spotify a notice. Half a second
    // is already a length, so the scrubber shows.
    const Case cases[] = {
        {"zero, hint off", 0, false, MT::browser, "player.hintSpace"},
        {"zero, browser", 0, true, MT::browser, "player.pageAccessHint"},
        {"zero, spotify", 0, true, MT::spotify, "player.noPosition"},
        {"NaN, browser", NAN, true, MT::browser, "player.pageAccessHint"},
        {"half a second", 0.5, true, MT::browser, "player.scrubber"},
    };
    for (const Case& c : cases) {
        settings.set(key::showPageAccessHint, c.hintSetting);
        sources.available = {c.source};
        settings.set(key::mediaController, c.source);
        // Both the available source and the chosen one are changed before this call, so that the
        // manager moves to the source of this case.
        music.activateController();
        music.injectPreviewTrack(song("Live", c.duration));
        auto h = player();
        // The four tags are checked in each case, so the expected one must be there and the other
        // three must not.
        for (const char* tag : {"player.hintSpace", "player.pageAccessHint", "player.noPosition", "player.scrubber"})
            EXPECT_EQ(h->exists(tag), std::string(tag) == c.shown) << c.name << " " << tag;
        if (std::string(c.shown) == "player.hintSpace") {
            EXPECT_EQ(h->frame("player.hintSpace").height(), 20);
        }
        if (std::string(c.shown) == "player.pageAccessHint") {
            h->clickOn("player.pageAccessHint");
            EXPECT_EQ(hintClicks, 1) << c.name;
            // Two of the cases show this hint, and each expects a count of exactly one.
            hintClicks = 0;
            renderOnBlack(*h, "player_page_access_hint");
        }
        if (std::string(c.shown) == "player.scrubber") {
            // Half a second on a range of one second.
            music.setDisplayedElapsed(0.5);
            h->advance(0);
            // On a range of its own half second the track would fill the whole bar here; half a
            // bar shows that the range is one second.
            EXPECT_NEAR(h->frame("player.scrubber.fill").width(), h->frame("player.scrubber").width() * 0.5, 0.01);
        }
    }
}

TEST_F(PlayerViewsTest, ShuffleAndRepeatButtonsShowTheirState) {
    struct Case {
        RepeatMode repeat;
        bool shuffled;
        bool repeatActive;
        bool badge;
        QString repeatDescribed; // what a reader hears beside "Repeat"
    };
    // Repeating all and repeating one both light the button, and the badge tells the second from
    // the first. In the last row repeat is on while shuffle is off, so the two buttons cannot be
    // sharing one state.
    const Case cases[] = {{RepeatMode::off, false, false, false, ""},
                          {RepeatMode::all, true, true, false, "All tracks"},
                          {RepeatMode::one, false, true, true, "One track"}};
    settings.set(key::useCustomAccentColor, true);
    settings.set(key::customAccentColor, QColor(255, 140, 0));
    // Read after both accent settings are in place, since the icons are compared with the colour
    // in force.
    const QColor accent = settings.effectiveAccentColor();
    for (const Case& c : cases) {
        TrackInfo t = song("Loop", 120);
        t.repeatMode = c.repeat;
        t.isShuffled = c.shuffled;
        music.injectPreviewTrack(t);
        auto h = player();
        const auto& p = h->host().presentation();
        EXPECT_EQ(p.color(*h->find("player.repeat.icon"), ui::Animated::fill, Qt::red), c.repeatActive ? accent : QColor(Qt::white))
            << rawValue(c.repeat).toStdString();
        EXPECT_EQ(p.color(*h->find("player.shuffle.icon"), ui::Animated::fill, Qt::red), c.shuffled ? accent : QColor(Qt::white));
        EXPECT_EQ(h->exists("player.repeat.badge"), c.badge);
        // A reader hears the states the icons show.
        const auto& repeat = *h->find("player.repeat")->data().accessibility;
        EXPECT_EQ(repeat.role, ui::AccessibleRole::toggle);
        EXPECT_EQ(repeat.checked, std::optional(c.repeatActive));
        // `checked` is the same for all tracks and one track, so the description has to carry the
        // difference that the badge shows to the eye.
        EXPECT_EQ(repeat.description, c.repeatDescribed);
        EXPECT_EQ(h->find("player.shuffle")->data().accessibility->checked, std::optional(c.shuffled));
        if (c.badge) renderOnBlack(*h, "player_repeat_one");
    }

    // Switched off: previous, play and next alone, in the middle of the row.
    settings.set(key::showShuffleAndRepeat, false);
    auto h = player();
    EXPECT_FALSE(h->exists("player.shuffle"));
    EXPECT_FALSE(h->exists("player.repeat"));
    const QRectF row = h->frame("player.transport");
    EXPECT_NEAR(h->frame("player.playPause").center().x(), row.center().x(), 0.5);
}

TEST_F(PlayerViewsTest, ElapsedPastTheEndLeavesNoRemainingTime) {
    music.injectPreviewTrack(song("Over", 60, 75));
    auto h = player();
    // 60 − 75 would be −15 seconds; the remaining time stops at zero and the fill at the full
    // width of the bar.
    EXPECT_EQ(h->find("player.remaining")->data().text(), "0:00");
    EXPECT_EQ(h->frame("player.scrubber.fill").width(), h->frame("player.scrubber").width());
}

TEST_F(PlayerViewsTest, ArtworkFillsItsSquareAndOpensThePlayingApp) {
    // A wide picture is cut to the square, not squeezed.
    auto art = std::make_shared<QImage>(60, 20, QImage::Format_RGB32);
    art->fill(QColor(30, 90, 200));
    TrackInfo t = song("Cover", 100);
    t.artwork = art;
    QPixmap icon(36, 36);
    icon.fill(QColor(40, 220, 60));
    apps.icon = QIcon(icon);
    music.injectPreviewTrack(t);
    auto h = player();
    const QRectF box = h->frame("artwork");
    EXPECT_EQ(box.size(), QSizeF(90, 90));
    const QImage img = renderOnBlack(*h, "player_artwork");
    // The centre alone would prove little. A picture fitted whole would be 90 × 30 and leave the
    // point near the top edge black; the point near the left edge shows that the width is filled
    // too.
    for (QPointF at : {box.center(), box.topLeft() + QPointF(8, 45), box.topLeft() + QPointF(45, 6)})
        EXPECT_EQ(pixelAt(img, at).blue(), 200) << at.x() << "," << at.y();
    // The rounded corner is cut away.
    EXPECT_LT(pixelAt(img, box.topLeft() + QPointF(0.5, 0.5)).blue(), 100);
    // The player's icon overhangs the bottom-right corner.
    EXPECT_EQ(pixelAt(img, box.bottomRight() + QPointF(-4, -4)).green(), 220);
    // At the same height but 20 points in from the right the picture shows again, so the icon
    // keeps to its corner.
    EXPECT_EQ(pixelAt(img, box.bottomRight() + QPointF(-20, -4)).blue(), 200);

    h->hoverOver("artwork");
    h->advance(0.3);
    EXPECT_TRUE(h->exists("artwork.hover"));
    EXPECT_NEAR(h->frame("artwork").width(), 90 * AlbumArtwork::hoverScale, 0.01);
    renderOnBlack(*h, "player_artwork_hovered");
    h->clickOn("artwork");
    EXPECT_EQ(apps.opened, QStringList{"org.example.Player"});

    // Without an application identifier the click does nothing...
    t.bundleIdentifier.reset();
    music.injectPreviewTrack(t);
    h->advance(0);
    h->clickOn("artwork");
    // Still the one entry from the click before.
    EXPECT_EQ(apps.opened.size(), 1);
    // ...unless the player can be brought forward.
    t.canRaise = true;
    // Sent with play() this time, because the raise command goes to a source and so needs one that
    // is running.
    play(t);
    h->advance(0);
    sources.log.clear();
    h->clickOn("artwork");
    EXPECT_EQ(sources.log, std::vector<std::string>{"raisePlayer Browser"});
    EXPECT_EQ(apps.opened.size(), 1);
}

TEST_F(PlayerViewsTest, LongAndRightToLeftTitlesStayInsideTheColumn) {
    // Hebrew first, so that the title starts right to left, then 60 letters without a break, so
    // that it cannot fit the column.
    play(song(QString::fromUtf8("שלום עולם ") + QString(60, QChar('x')), 200));
    auto h = player();
    h->advance(0.1);
    const QRectF column = h->frame("player");
    const QRectF title = h->frame("player.title");
    // Both edges are checked, because text that runs from right to left could spill over on the
    // left.
    EXPECT_LE(title.right(), column.right() + 0.01);
    EXPECT_GE(title.left(), column.left() - 0.01);
    // Title and artist are judged separately: the long title scrolls, while the short artist name
    // beside it stays still.
    EXPECT_TRUE(h->exists("player.title.scrolling"));
    EXPECT_FALSE(h->exists("player.artist.scrolling"));
    renderOnBlack(*h, "player_long_title");
}

} // namespace
} // namespace tw::test
