/*
 * Runs the playback owner against the real MPRIS service and players on a private bus. State
 * travels from a TestPlayer's signals and property reads through the service and its media source
 * to the track and artwork of MusicManager, and commands travel back to the player's `calls`.
 * PlaybackRoad builds that chain in order of dependency, and each test keeps it in an inner block
 * so that it is gone before the bus stops. The last test uses LinuxApps alone, for bus names that
 * come and go and for finding desktop entries.
 */
#include "app/core/settings.h"
#include "media/music_manager.h"
#include "platform/apps_linux.h"
#include "platform/mpris_now_playing.h"
#include "platform/qt_main_queue.h"
#include "support/child_services.h"
#include "support/fake_now_playing.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"
#include "support/temp_home.h"
#include "test_player.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// The service, the now-playing source and the playback owner on the
// test's bus, on a connection that closes after all of them.
struct PlaybackRoad {
    // Qt closes a connection only after its last reference is gone, so the destructor first swaps
    // `bus` for an empty one and then disconnects by name. The name is fixed, so two roads alive
    // at once would share one connection.
    struct Owner {
        explicit Owner(const QString& address) : bus(QDBusConnection::connectToBus(address, "owner")) {}
        ~Owner() {
            bus = QDBusConnection(QString());
            QDBusConnection::disconnectFromBus("owner");
        }
        QDBusConnection bus;
    };
    explicit PlaybackRoad(const QString& address) : owner(address) {}

    // The declaration order is the construction order, and later members are built from earlier
    // ones: settings from store and notifications, service from owner.bus, sources from service.
    // Being first, owner is also destroyed last, when the users of its connection are gone.
    Owner owner;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    QtMainQueue queue;
    MprisNowPlaying service{owner.bus};
    LinuxApps apps{owner.bus};
    SystemMediaSourceFactory sources{service, queue};
    RecordingNotches notches;
    // This depends on nearly everything above, so it has to stay last; moved up, it would be given
    // objects not yet built.
    MusicManager music{settings, queue, notifications, notches, sources, apps};
};

class PlaybackOverMpris : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }
    TempHome home;
    PrivateBus bus;
};

// The whole road on a bus of its own: a player, the service, the
// now-playing source and the playback owner with the default preference.
TEST_F(PlaybackOverMpris, FollowsAPlayerUntilItQuits) {
    {
        // The player is declared after the road in the same block, so it leaves first, then the
        // road, and the fixture's bus last.
        PlaybackRoad road(bus.address());
        MusicManager& music = road.music;
        // Playback starts before there is a player on the bus, so what follows also covers finding
        // one that appears later.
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
        // The player reports 30'000'000 µs, or 30.0 s, but the shown time runs on while playing,
        // so only a lower bound can be checked.
        EXPECT_GE(music.displayedElapsed(), 30.0);
        ASSERT_TRUE(music.artwork());
        // The cover is plain red, so the colour derived from it can be compared exactly.
        EXPECT_EQ(music.artworkColor(), QColor(Qt::red));

        // A pause shows at once and reaches the player; as this player
        // ignores it, the re-read shows it playing again...
        music.togglePlayPause();
        // Nothing is waited for between the call and this check, so the flip has to come from
        // togglePlayPause() itself and not from the player.
        EXPECT_FALSE(music.track().isPlaying);
        ASSERT_TRUE(waitFor([&] { return player->calls.contains("PlayPause"); }));
        // TestPlayer notes PlayPause but leaves its status at Playing, so a fresh read has to
        // overrule the state shown in advance.
        ASSERT_TRUE(waitFor([&] { return music.track().isPlaying; }));
        // ...until it pauses by itself.
        player->change("PlaybackStatus", "Paused");
        ASSERT_TRUE(waitFor([&] { return !music.track().isPlaying; }));

        player->quit();
        // Quitting must clear the track as well as the artwork; otherwise the last song would stay
        // on show with nothing behind it.
        ASSERT_TRUE(waitFor([&] { return music.track().isEmpty(); }));
        EXPECT_EQ(music.artwork(), nullptr);
    }
}

// Spotify and the browsers cannot be scripted here: choosing one of them
// follows its own MPRIS player while it is on the bus, whatever else plays.
TEST_F(PlaybackOverMpris, TheChosenPlayerKindIsFollowedOverOthers) {
    {
        PlaybackRoad road(bus.address());
        Settings& settings = road.settings;
        MprisNowPlaying& service = road.service;
        MusicManager& music = road.music;
        // The preference is set before start(), so the manager begins with it; the later changes
        // in this test reach a running manager.
        settings.set(key::mediaController, MediaControllerType::nowPlaying);
        music.start();

        auto spotify = std::make_unique<TestPlayer>(bus.address(), "spotify");
        spotify->status = "Paused";
        spotify->metadata = {{"xesam:title", "Spotify song"}};
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Spotify song"; }));
        auto vlc = std::make_unique<TestPlayer>(bus.address(), "vlc");
        // A TestPlayer begins as Stopped. Its title is in place before the change to Playing is
        // signalled, so the read that follows finds it.
        vlc->metadata = {{"xesam:title", "Local song"}};
        vlc->change("PlaybackStatus", "Playing");
        // The usual choice: the one that plays.
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Local song"; }));

        settings.set(key::mediaController, MediaControllerType::spotify);
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Spotify song"; }));
        // The setting names Spotify, yet the controller is still the now-playing one: the choice
        // only steers which player the service follows.
        EXPECT_EQ(music.controller()->type(), MediaControllerType::nowPlaying);
        EXPECT_FALSE(music.track().isPlaying);
        // The other one starts again and changes its track: still Spotify.
        vlc->change("PlaybackStatus", "Paused");
        // This title is assigned without a Metadata signal and must not show yet; it is what the
        // later fallback to vlc looks for.
        vlc->metadata = {{"xesam:title", "Next local song"}};
        vlc->change("PlaybackStatus", "Playing");
        spotify->metadata = {{"xesam:title", "Second Spotify song"}};
        spotify->change("Metadata", spotify->metadata);
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Second Spotify song"; }));
        EXPECT_EQ(service.currentPlayer(), "org.mpris.MediaPlayer2.spotify");
        music.togglePlayPause();
        ASSERT_TRUE(waitFor([&] { return spotify->calls.contains("PlayPause"); }));
        // The command must go to the followed player alone, although vlc is the one playing.
        EXPECT_TRUE(vlc->calls.isEmpty());

        // A browser instance for "Browser"; without one, the usual choice.
        settings.set(key::mediaController, MediaControllerType::browser);
        // No browser is on the bus, so the playing vlc is preferred to the paused Spotify player.
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Next local song"; }));
        // Once a browser appears it is followed although it is paused, and when it quits the
        // choice returns to vlc.
        auto firefox = std::make_unique<TestPlayer>(bus.address(), "firefox.instance_1_23");
        firefox->status = "Paused";
        firefox->metadata = {{"xesam:title", "Tab video"}};
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Tab video"; }));
        firefox->quit();
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Next local song"; }));

        // Spotify chosen but gone: the usual choice again.
        settings.set(key::mediaController, MediaControllerType::spotify);
        spotify->quit();
        ASSERT_TRUE(waitFor([&] { return service.currentPlayer() == "org.mpris.MediaPlayer2.vlc"; }));
        ASSERT_TRUE(waitFor([&] { return music.track().title == "Next local song"; }));
    }
}

TEST(LinuxApps, BusNamesAnnounceLaunchesAndDesktopFilesStayInTheirFolder) {
    TempHome home;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    {
        LinuxApps apps(QDBusConnection::connectToBus(bus.address(), "apps"));
        // The callback does not tell a launch from a quit, so one counter takes both: 1 after the
        // name is registered, 2 after it is given up.
        int changes = 0;
        auto subscription = apps.observeLaunchesAndQuits([&] { ++changes; });
        // The bus also gives this connection a unique name of its own after the subscription
        // began. The exact count of 1 below leaves no room for that name to be reported as a
        // launch.
        auto other = QDBusConnection::connectToBus(bus.address(), "other");
        ASSERT_TRUE(other.registerService("org.example.Launched"));
        ASSERT_TRUE(waitFor([&] { return changes == 1; }));
        other.unregisterService("org.example.Launched");
        ASSERT_TRUE(waitFor([&] { return changes == 2; }));
        QDBusConnection::disconnectFromBus("other");
    }
    // This waits until the block has ended, so that LinuxApps is destroyed before its connection
    // is closed by name.
    QDBusConnection::disconnectFromBus("apps");

    // The entry is put in the applications folder under the temporary home's data directory, so
    // the lookup does not depend on what the machine has installed.
    const QString folder = home.data() + "/applications";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile entry(folder + "/org.example.Player.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Player\nExec=true\nIcon=/no/such/icon.png\n");
    entry.close();
    EXPECT_EQ(LinuxApps::desktopFile("org.example.Player"), folder + "/org.example.Player.desktop");
    EXPECT_EQ(LinuxApps::desktopFile("missing.App"), QString());
    // Joined to the folder, this name would lead back to the entry just written, so the empty
    // result shows that the name itself is refused and not that nothing was found.
    EXPECT_EQ(LinuxApps::desktopFile("../applications/org.example.Player"), QString());
    EXPECT_EQ(LinuxApps::desktopFile(""), QString());
}

} // namespace
} // namespace tw::test
