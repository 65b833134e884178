#include "support/music_manager_fixture.h"

#include <gtest/gtest.h>
#include <optional>

namespace tw::test {
namespace {

using MT = MediaControllerType;
using Log = std::vector<std::string>;

TEST_F(MusicManagerTest, SourceSelection) {
    struct Case {
        MT preferred;
        std::set<MT> available;
        std::optional<MT> running;
        MT expected;
        Log calls; // start, stop and refresh only
    };
    const std::vector<Case> cases = {
        {MT::spotify, {MT::nowPlaying, MT::appleMusic}, {}, MT::nowPlaying, {"start Now Playing"}},
        {MT::spotify, {MT::appleMusic, MT::browser}, {}, MT::appleMusic, {"start Apple Music"}},
        {MT::browser, {}, {}, MT::browser, {"start Browser"}},
        {MT::browser, {MT::nowPlaying, MT::browser}, {}, MT::browser, {"start Browser"}},
        {MT::nowPlaying, {MT::nowPlaying}, MT::nowPlaying, MT::nowPlaying, {"refresh Now Playing"}},
        {MT::spotify, {MT::nowPlaying}, MT::nowPlaying, MT::nowPlaying, {"refresh Now Playing"}},
        {MT::appleMusic, {MT::appleMusic, MT::nowPlaying}, MT::nowPlaying, MT::appleMusic,
         {"stop Now Playing", "start Apple Music"}},
        {MT::browser, {}, MT::nowPlaying, MT::browser, {"stop Now Playing", "start Browser"}},
    };
    for (const Case& c : cases) {
        const std::string label = rawValue(c.preferred).toStdString() + " over " +
                                  (c.running ? rawValue(*c.running).toStdString() : "nothing");
        FakeSourceFactory factory;
        MusicManager owner(settings, queue, notifications, notches, factory, apps);
        if (c.running) {
            factory.available = {*c.running};
            store.setValue(key::mediaController.key(), rawValue(*c.running));
            owner.activateController();
            factory.log.clear();
        }
        factory.available = c.available;
        store.setValue(key::mediaController.key(), rawValue(c.preferred));
        owner.activateController();
        Log calls;
        std::copy_if(factory.log.begin(), factory.log.end(), std::back_inserter(calls), [](const std::string& s) {
            return s.rfind("start", 0) == 0 || s.rfind("stop", 0) == 0 || s.rfind("refresh", 0) == 0;
        });
        ASSERT_TRUE(owner.controller()) << label;
        EXPECT_EQ(owner.controller()->type(), c.expected) << label;
        EXPECT_EQ(calls, c.calls) << label;
    }
}

TEST_F(MusicManagerTest, ReselectsOnSettingAndOnceAfterABurstOfLaunches) {
    sources.available = {MT::nowPlaying};
    music.start();
    sources.log.clear();

    // A write of the setting re-selects on the next pass, once.
    settings.set(key::mediaController, MT::nowPlaying);
    EXPECT_TRUE(sources.log.empty());
    queue.runPending();
    EXPECT_EQ(sources.log, Log{"refresh Now Playing"});

    sources.log.clear();
    apps.launchOrQuit();
    queue.advance(0.3);
    apps.launchOrQuit();
    queue.advance(0.3);
    apps.launchOrQuit();
    queue.advance(0.45);
    EXPECT_TRUE(sources.log.empty());
    queue.advance(0.1);
    EXPECT_EQ(sources.log, Log{"refresh Now Playing"});
}

TEST_F(MusicManagerTest, ReadingsToAnnouncements) {
    sources.available = {MT::nowPlaying};
    music.start();
    const ShownAnnouncement musicPeek{ShownAnnouncement::sneakPeek, SneakContentType::music};
    const std::vector<ShownAnnouncement> once{musicPeek}, none;

    // First seen paused: the key is taken, so starting it announces nothing.
    active()->send(reading("A", false));
    active()->send(reading("A", true));
    EXPECT_EQ(left.take(), none);
    EXPECT_EQ(right.take(), none);

    // A new playing track with artwork: both collapsed notches, and colours.
    auto red = std::make_shared<const QImage>([] {
        QImage i(8, 8, QImage::Format_RGB32);
        i.fill(Qt::red);
        return i;
    }());
    active()->send(reading("B", true, red));
    EXPECT_EQ(left.take(), once);
    EXPECT_EQ(right.take(), once);
    EXPECT_EQ(music.artwork(), red);
    EXPECT_EQ(music.artworkColor(), QColor(Qt::red));

    // A change without artwork announces too and goes back to gray.
    active()->send(reading("C", true));
    EXPECT_EQ(left.take(), once);
    EXPECT_EQ(music.artwork(), nullptr);
    EXPECT_EQ(music.artworkColor(), MusicManager::standardGray());
    EXPECT_EQ(music.artworkSecondaryColor(), MusicManager::standardGray());

    // Empty title: never.
    TrackInfo untitled = reading("", true);
    untitled.artist = "Ann";
    active()->send(untitled);
    EXPECT_EQ(left.take(), none);

    // Only collapsed notches hear of it; the key is still taken while all are open.
    right.take();
    right.collapsed = false;
    active()->send(reading("D", true));
    EXPECT_EQ(left.take(), once);
    EXPECT_EQ(right.take(), none);
    left.collapsed = false;
    active()->send(reading("E", true));
    left.collapsed = right.collapsed = true;
    active()->send(reading("E", true));
    EXPECT_EQ(left.take(), none);
    EXPECT_EQ(right.take(), none);

    // The same title decomposed is no new track.
    active()->send(reading(QStringLiteral("Caf\u00e9"), true));
    EXPECT_EQ(left.take(), once);
    EXPECT_EQ(right.take(), once);
    active()->send(reading(QStringLiteral("Cafe\u0301"), true));
    EXPECT_EQ(left.take(), none);
    EXPECT_EQ(right.take(), none);

    // Announcements switched off.
    settings.set(key::enableSneakPeek, false);
    active()->send(reading("F", true));
    EXPECT_EQ(left.take(), none);
    EXPECT_EQ(right.take(), none);
}

TEST_F(MusicManagerTest, PositionExtrapolatesAndPublishesPastTheThreshold) {
    sources.available = {MT::nowPlaying};
    music.start();
    auto shown = music.watchPosition();
    TrackInfo t = reading("A", true);
    t.duration = 12;
    t.elapsed = 10;
    active()->send(t);
    EXPECT_DOUBLE_EQ(music.displayedElapsed(), 10);
    queue.advance(1.0);
    EXPECT_NEAR(music.displayedElapsed(), 11, 1e-5);
    queue.advance(5.0);
    EXPECT_DOUBLE_EQ(music.displayedElapsed(), 12); // capped at the end

    // No length: the position stands still.
    t.duration = 0;
    t.timestamp = queue.clock().now();
    active()->send(t);
    queue.advance(2.0);
    EXPECT_DOUBLE_EQ(music.displayedElapsed(), 10);

    // Paused: ticks correct the shown position only when it is off by more than 0.05.
    t.isPlaying = false;
    active()->send(t);
    music.setDisplayedElapsed(10.04);
    queue.advance(0.4);
    EXPECT_DOUBLE_EQ(music.displayedElapsed(), 10.04);
    music.setDisplayedElapsed(10.06);
    queue.advance(0.2);
    EXPECT_DOUBLE_EQ(music.displayedElapsed(), 10);
}

// Nothing ticks while no view shows the position; the first view to show it
// finds it current, and the last one to go stops the tick.
TEST_F(MusicManagerTest, PositionAdvancesOnlyWhileShown) {
    sources.available = {MT::nowPlaying};
    music.start();
    TrackInfo t = reading("A", true);
    t.duration = 100;
    t.elapsed = 10;
    active()->send(t);
    int moves = 0;
    QObject::connect(&music, &MusicManager::positionChanged, [&] { ++moves; });
    queue.advance(3.0);
    EXPECT_EQ(moves, 0);

    std::optional<FeedSubscription> first(music.watchPosition());
    EXPECT_NEAR(music.displayedElapsed(), 13, 1e-5);
    auto second = music.watchPosition();
    first.reset();
    queue.advance(1.0);
    EXPECT_NEAR(music.displayedElapsed(), 14, 1e-5);

    second.reset();
    moves = 0;
    queue.advance(2.0);
    EXPECT_EQ(moves, 0);
}

TEST_F(MusicManagerTest, ScrubbingBlocksWritesButNotTheIdleRule) {
    sources.available = {MT::nowPlaying};
    music.start();
    music.setScrubbing(true);
    music.setDisplayedElapsed(50);
    TrackInfo t = reading("", true);
    t.duration = 100;
    t.elapsed = 5;
    active()->send(t);
    queue.advance(1.0);
    EXPECT_DOUBLE_EQ(music.displayedElapsed(), 50);

    sources.log.clear();
    queue.advance(4.0);
    EXPECT_EQ(sources.log, Log{"refresh Now Playing"});
}

TEST_F(MusicManagerTest, ReselectsRoughlyEveryFourSecondsWhileEmpty) {
    sources.available = {MT::nowPlaying};
    music.start();
    sources.log.clear();
    queue.advance(4.1); // the count starts at the first tick
    EXPECT_TRUE(sources.log.empty());
    queue.advance(0.4);
    EXPECT_EQ(sources.log, Log{"refresh Now Playing"});
    queue.advance(4.0);
    EXPECT_EQ(sources.log.size(), 2u);

    // Something playing stops the count; nothing after it restarts it from scratch.
    active()->send(reading("A", true));
    sources.log.clear();
    queue.advance(10);
    EXPECT_TRUE(sources.log.empty());
    active()->send(reading("", false));
    queue.advance(3.9);
    EXPECT_TRUE(sources.log.empty());
    queue.advance(0.6);
    EXPECT_EQ(sources.log, Log{"refresh Now Playing"});
}

TEST_F(MusicManagerTest, IdleOwnerPublishesOnlyChangesAndArmsTimersOnlyForWork) {
    settings.set(key::enableSneakPeek, false); // announcements arm timers of their own
    sources.available = {MT::nowPlaying};
    music.start();
    queue.runPending();
    const int others = queue.pendingCount() - 1; // all but the owner's one-shot re-selection
    int published = 0;
    auto feed = music.observeTrack([&](const TrackInfo&) { ++published; });
    int changes = 0;
    QObject::connect(&music, &MusicManager::changed, [&] { ++changes; });

    // Nothing playing: the same empty reading again changes nothing; only the
    // one-shot re-selection is waiting.
    active()->send(reading("", false));
    EXPECT_EQ(published, 1);
    changes = 0;
    queue.advance(1.0);
    active()->send(reading("", false));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(queue.pendingCount() - others, 1);

    // Playing with a length while nothing shows the position: nothing ticks.
    TrackInfo t = reading("A", true);
    t.duration = 100;
    active()->send(t);
    EXPECT_EQ(published, 2);
    EXPECT_EQ(queue.pendingCount() - others, 0);

    // Shown: the tick runs; a repeat of the reading at the position the
    // owner expects is not published again.
    auto shown = music.watchPosition();
    EXPECT_EQ(queue.pendingCount() - others, 1);
    queue.advance(1.0);
    t.elapsed += 1.0;
    t.timestamp = queue.clock().now();
    active()->send(t);
    EXPECT_EQ(published, 2);

    // Paused: nothing left to move, nothing armed.
    t.isPlaying = false;
    active()->send(t);
    EXPECT_EQ(published, 3);
    queue.advance(0.2);
    EXPECT_EQ(queue.pendingCount() - others, 0);
}

TEST_F(MusicManagerTest, CommandsAreOptimisticAndRereadWhateverSourceIsActive) {
    sources.available = {MT::nowPlaying, MT::appleMusic};
    store.setValue(key::mediaController.key(), rawValue(MT::nowPlaying));
    music.start();
    TrackInfo t = reading("A", true);
    t.duration = 100;
    t.elapsed = 20;
    active()->send(t);
    auto shown = music.watchPosition();
    queue.advance(2.0);
    sources.log.clear();

    int published = 0;
    auto feed = music.observeTrack([&](const TrackInfo&) { ++published; });
    music.togglePlayPause();
    EXPECT_EQ(published, 3);
    EXPECT_FALSE(music.track().isPlaying);
    EXPECT_DOUBLE_EQ(music.track().elapsed, music.displayedElapsed());
    EXPECT_EQ(music.track().timestamp, queue.clock().now());
    queue.advance(1.0);
    EXPECT_NEAR(music.displayedElapsed(), 22, 1e-5); // stands still after the pause

    music.toggleShuffle();
    EXPECT_TRUE(music.track().isShuffled);

    // A switch of source within 0.35 s: the new one is asked again.
    settings.set(key::mediaController, MT::appleMusic);
    queue.advance(0.1);
    sources.log.clear();
    queue.advance(0.3);
    EXPECT_EQ(sources.log, (Log{"refresh Apple Music"}));
}

TEST_F(MusicManagerTest, CommandsWithoutASourceStillFlipTheTrack) {
    music.togglePlayPause();
    EXPECT_TRUE(music.track().isPlaying);
    queue.advance(0.5); // the re-read finds nothing to ask
    EXPECT_EQ(music.controller(), nullptr);
}

TEST_F(MusicManagerTest, PreviewTrackIsShownButNotAnnouncedOrRemembered) {
    sources.available = {MT::nowPlaying};
    music.start();
    TrackInfo t = reading("Preview", true);
    t.elapsed = 33;
    music.injectPreviewTrack(t);
    EXPECT_EQ(music.track().title, "Preview");
    EXPECT_DOUBLE_EQ(music.displayedElapsed(), 33);
    EXPECT_TRUE(left.take().empty());
    // The same track from a source is new to the owner.
    active()->send(t);
    EXPECT_EQ(left.take().size(), 1u);
}

// The player is raised where it can be, else its application is opened.
TEST_F(MusicManagerTest, OpensThePlayingApplicationWhenKnown) {
    sources.available = {MT::nowPlaying};
    music.start();
    music.openPlayingApp();
    struct Case {
        const char* label;
        bool canRaise;
        std::optional<QString> application;
        bool raised;
        QStringList opened;
    };
    const Case cases[] = {
        {"raisable, with its application", true, "org.example.Player", true, {}},
        {"not raisable", false, "org.example.Player", false, {"org.example.Player"}},
        {"raisable, no application known", true, std::nullopt, true, {}},
        {"neither", false, std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        TrackInfo t = reading("A", true);
        t.canRaise = c.canRaise;
        t.bundleIdentifier = c.application;
        active()->send(t);
        sources.log.clear();
        apps.opened.clear();
        EXPECT_EQ(music.canOpenPlayingApp(), c.raised || !c.opened.isEmpty()) << c.label;
        music.openPlayingApp();
        EXPECT_EQ(sources.log, c.raised ? std::vector<std::string>{"raisePlayer Now Playing"} : std::vector<std::string>{})
            << c.label;
        EXPECT_EQ(apps.opened, c.opened) << c.label;
    }
}

} // namespace
} // namespace tw::test
