/*
 * Checks how MprisNowPlaying picks a player, reads it and commands it, using players that live on
 * a private bus. The fixture connects the service to that bus and collects the names of its
 * notifications in `posted`, while ask() turns one asynchronous read into a return value.
 * TestPlayer answers at once from its fields, and HeldPlayer keeps reads back so that a test can
 * change the choice of player in between. Because signals and replies travel over the bus, a test
 * waits for a visible effect before it goes on, and clears `posted` before a step whose
 * notifications it wants to judge.
 */
#include "platform/mpris_now_playing.h"
#include "platform/outside_text.h"
#include "support/child_services.h"
#include "support/temp_home.h"
#include "test_player.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <utility>

namespace tw::test {
namespace {

class MprisNowPlayingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.isRunning());
        // The connection name must be the one TearDown() disconnects, since Qt looks connections
        // up by name.
        service = std::make_unique<MprisNowPlaying>(QDBusConnection::connectToBus(bus.address(), "tarnwick"));
        ASSERT_TRUE(service->providesInfo());
        // One observer serves all three names and appends each arrival, so `posted` keeps their
        // order and repeats.
        for (const QString& name : {nowplaying::infoDidChange, nowplaying::isPlayingDidChange,
                                    nowplaying::applicationDidChange})
            subscriptions.push_back(
                service->notifications().observe(name, [this](const Notification& n) { posted << n.name; }));
    }
    void TearDown() override {
        // The order matters: subscriptions were taken from the service's notification centre, and
        // the service works on the connection, so each goes before what it depends on.
        subscriptions.clear();
        service.reset();
        QDBusConnection::disconnectFromBus("tarnwick");
    }

    // The status is assigned after the name is on the bus and without a signal, so the service can
    // learn it only by reading. EXPECT is used because gtest's ASSERT needs a function that
    // returns void.
    std::unique_ptr<TestPlayer> player(const QString& name, const QString& status) {
        auto p = std::make_unique<TestPlayer>(bus.address(), name);
        EXPECT_TRUE(p->isRegistered());
        p->status = status;
        return p;
    }

    // Starts a read and waits for its callback. If no answer arrives in time, the failure is
    // recorded and an empty Answer is returned, so the caller's own checks still run.
    NowPlaying::Answer ask() {
        std::optional<NowPlaying::Answer> answer;
        service->getNowPlayingInfo([&](const NowPlaying::Answer& a) { answer = a; });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
        return answer.value_or(NowPlaying::Answer{});
    }

    // Members are destroyed in reverse order, so the bus outlives the service even when a failed
    // SetUp() leaves things half built, and the temporary home outlives both.
    TempHome home;
    PrivateBus bus;
    std::unique_ptr<MprisNowPlaying> service;
    std::vector<NotificationCenter::Subscription> subscriptions;
    QStringList posted;
};

// One player serves all the cases. Its fields are overwritten without a signal, so each expected
// answer has to come from the read that ask() makes.
TEST_F(MprisNowPlayingTest, MapsPlayerPropertiesToAnswerKeys) {
    auto p = player("one", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.one"; }));

    struct Case {
        const char* label;
        QVariantMap metadata;
        QString status;
        double rate;
        NowPlaying::Answer expected;
    };
    // Whole answers are compared, so a key left out of `expected` must be missing from the result,
    // not merely empty. Microseconds become seconds: the position 1'500'000 gives 1.5 and the
    // length 5'000'000'000, too large for 32 bits, gives 5000.0. The rate is the player's own
    // while Playing and 0.0 otherwise, even though a paused player still reports 1.0. A cut text
    // keeps outsideTextLimit - 1 characters and an ellipsis, so it is exactly outsideTextLimit
    // long.
    const std::vector<Case> cases = {
        {"artist list, 64-bit length",
         {{"xesam:title", "Song"}, {"xesam:artist", QStringList{"Ann", "Bo"}}, {"xesam:album", "Disc"},
          {"mpris:length", qlonglong(5'000'000'000LL)}},
         "Playing", 1.0,
         {{nowplaying::titleKey, "Song"}, {nowplaying::artistKey, "Ann, Bo"}, {nowplaying::albumKey, "Disc"},
          {nowplaying::durationKey, 5000.0}, {nowplaying::elapsedTimeKey, 1.5},
          {nowplaying::playbackRateKey, 1.0}}},
        {"artist as one text, unsigned length, double speed",
         {{"xesam:title", "Live"}, {"xesam:artist", "Solo"}, {"mpris:length", qulonglong(2'000'000)}},
         "Playing", 2.0,
         {{nowplaying::titleKey, "Live"}, {nowplaying::artistKey, "Solo"}, {nowplaying::durationKey, 2.0},
          {nowplaying::elapsedTimeKey, 1.5}, {nowplaying::playbackRateKey, 2.0}}},
        {"missing keys, paused",
         {},
         "Paused", 1.0,
         {{nowplaying::elapsedTimeKey, 1.5}, {nowplaying::playbackRateKey, 0.0}}},
        {"length given as text is no length",
         {{"xesam:title", "T"}, {"mpris:length", "300"}},
         "Stopped", 1.0,
         {{nowplaying::titleKey, "T"}, {nowplaying::elapsedTimeKey, 1.5}, {nowplaying::playbackRateKey, 0.0}}},
        {"length past the 64-bit range is no length",
         {{"xesam:title", "T"}, {"mpris:length", 1e300}},
         "Stopped", 1.0,
         {{nowplaying::titleKey, "T"}, {nowplaying::elapsedTimeKey, 1.5}, {nowplaying::playbackRateKey, 0.0}}},
        {"unsigned length past the signed range is no length",
         {{"xesam:title", "T"}, {"mpris:length", std::numeric_limits<qulonglong>::max()}},
         "Stopped", 1.0,
         {{nowplaying::titleKey, "T"}, {nowplaying::elapsedTimeKey, 1.5}, {nowplaying::playbackRateKey, 0.0}}},
        {"length as a double in range",
         {{"xesam:title", "T"}, {"mpris:length", 4e6}},
         "Stopped", 1.0,
         {{nowplaying::titleKey, "T"}, {nowplaying::durationKey, 4.0}, {nowplaying::elapsedTimeKey, 1.5},
          {nowplaying::playbackRateKey, 0.0}}},
        {"texts of a megabyte are cut where they come in",
         {{"xesam:title", QString(1 << 20, 'T')}, {"xesam:artist", QStringList{QString(1 << 20, 'A')}},
          {"xesam:album", QString(1 << 20, 'D')}},
         "Playing", 1.0,
         {{nowplaying::titleKey, QString(outsideTextLimit - 1, 'T') + QChar(0x2026)},
          {nowplaying::artistKey, QString(outsideTextLimit - 1, 'A') + QChar(0x2026)},
          {nowplaying::albumKey, QString(outsideTextLimit - 1, 'D') + QChar(0x2026)},
          {nowplaying::elapsedTimeKey, 1.5}, {nowplaying::playbackRateKey, 1.0}}},
    };
    for (const Case& c : cases) {
        p->metadata = c.metadata;
        p->status = c.status;
        p->rate = c.rate;
        p->position = 1'500'000;
        EXPECT_EQ(ask(), c.expected) << c.label;
    }
}

TEST_F(MprisNowPlayingTest, ArtworkFromDataAndFileAddresses) {
    auto p = player("one", "Playing");
    ASSERT_TRUE(waitFor([&] { return !service->currentPlayer().isEmpty(); }));

    // The picture travels inside the address itself, so the expected bytes are just its base64
    // part decoded.
    p->metadata = {{"xesam:title", "A"}, {"mpris:artUrl", "data:image/png;base64,iVBORw0KGgo="}};
    EXPECT_EQ(ask().value(nowplaying::artworkDataKey).toByteArray(), QByteArray::fromBase64("iVBORw0KGgo="));

    const QString path = home.path() + "/cover.jpg";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("cover bytes");
    // Closing flushes QFile's buffer; without it the service could read an empty or partial cover.
    file.close();
    p->metadata = {{"xesam:title", "B"}, {"mpris:artUrl", QUrl::fromLocalFile(path).toString()}};
    EXPECT_EQ(ask().value(nowplaying::artworkDataKey).toByteArray(), QByteArray("cover bytes"));

    // An address of this scheme yields no artwork key at all, so a caller can test for the key
    // instead of for empty data.
    p->metadata = {{"xesam:title", "C"}, {"mpris:artUrl", "ftp://example.invalid/cover.jpg"}};
    EXPECT_FALSE(ask().contains(nowplaying::artworkDataKey));
}

TEST_F(MprisNowPlayingTest, CommandsReachThePlayer) {
    auto p = player("one", "Playing");
    ASSERT_TRUE(waitFor([&] { return !service->currentPlayer().isEmpty(); }));
    service->sendCommand(NowPlayingCommand::togglePlayPause);
    service->sendCommand(NowPlayingCommand::nextTrack);
    service->sendCommand(NowPlayingCommand::previousTrack);
    // The commands return before the player has seen them, so the count is awaited first and the
    // order compared afterwards.
    ASSERT_TRUE(waitFor([&] { return p->calls.size() == 3; }));
    EXPECT_EQ(p->calls, QStringList({"PlayPause", "Next", "Previous"}));

    // With a track id the position is set absolutely...
    posted.clear();
    // The track id has to be sent as a D-Bus object path. Waiting for infoDidChange makes sure the
    // service has taken in this metadata before it chooses between SetPosition and Seek.
    p->change("Metadata", QVariantMap{{"xesam:title", "A"},
                                      {"mpris:trackid", QVariant::fromValue(QDBusObjectPath("/track/7"))}});
    ASSERT_TRUE(waitFor([&] { return posted.contains(nowplaying::infoDidChange); }));
    // 42.5 s becomes 42'500'000 µs, sent together with the track id.
    service->setElapsedTime(42.5);
    ASSERT_TRUE(waitFor([&] { return p->calls.size() == 4; }));
    EXPECT_EQ(p->calls.last(), "SetPosition /track/7 42500000");

    // ...without one, relative to where the player stands.
    posted.clear();
    // The position is assigned before the signal so that it is in place for whatever read follows.
    // The new map replaces the old one whole, which is how the track id disappears.
    p->position = 40'000'000;
    p->change("Metadata", QVariantMap{{"xesam:title", "B"}});
    ASSERT_TRUE(waitFor([&] { return posted.contains(nowplaying::infoDidChange); }));
    // The target of 42'500'000 µs less the position of 40'000'000 µs gives the offset 2'500'000.
    service->setElapsedTime(42.5);
    ASSERT_TRUE(waitFor([&] { return p->calls.size() == 5; }));
    EXPECT_EQ(p->calls.last(), "Seek 2500000");

    // Targets and offsets that do not fit 64 bits are never sent.
    p->position = std::numeric_limits<qlonglong>::min();
    // The target alone would fit, as 64 bits reach about 9.2e18, but subtracting a position of
    // about -9.2e18 gives roughly 1.02e19. The next call fails earlier, because 1e300 s has no
    // 64-bit value in microseconds.
    service->setElapsedTime(1e12); // 1e18 µs minus the position overflows
    service->setElapsedTime(1e300);
    // A refused seek leaves nothing to wait for, so a command that does arrive marks the end.
    // mid(5) skips the five calls already checked.
    service->sendCommand(NowPlayingCommand::nextTrack);
    ASSERT_TRUE(waitFor([&] { return p->calls.size() >= 6; }));
    EXPECT_EQ(p->calls.mid(5), QStringList{"Next"});
}

// Walks two players through the rules of choice: the latest to start playing wins, a playing one
// beats a paused one, and with none playing the current one stays.
TEST_F(MprisNowPlayingTest, PlayerThatStartsPlayingTakesOver) {
    auto first = player("first", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.first"; }));
    auto second = player("second", "Paused");
    // A paused newcomer may be chosen for a moment until its state is read,
    // but the one playing wins.
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.first"; }));

    posted.clear();
    second->change("PlaybackStatus", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.second"; }));
    // This is checked without a further wait, so the notification has to be out by the time the
    // new choice can be seen.
    EXPECT_TRUE(posted.contains(nowplaying::applicationDidChange));

    // The chosen one pauses while the other still plays: the other is spoken for.
    posted.clear();
    second->change("PlaybackStatus", "Paused");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.first"; }));
    EXPECT_TRUE(posted.contains(nowplaying::applicationDidChange));

    // Both paused: the one that played last stays.
    posted.clear();
    first->change("PlaybackStatus", "Paused");
    // The current player should not change here, so it cannot serve as the condition; the play
    // state notification shows that the pause has been taken in.
    ASSERT_TRUE(waitFor([&] { return posted.contains(nowplaying::isPlayingDidChange); }));
    EXPECT_EQ(service->currentPlayer(), "org.mpris.MediaPlayer2.first");
    EXPECT_FALSE(posted.contains(nowplaying::applicationDidChange));

    // When it leaves, the other is spoken for.
    first->quit();
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.second"; }));
}

TEST(MprisPlayerKind, FromTheBusName) {
    // The part after the MPRIS prefix must equal a known name or continue with a dot:
    // "spotify.instance4321" counts as spotify, while "spotifyd" and "firefoxish" fall to `any`.
    // The last case has a known name but lacks the prefix.
    const std::vector<std::pair<QString, PreferredPlayer>> cases = {
        {"org.mpris.MediaPlayer2.spotify", PreferredPlayer::spotify},
        {"org.mpris.MediaPlayer2.spotify.instance4321", PreferredPlayer::spotify},
        {"org.mpris.MediaPlayer2.chromium.instance12345", PreferredPlayer::browser},
        {"org.mpris.MediaPlayer2.chrome.instance1", PreferredPlayer::browser},
        {"org.mpris.MediaPlayer2.firefox.instance_1_84", PreferredPlayer::browser},
        {"org.mpris.MediaPlayer2.brave", PreferredPlayer::browser},
        {"org.mpris.MediaPlayer2.vivaldi.instance7", PreferredPlayer::browser},
        {"org.mpris.MediaPlayer2.edge.instance9", PreferredPlayer::browser},
        {"org.mpris.MediaPlayer2.vlc", PreferredPlayer::any},
        {"org.mpris.MediaPlayer2.spotifyd", PreferredPlayer::any},
        {"org.mpris.MediaPlayer2.firefoxish", PreferredPlayer::any},
        {"org.example.spotify", PreferredPlayer::any},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(MprisNowPlaying::kindOfPlayer(name), kind) << name.toStdString();
}

// The preferred kind narrows the candidates first, and the usual rules then choose among those.
// With no candidate of that kind the preference has no effect, though it stays set.
TEST_F(MprisNowPlayingTest, APlayerOfThePreferredKindWinsWhileItIsThere) {
    auto other = player("other", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.other"; }));
    // None of the kind on the bus: the usual choice.
    service->setPreferredPlayer(PreferredPlayer::browser);
    EXPECT_EQ(service->currentPlayer(), "org.mpris.MediaPlayer2.other");

    posted.clear();
    // A paused browser displaces a playing player of another kind, so kind weighs more than play
    // state.
    auto browser = player("chromium.instance77", "Paused");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.chromium.instance77"; }));
    EXPECT_TRUE(posted.contains(nowplaying::applicationDidChange));
    // Among players of the kind, the usual choice.
    auto second = player("brave", "Paused");
    second->change("PlaybackStatus", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.brave"; }));

    // The preference is not touched while the browsers leave one by one, so the choice falls back
    // first to the remaining browser, although paused, and then to the playing player.
    second->quit();
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.chromium.instance77"; }));
    browser->quit();
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.other"; }));
    service->setPreferredPlayer(PreferredPlayer::spotify);
    EXPECT_EQ(service->currentPlayer(), "org.mpris.MediaPlayer2.other");
}

// A player whose property reads wait until the test lets them through.
class HeldPlayer : public QDBusVirtualObject {
public:
    HeldPlayer(const QString& address, const QString& name)
        : connection_(QDBusConnection::connectToBus(address, "held-" + name)), name_(name) {
        // As in TestPlayer, the object is registered before the name, because the service reads a
        // player as soon as it sees it.
        registered = connection_.registerVirtualObject("/org/mpris/MediaPlayer2", this) &&
                     connection_.registerService("org.mpris.MediaPlayer2." + name);
    }
    ~HeldPlayer() override {
        connection_.unregisterObject("/org/mpris/MediaPlayer2");
        QDBusConnection::disconnectFromBus("held-" + name_);
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        // Only GetAll is held back; any other call is reported as not handled.
        if (message.member() != QLatin1String("GetAll")) return false;
        // This keeps Qt from replying on its own when the handler returns. The caller goes on
        // waiting until answerAll() builds a reply from the stored message.
        message.setDelayedReply(true);
        held << message;
        return true;
    }
    void answerAll() {
        // The list is emptied before the replies go out, so each read is answered once and later
        // ones gather for the next call. The replies carry `properties` as they are now, not as
        // they were when the read came in.
        for (const QDBusMessage& m : std::exchange(held, {}))
            connection_.send(m.createReply(QVariant::fromValue(properties)));
    }

    bool registered = false;
    QVariantMap properties;
    QList<QDBusMessage> held;

private:
    QDBusConnection connection_;
    QString name_;
};

TEST_F(MprisNowPlayingTest, AReadFromAPlayerNoLongerChosenIsNotPublished) {
    HeldPlayer old(bus.address(), "old");
    ASSERT_TRUE(old.registered);
    old.properties = {{"PlaybackStatus", "Playing"}, {"Metadata", QVariantMap{{"xesam:title", "Old song"}}}};
    // The service reads a newly found player by itself, and that first read must be let through
    // before the player's state is known.
    ASSERT_TRUE(waitFor([&] { return old.held.size() == 1; }));
    old.answerAll();
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.old"; }));

    // A read of the old player is under way when a new one takes over.
    std::optional<NowPlaying::Answer> stale;
    service->getNowPlayingInfo([&](const NowPlaying::Answer& a) { stale = a; });
    ASSERT_TRUE(waitFor([&] { return old.held.size() == 1; }));
    // The new player's title is assigned silently and its start is signalled, which moves the
    // choice while the old player's read is still held.
    auto fresh = player("fresh", "Paused");
    fresh->metadata = {{"xesam:title", "New song"}};
    fresh->change("PlaybackStatus", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.fresh"; }));

    // The late reply carries "Old song". The callback must still run, so that its caller is not
    // left waiting, but with an empty answer.
    old.answerAll();
    ASSERT_TRUE(waitFor([&] { return stale.has_value(); }));
    EXPECT_TRUE(stale->isEmpty()) << "the old track came back";
    EXPECT_EQ(ask().value(nowplaying::titleKey), "New song");
}

TEST_F(MprisNowPlayingTest, LastPlayerLeavingAnswersNothingPlaying) {
    auto p = player("one", "Playing");
    p->metadata = {{"xesam:title", "Song"}, {"xesam:artist", "Ann"}};
    ASSERT_TRUE(waitFor([&] { return !service->currentPlayer().isEmpty(); }));
    EXPECT_EQ(ask().value(nowplaying::titleKey), "Song");

    posted.clear();
    p->quit();
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer().isEmpty(); }));
    EXPECT_TRUE(posted.contains(nowplaying::applicationDidChange));
    const auto answer = ask();
    // With no player left the answer still has content: blank texts and a rate of 0.0. That sets
    // it apart from the empty answer given for an outdated read.
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_EQ(answer.value(nowplaying::titleKey), QString());
    EXPECT_EQ(answer.value(nowplaying::artistKey), QString());
    EXPECT_EQ(answer.value(nowplaying::playbackRateKey), 0.0);

    // Commands with nobody to receive them go nowhere.
    service->sendCommand(NowPlayingCommand::togglePlayPause);
    // Nothing is asserted after these calls; the test asks only that they return normally with no
    // player on the bus.
    service->setElapsedTime(3);
}

} // namespace
} // namespace tw::test
