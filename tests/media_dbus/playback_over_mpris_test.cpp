#include "playback_road.h"
#include "support/fake_now_playing.h"
#include "support/temp_home.h"
#include "test_player.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

class PlaybackOverMpris : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }
    // A player on the test's bus that plays `title`.
    std::unique_ptr<TestPlayer> playing(const QString& name, const QString& title) {
        auto player = std::make_unique<TestPlayer>(bus.address(), name);
        player->status = "Playing";
        player->metadata = {{"xesam:title", title}};
        return player;
    }
    TempHome home;
    PrivateBus bus;
};

// The whole road on a bus of its own: a player, the service, the
// now-playing source and the playback owner with the default preference.
// Each change the player makes comes well after the app's last read, so
// only the player's own signal can bring it.
TEST_F(PlaybackOverMpris, FollowsAPlayerUntilItQuits) {
    {
        PlaybackRoad road(bus.address());
        MusicManager& music = road.music;
        music.start();
        ASSERT_TRUE(music.controller());
        EXPECT_EQ(music.controller()->type(), MediaControllerType::nowPlaying);

        auto player = std::make_unique<TestPlayer>(bus.address(), "vlc");
        player->status = "Playing";
        player->position = 30'000'000;
        player->metadata = {{"xesam:title", "Song"}, {"xesam:artist", QStringList{"Ann"}},
                            {"mpris:length", qlonglong(180'000'000)}, {"mpris:artUrl", "data:image/png;base64," + QString::fromLatin1(FakeNowPlaying::pngBytes(Qt::red).toBase64())}};
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Song"; }));
        EXPECT_TRUE(music.track().isPlaying);
        EXPECT_EQ(music.track().duration, 180.0);
        EXPECT_GE(music.displayedElapsed(), 30.0);
        ASSERT_TRUE(music.artwork());
        EXPECT_EQ(music.artworkColor(), QColor(Qt::red));

        // A pause shows at once and reaches the player; as this player
        // ignores it, the re-read shows it playing again...
        ASSERT_TRUE(road.counted.readsAreOver());
        music.togglePlayPause();
        EXPECT_FALSE(music.track().isPlaying);
        ASSERT_TRUE(waitFor([&] { return player->calls.contains("PlayPause"); }));
        ASSERT_TRUE(waitFor([&] { return music.track().isPlaying; }));
        // ...until it pauses by itself.
        ASSERT_TRUE(road.counted.readsAreOver());
        player->change("PlaybackStatus", "Paused");
        ASSERT_TRUE(waitFor([&] { return !music.track().isPlaying; }));

        ASSERT_TRUE(road.counted.readsAreOver());
        player->change("Metadata", QVariantMap{{"xesam:title", "Next song"}, {"xesam:artist", QStringList{"Bo"}}});
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Next song"; }));
        EXPECT_EQ(music.track().artist, "Bo");
        EXPECT_EQ(music.artwork(), nullptr);

        player->quit();
        ASSERT_TRUE(waitFor([&] { return music.track().isEmpty(); }));
    }
}

// Choosing Spotify or the browser, which cannot be scripted here, leans
// toward that kind's own MPRIS player; one that plays always comes first.
TEST_F(PlaybackOverMpris, TheChosenKindLeadsAmongPlayersThatPlayAlike) {
    {
        PlaybackRoad road(bus.address());
        Settings& settings = road.settings;
        MprisNowPlaying& service = road.service;
        MusicManager& music = road.music;
        settings.set(key::mediaController, MediaControllerType::spotify);
        music.start();

        auto spotify = std::make_unique<TestPlayer>(bus.address(), "spotify");
        spotify->status = "Paused";
        spotify->metadata = {{"xesam:title", "Spotify song"}};
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Spotify song"; }));
        EXPECT_EQ(music.controller()->type(), MediaControllerType::nowPlaying);
        // Another player that plays outranks the paused one of the chosen kind.
        auto vlc = std::make_unique<TestPlayer>(bus.address(), "vlc");
        vlc->metadata = {{"xesam:title", "Local song"}};
        ASSERT_TRUE(waitFor([&] { return vlc->reads > 0; }));
        vlc->change("PlaybackStatus", "Playing");
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Local song"; }));

        // Both play: the chosen kind, even when the other starts again later.
        spotify->change("PlaybackStatus", "Playing");
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Spotify song"; }));
        vlc->change("PlaybackStatus", "Paused");
        vlc->change("PlaybackStatus", "Playing");
        ASSERT_TRUE(road.counted.readsAreOver());
        EXPECT_EQ(service.currentPlayer(), "org.mpris.MediaPlayer2.spotify");
        music.togglePlayPause();
        ASSERT_TRUE(waitFor([&] { return spotify->calls.contains("PlayPause"); }));
        EXPECT_TRUE(vlc->calls.isEmpty());

        // Both paused: the chosen kind again, though the other paused last.
        spotify->change("PlaybackStatus", "Paused");
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Local song"; }));
        vlc->change("PlaybackStatus", "Paused");
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Spotify song"; }));

        // The browser chosen: a paused tab of its own leads the paused players...
        settings.set(key::mediaController, MediaControllerType::browser);
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Local song"; }));
        auto firefox = std::make_unique<TestPlayer>(bus.address(), "firefox.instance_1_23");
        firefox->status = "Paused";
        firefox->metadata = {{"xesam:title", "Tab video"}};
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Tab video"; }));
        // ...but never holds the notch while another player plays.
        vlc->change("PlaybackStatus", "Playing");
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Local song"; }));
    }
}

// A player that has shuffle and repeat shows them and takes them from the
// buttons; one that does not, or does not let them be set, is left alone.
TEST_F(PlaybackOverMpris, ShuffleAndRepeatGoThroughThePlayer) {
    {
        PlaybackRoad road(bus.address());
        MusicManager& music = road.music;
        music.start();
        auto player = std::make_unique<TestPlayer>(bus.address(), "vlc");
        player->status = "Playing";
        player->metadata = {{"xesam:title", "Song"}};
        player->extra = {{"Shuffle", true}, {"LoopStatus", "Track"}, {"CanControl", true}};
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Song"; }));
        EXPECT_TRUE(music.track().isShuffled);
        EXPECT_EQ(music.track().repeatMode, RepeatMode::one);

        music.toggleShuffle();
        ASSERT_TRUE(waitFor([&] { return player->calls.contains("Set Shuffle false"); }));
        ASSERT_TRUE(waitFor([&] { return !music.track().isShuffled; }));
        for (const auto& [status, mode] : {std::pair{"None", RepeatMode::off}, std::pair{"Playlist", RepeatMode::all},
                                           std::pair{"Track", RepeatMode::one}}) {
            music.cycleRepeat();
            ASSERT_TRUE(waitFor([&] { return player->calls.contains(QString("Set LoopStatus ") + status); })) << status;
            ASSERT_TRUE(waitFor([&, mode = mode] { return music.track().repeatMode == mode; })) << status;
        }
        // Changed on the player, well after the app's last read.
        ASSERT_TRUE(road.counted.readsAreOver());
        player->change("LoopStatus", "Playlist");
        ASSERT_TRUE(waitFor([&] { return music.track().repeatMode == RepeatMode::all; }));
        ASSERT_TRUE(road.counted.readsAreOver());
        player->change("Shuffle", true);
        ASSERT_TRUE(waitFor([&] { return music.track().isShuffled; }));

        // No control: the buttons end where they were and nothing is set.
        player->change("CanControl", false);
        ASSERT_TRUE(road.counted.readsAreOver());
        player->calls.clear();
        music.toggleShuffle();
        music.cycleRepeat();
        music.nextTrack();
        ASSERT_TRUE(waitFor([&] { return player->calls.contains("Next"); }));
        ASSERT_TRUE(road.counted.readsAreOver());
        EXPECT_EQ(player->calls, QStringList{"Next"});
        EXPECT_TRUE(music.track().isShuffled);
        EXPECT_EQ(music.track().repeatMode, RepeatMode::all);
    }
}

// A seek made in a player whose Position reads lag its Seeked signal by
// 50 ms: the notch shows where the signal said, and moves on from there.
TEST_F(PlaybackOverMpris, ASeekMadeInThePlayerShowsWhereItWent) {
    {
        PlaybackRoad road(bus.address());
        MusicManager& music = road.music;
        music.start();
        const FeedSubscription shown = music.watchPosition(); // as the open player does

        auto player = playing("vlc", "Song");
        player->position = 6'000'000;
        player->metadata.insert("mpris:length", qlonglong(180'000'000));
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Song"; }));
        ASSERT_TRUE(road.counted.readsAreOver());

        QElapsedTimer sinceSeek;
        sinceSeek.start();
        player->seekInPlayer(70'000'000, 50);
        waitFor([&] { return sinceSeek.elapsed() >= 1000; });
        std::printf("[ measure  ] position shown %lld ms after a seek to 70 s made in the player: %.2f s\n",
                    static_cast<long long>(sinceSeek.elapsed()), music.displayedElapsed());
        std::fflush(stdout);
        ASSERT_TRUE(road.counted.readsAreOver());
        EXPECT_NEAR(music.displayedElapsed(), 70.0 + sinceSeek.elapsed() / 1000.0, 0.5);
    }
}

// One player stops for a moment on each track change while a second
// plays. Whichever of them the notch speaks for, it stays there.
TEST_F(PlaybackOverMpris, ABriefStopBetweenTracksKeepsTheNotchOnItsPlayer) {
    {
        PlaybackRoad road(bus.address());
        MusicManager& music = road.music;
        music.start();
        QStringList given; // every track the notch was given, in order
        const FeedSubscription watch = music.observeTrack([&](const TrackInfo& t) {
            if (given.isEmpty() || given.last() != t.title) given << t.title;
        });
        auto hopper = playing("hopper", "Hop 0");
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Hop 0"; }));
        auto steady = std::make_unique<TestPlayer>(bus.address(), "steady");
        steady->metadata = {{"xesam:title", "Steady song"}};
        ASSERT_TRUE(waitFor([&] { return steady->reads > 0; }));
        steady->change("PlaybackStatus", "Playing");
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Steady song"; }));
        ASSERT_TRUE(road.counted.readsAreOver(1.0));
        const auto hops = [](const QStringList& titles) { return titles.filter(QRegularExpression("^Hop ")).size(); };

        // The steady one started later: the other's track changes leave the notch with it.
        given.clear();
        int onSteady = 0;
        for (int i = 1; i <= 10; ++i) {
            hopper->changeTrackWithStop({{"xesam:title", QString("Hop %1").arg(i)}}, 100);
            ASSERT_TRUE(road.counted.readsAreOver(1.0));
            if (music.track().title == "Steady song") ++onSteady;
        }
        std::printf("[ measure  ] 10 track changes of the other player: the notch stayed on the one that "
                    "started later after %d, showed the other's tracks %lld times\n",
                    onSteady, static_cast<long long>(hops(given)));
        EXPECT_EQ(onSteady, 10);
        EXPECT_EQ(hops(given), 0);

        // Started again, the hopper has the notch: its own track changes keep it there.
        hopper->change("PlaybackStatus", "Paused");
        hopper->change("PlaybackStatus", "Playing");
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Hop 10"; }));
        ASSERT_TRUE(road.counted.readsAreOver(1.0));
        road.notches[0].take();
        given.clear();
        int onHopper = 0;
        for (int i = 11; i <= 20; ++i) {
            const QString title = QString("Hop %1").arg(i);
            hopper->changeTrackWithStop({{"xesam:title", title}}, 100);
            ASSERT_TRUE(waitFor([&] { return music.track().title == title; })) << i;
            ASSERT_TRUE(road.counted.readsAreOver(1.0));
            if (music.track().title == title) ++onHopper;
        }
        const auto announced = road.notches[0].take().size();
        std::printf("[ measure  ] 10 track changes of the player the notch speaks for: on it after %d, the "
                    "other's track shown %lld times, %zu announcements\n",
                    onHopper, static_cast<long long>(given.count("Steady song")), announced);
        EXPECT_EQ(onHopper, 10);
        EXPECT_EQ(given.count("Steady song"), 0);
        EXPECT_EQ(announced, 10u) << "one announcement for each track";
    }
}

// The artwork brings the player forward where it can be raised, otherwise
// opens its desktop entry; the entry's icon shows on the artwork.
TEST_F(PlaybackOverMpris, TheArtworkRaisesThePlayerOrOpensItsDesktopEntry) {
    const QString folder = home.data() + "/applications";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString icon = home.path() + "/player-icon.png";
    QFile iconFile(icon);
    ASSERT_TRUE(iconFile.open(QIODevice::WriteOnly));
    iconFile.write(FakeNowPlaying::pngBytes(Qt::green));
    iconFile.close();
    const QString opened = home.path() + "/opened";
    QFile entry(folder + "/org.example.Player.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(QString("[Desktop Entry]\nType=Application\nName=Player\nExec=touch %1\nIcon=%2\n")
                    .arg(opened, icon).toUtf8());
    entry.close();
    {
        PlaybackRoad road(bus.address());
        MusicManager& music = road.music;
        music.start();

        auto raisable = playing("raisable", "Raisable");
        raisable->application = {{"CanRaise", true}, {"DesktopEntry", "org.example.Player"}};
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Raisable"; }));
        ASSERT_TRUE(waitFor([&] { return !music.sourceAppIcon().isNull(); }));
        music.openPlayingApp();
        ASSERT_TRUE(waitFor([&] { return raisable->calls.contains("Raise"); }));
        raisable->quit();

        auto fixed = playing("fixed", "Fixed");
        fixed->application = {{"CanRaise", false}, {"DesktopEntry", "org.example.Player"}};
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Fixed"; }));
        ASSERT_TRUE(waitFor([&] { return music.track().bundleIdentifier == "org.example.Player"; }));
        music.openPlayingApp();
        music.nextTrack();
        ASSERT_TRUE(waitFor([&] { return fixed->calls.contains("Next"); }));
        EXPECT_EQ(fixed->calls, QStringList{"Next"}) << "a player that cannot be raised is not asked to";
        EXPECT_TRUE(waitFor([&] { return QFile::exists(opened); })) << "its desktop entry was not opened";
    }
}

TEST(LinuxApps, BusNamesAnnounceLaunchesAndDesktopFilesStayInTheirFolder) {
    TempHome home;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    {
        LinuxApps apps(QDBusConnection::connectToBus(bus.address(), "apps"));
        int changes = 0;
        auto subscription = apps.observeLaunchesAndQuits([&] { ++changes; });
        auto other = QDBusConnection::connectToBus(bus.address(), "other");
        ASSERT_TRUE(other.registerService("org.example.Launched"));
        ASSERT_TRUE(waitFor([&] { return changes == 1; }));
        other.unregisterService("org.example.Launched");
        ASSERT_TRUE(waitFor([&] { return changes == 2; }));
        QDBusConnection::disconnectFromBus("other");
    }
    QDBusConnection::disconnectFromBus("apps");

    const QString folder = home.data() + "/applications";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile entry(folder + "/org.example.Player.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Player\nExec=true\nIcon=/no/such/icon.png\n");
    entry.close();
    EXPECT_EQ(LinuxApps::desktopFile("org.example.Player"), folder + "/org.example.Player.desktop");
    EXPECT_EQ(LinuxApps::desktopFile("missing.App"), QString());
    EXPECT_EQ(LinuxApps::desktopFile("../applications/org.example.Player"), QString());
    EXPECT_EQ(LinuxApps::desktopFile(""), QString());
}

} // namespace
} // namespace tw::test
