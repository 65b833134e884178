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

// The whole road on a bus of its own: a player, the service, the
// now-playing source and the playback owner with the default preference.
TEST(PlaybackOverMpris, FollowsAPlayerUntilItQuits) {
    TempHome home;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "owner");
        MemoryDefaultsStore store;
        NotificationCenter notifications;
        Settings settings(store, notifications);
        QtMainQueue queue;
        MprisNowPlaying service(connection);
        LinuxApps apps(connection);
        SystemMediaSourceFactory sources(service, queue);
        RecordingNotches notches;
        MusicManager music(settings, queue, notifications, notches, sources, apps);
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
        music.togglePlayPause();
        EXPECT_FALSE(music.track().isPlaying);
        ASSERT_TRUE(waitFor([&] { return player->calls.contains("PlayPause"); }));
        ASSERT_TRUE(waitFor([&] { return music.track().isPlaying; }));
        // ...until it pauses by itself.
        player->change("PlaybackStatus", "Paused");
        ASSERT_TRUE(waitFor([&] { return !music.track().isPlaying; }));

        player->quit();
        ASSERT_TRUE(waitFor([&] { return music.track().isEmpty(); }));
        EXPECT_EQ(music.artwork(), nullptr);
    }
    QDBusConnection::disconnectFromBus("owner");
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
