/*
 * Drives a real mpv over its command socket and checks what the app makes of it: track, elapsed
 * time, announcements, fullscreen hiding and repeat mode. A command changes mpv, its MPRIS plugin
 * reports that on the private bus, and the road's service carries it to the music manager, whose
 * state the tests poll. Repeat also goes the other way, from the music manager to mpv. The tests
 * call play() before their first command and let the app's reads run out before a further change.
 */
#include "notch/fullscreen_media_detector.h"
#include "playback_road.h"
#include "support/fake_fullscreen_probe.h"
#include "support/fake_view_model_directory.h"
#include "support/mpv_player.h"
#include "support/view_model_fixture.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// The playback owner against a real mpv on the test's bus. Every change is
// made well after the app's last read, so only mpv's own signal can bring
// it; the time each took to show is printed.
class PlaybackOverMpv : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so a missing plugin fails each
        // test instead of skipping it.
        ASSERT_TRUE(bus.isRunning());
        ASSERT_FALSE(MpvPlayer::mprisPlugin().isEmpty()) << "mpv's MPRIS plugin (mpv-mpris) is not installed";
        // The expected titles are these names with ".wav" added, so renaming a file means changing
        // the tests too.
        for (const char* title : {"First song", "Second song", "Third song"}) {
            const QString path = home.path() + "/" + title + ".wav";
            ASSERT_TRUE(writeSilence(path, 300)) << title;
            files << path;
        }
        road = std::make_unique<PlaybackRoad>(bus.address());
        // Started before mpv exists, so the app has to notice the player when it appears on the
        // bus.
        road->music.start();
    }

    // mpv playing the first two files, as the app sees it.
    void play() {
        // The third file stays out of the playlist, so it can only be reached by loading it
        // explicitly.
        mpv = std::make_unique<MpvPlayer>(bus.address(), home.path() + "/mpv.socket", files.mid(0, 2));
        ASSERT_TRUE(mpv->isReady());
        ASSERT_TRUE(waitFor([&] { return track().title == "First song.wav" && track().isPlaying; }));
        // Comes last so that a read still under way cannot pick up the caller's first change in
        // place of the signal.
        ASSERT_TRUE(road->counted.readsAreOver());
    }

    const TrackInfo& track() const { return road->music.track(); }

    // Members are destroyed in reverse order: mpv goes first, then the road, and only then the bus
    // and the folder they use.
    TempHome home;
    PrivateBus bus;
    QStringList files;
    std::unique_ptr<PlaybackRoad> road;
    std::unique_ptr<MpvPlayer> mpv;
};

TEST_F(PlaybackOverMpv, TheTitleFollowsTheNextFile) {
    // A failed ASSERT inside play() only returns from play(); this wrapper is what ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(play());
    Latency next("title after playlist-next");
    ASSERT_TRUE(mpv->command({"playlist-next"}));
    ASSERT_TRUE(next.until([&] { return track().title == "Second song.wav"; }));
    EXPECT_TRUE(track().isPlaying);

    ASSERT_TRUE(road->counted.readsAreOver());
    Latency load("title after loadfile");
    ASSERT_TRUE(mpv->command({"loadfile", files[2]}));
    ASSERT_TRUE(load.until([&] { return track().title == "Third song.wav"; }));
}

TEST_F(PlaybackOverMpv, APauseStopsTheTrackAndPlayStartsIt) {
    ASSERT_NO_FATAL_FAILURE(play());
    Latency pause("not playing after set pause yes");
    ASSERT_TRUE(mpv->command({"set_property", "pause", true}));
    ASSERT_TRUE(pause.until([&] { return !track().isPlaying; }));
    // Taken only once the pause has shown. The later comparison is exact, so even a small advance
    // while the reads settle fails the test.
    const double shown = road->music.displayedElapsed();

    ASSERT_TRUE(road->counted.readsAreOver());
    EXPECT_EQ(road->music.displayedElapsed(), shown) << "a paused track stands still";
    Latency resume("playing after set pause no");
    ASSERT_TRUE(mpv->command({"set_property", "pause", false}));
    ASSERT_TRUE(resume.until([&] { return track().isPlaying; }));
}

TEST_F(PlaybackOverMpv, TheNextTrackIsAnnouncedOnCollapsedNotches) {
    road->notches[1].collapsed = false;
    ASSERT_NO_FATAL_FAILURE(play());
    // Drops what the first track announced; a leftover entry would end the wait below at once and
    // pass for the second track's.
    road->notches[0].take();
    road->notches[1].take();

    Latency announced("music announcement after playlist-next");
    ASSERT_TRUE(mpv->command({"playlist-next"}));
    ASSERT_TRUE(announced.until([&] { return !road->notches[0].shown.empty(); }));
    EXPECT_EQ(road->notches[0].shown.front(),
              (ShownAnnouncement{ShownAnnouncement::sneakPeek, SneakContentType::music, 0, QString(), std::nullopt}));
    EXPECT_EQ(track().title, "Second song.wav");
    EXPECT_TRUE(road->notches[1].shown.empty()) << "an open notch is not announced to";
}

TEST_F(PlaybackOverMpv, AFullscreenNotchShowsAgainWhenPlaybackPauses) {
    const QRectF frame(0, 0, 1920, 1080);
    FakeScreens screens;
    screens.list = {FakeScreens::plain("Left", 1, frame, 32)};
    FakeFocusFeed focus;
    CountingHaptics haptics;
    NotchViewModel notch(&screens.list.front(), {road->settings, road->queue, road->notifications, screens,
                                                 &road->music, &focus, &haptics});
    ListedViewModels notches;
    notches.list = {&notch};
    FakeFullscreenProbe probe;
    // The window fills the screen's whole frame and never changes, so only playback can hide or
    // show the notch.
    probe.windows = {{frame, true}};
    road->settings.set(key::hideNotchOption, HideNotchOption::nowPlayingOnly);
    // Declared after everything it is given, so it is destroyed before the notch, the probe and
    // the screens.
    FullscreenMediaDetector detector({road->settings, road->queue, screens, probe, notches, &road->music});
    detector.start();
    EXPECT_FALSE(notch.hiddenForFullscreen()) << "nothing plays yet";

    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_TRUE(waitFor([&] { return notch.hiddenForFullscreen(); }));
    Latency shown("notch shown after set pause yes");
    ASSERT_TRUE(mpv->command({"set_property", "pause", true}));
    ASSERT_TRUE(shown.until([&] { return !notch.hiddenForFullscreen(); }));

    ASSERT_TRUE(road->counted.readsAreOver());
    Latency hidden("notch hidden after set pause no");
    ASSERT_TRUE(mpv->command({"set_property", "pause", false}));
    ASSERT_TRUE(hidden.until([&] { return notch.hiddenForFullscreen(); }));
}

// mpv-mpris maps LoopStatus to mpv's loop-playlist and loop-file. Its
// Shuffle is shown as it reports it; the stand-in player covers setting it.
TEST_F(PlaybackOverMpv, RepeatIsSetOnMpvAndFollowsIt) {
    ASSERT_NO_FATAL_FAILURE(play());
    // The plugin may report Shuffle after the track; the app follows it there.
    EXPECT_TRUE(waitFor([&] { return track().isShuffled == mpv->mprisProperty("Shuffle").toBool(); }));
    EXPECT_EQ(track().repeatMode, RepeatMode::off);

    struct Step {
        RepeatMode mode;
        const char* loopPlaylist;
        const char* loopFile;
    };
    // The order is that of cycleRepeat starting from off: all, one, off. Each step builds on the
    // one before, and the last leaves both loops at "no", so setting loop-file afterwards is a
    // real change.
    for (const Step& step : {Step{RepeatMode::all, "inf", "no"}, Step{RepeatMode::one, "no", "inf"},
                             Step{RepeatMode::off, "no", "no"}}) {
        const std::string label = rawValue(step.mode).toStdString();
        road->music.cycleRepeat();
        ASSERT_TRUE(waitFor([&] { return track().repeatMode == step.mode; })) << label;
        const auto loopPlaylist = mpv->command({"get_property_string", "loop-playlist"});
        const auto loopFile = mpv->command({"get_property_string", "loop-file"});
        // Both replies are dereferenced below, so an empty one must stop the test here.
        ASSERT_TRUE(loopPlaylist && loopFile) << label;
        EXPECT_EQ(loopPlaylist->toString(), step.loopPlaylist) << label;
        EXPECT_EQ(loopFile->toString(), step.loopFile) << label;
    }

    ASSERT_TRUE(road->counted.readsAreOver());
    Latency loop("repeat one after set loop-file inf");
    // Here mpv makes the change itself: from off, loop-file "inf" has to show as repeat one
    // without any button press.
    ASSERT_TRUE(mpv->command({"set_property", "loop-file", "inf"}));
    ASSERT_TRUE(loop.until([&] { return track().repeatMode == RepeatMode::one; }));
}

} // namespace
} // namespace tw::test
