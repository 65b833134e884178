/*
 * Runs MprisNowPlaying against test players on a private bus and checks which player it speaks
 * for, what it answers and which calls reach that player. Two kinds of time are at work: bus
 * messages arrive in real time and are waited for with waitFor(), while the settle time and the
 * progress of a playing track run on a queue that is advanced by hand. A change in a player may
 * move the choice, which shows in currentPlayer() and in the posted notifications; ask() then
 * gives the answer for the chosen one. The plain tests at MprisPlayerKind and MprisPlayerChoice
 * cover naming and ranking without a bus.
 */
#include "platform/dbus/mpris_now_playing.h"
#include "platform/dbus/mpris_player_choice.h"
#include "platform/manual_main_queue.h"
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
        // The connection gets a name of its own, by which TearDown closes it again.
        service = std::make_unique<MprisNowPlaying>(QDBusConnection::connectToBus(bus.address(), "tarnwick"), queue);
        ASSERT_TRUE(service->providesInfo());
        // It finds the players on the queue's next turn.
        queue.runPending();
        // Observed only after the first turn, so `posted` holds nothing of the start itself.
        for (const QString& name : {nowplaying::infoDidChange, nowplaying::isPlayingDidChange,
                                    nowplaying::applicationDidChange})
            subscriptions.push_back(
                service->notifications().observe(name, [this](const Notification& n) { posted << n.name; }));
    }
    void TearDown() override {
        // The order matters: the subscriptions belong to the service's notification centre and go
        // first, then the service that uses the connection, and the connection last.
        subscriptions.clear();
        service.reset();
        QDBusConnection::disconnectFromBus("tarnwick");
    }

    // Puts a player on the bus; `name` is the part that follows "org.mpris.MediaPlayer2." in its
    // bus name. The service learns of it later, so callers wait for currentPlayer() or for the
    // player's `reads` before they rely on it.
    std::unique_ptr<TestPlayer> player(const QString& name, const QString& status) {
        auto p = std::make_unique<TestPlayer>(bus.address(), name);
        EXPECT_TRUE(p->isRegistered());
        p->status = status;
        return p;
    }

    // Makes the asynchronous request look like a call: it waits until the callback has run and
    // returns what it was given. Due work on the queue is run, but the clock does not move, so an
    // ask() by itself never ends a settle time.
    NowPlaying::Answer ask() {
        std::optional<NowPlaying::Answer> answer;
        service->getNowPlayingInfo([&](const NowPlaying::Answer& a) { answer = a; });
        // Bus traffic comes in real time, an answer without a player on the queue's turn.
        EXPECT_TRUE(waitFor([&] {
            queue.runPending();
            return answer.has_value();
        }));
        // Reached without an answer only when the wait has failed; the test is then marked as
        // failed and goes on with an empty map.
        return answer.value_or(NowPlaying::Answer{});
    }

    // The full bus name of the player spoken for, or an empty text when there is none.
    QString current() const { return service->currentPlayer(); }

    TempHome home;
    PrivateBus bus;
    // Bus traffic runs in real time; the settle time and the passing of
    // playing time run on this clock.
    ManualMainQueue queue;
    std::unique_ptr<MprisNowPlaying> service;
    std::vector<NotificationCenter::Subscription> subscriptions;
    QStringList posted;
};

TEST_F(MprisNowPlayingTest, MapsPlayerPropertiesToAnswerKeys) {
    auto p = player("one", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.one"; }));

    struct Case {
        const char* label;
        QVariantMap metadata;
        QString status;
        double rate;
        // Compared as a whole map, so a key that should have been left out fails the case just as
        // a wrong value does.
        NowPlaying::Answer expected;
        // Properties that only some players have, such as Shuffle and LoopStatus. Left empty,
        // their keys must be missing from the answer.
        QVariantMap extra = {};
    };
    // MPRIS counts in microseconds and the answer in seconds: a length of 5'000'000'000 becomes
    // 5000.0 and the position of 1'500'000 becomes 1.5. The rate is the player's own only while it
    // plays, else 0.0. A value of the wrong type or out of range drops its key and leaves the
    // others alone. A long text keeps one character less than the limit and ends in an ellipsis,
    // which fills the limit exactly.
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
        {"shuffle on, loop of one track",
         {{"xesam:title", "T"}}, "Stopped", 1.0,
         {{nowplaying::titleKey, "T"}, {nowplaying::elapsedTimeKey, 1.5}, {nowplaying::playbackRateKey, 0.0},
          {nowplaying::shuffleKey, true}, {nowplaying::repeatModeKey, "one"}},
         {{"Shuffle", true}, {"LoopStatus", "Track"}}},
        {"shuffle off, loop of the playlist",
         {{"xesam:title", "T"}}, "Stopped", 1.0,
         {{nowplaying::titleKey, "T"}, {nowplaying::elapsedTimeKey, 1.5}, {nowplaying::playbackRateKey, 0.0},
          {nowplaying::shuffleKey, false}, {nowplaying::repeatModeKey, "all"}},
         {{"Shuffle", false}, {"LoopStatus", "Playlist"}}},
        {"no loop",
         {{"xesam:title", "T"}}, "Stopped", 1.0,
         {{nowplaying::titleKey, "T"}, {nowplaying::elapsedTimeKey, 1.5}, {nowplaying::playbackRateKey, 0.0},
          {nowplaying::repeatModeKey, "off"}},
         {{"LoopStatus", "None"}}},
        {"shuffle as a text, an unknown loop status: neither",
         {{"xesam:title", "T"}}, "Stopped", 1.0,
         {{nowplaying::titleKey, "T"}, {nowplaying::elapsedTimeKey, 1.5}, {nowplaying::playbackRateKey, 0.0}},
         {{"Shuffle", "true"}, {"LoopStatus", "track"}}},
    };
    // One player goes through all cases, so a value left over from the case before would show as
    // well, for instance a title in the case without metadata.
    for (const Case& c : cases) {
        p->metadata = c.metadata;
        p->status = c.status;
        p->rate = c.rate;
        p->extra = c.extra;
        p->position = 1'500'000;
        // A stop right after playing may still be a track change: let it settle.
        ask();
        // The first ask() lets the service see the new status, which starts the settle time; this
        // ends it. Without it the stopped cases would still answer with a playing rate.
        queue.advance(MprisNowPlaying::settleTime);
        EXPECT_EQ(ask(), c.expected) << c.label;
    }
}

TEST_F(MprisNowPlayingTest, ArtworkFromDataAndFileAddresses) {
    auto p = player("one", "Playing");
    ASSERT_TRUE(waitFor([&] { return !service->currentPlayer().isEmpty(); }));

    p->metadata = {{"xesam:title", "A"}, {"mpris:artUrl", "data:image/png;base64,iVBORw0KGgo="}};
    EXPECT_EQ(ask().value(nowplaying::artworkDataKey).toByteArray(), QByteArray::fromBase64("iVBORw0KGgo="));

    const QString path = home.path() + "/cover.jpg";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("cover bytes");
    // Closing writes the buffered bytes out, so that the service finds the whole file when it
    // reads it.
    file.close();
    p->metadata = {{"xesam:title", "B"}, {"mpris:artUrl", QUrl::fromLocalFile(path).toString()}};
    EXPECT_EQ(ask().value(nowplaying::artworkDataKey).toByteArray(), QByteArray("cover bytes"));

    p->metadata = {{"xesam:title", "C"}, {"mpris:artUrl", "ftp://example.invalid/cover.jpg"}};
    // An address that gives nothing leaves the key out altogether; it does not put empty bytes in
    // the answer.
    EXPECT_FALSE(ask().contains(nowplaying::artworkDataKey));
}

TEST_F(MprisNowPlayingTest, CommandsReachThePlayer) {
    auto p = player("one", "Playing");
    ASSERT_TRUE(waitFor([&] { return !service->currentPlayer().isEmpty(); }));
    service->sendCommand(NowPlayingCommand::togglePlayPause);
    service->sendCommand(NowPlayingCommand::nextTrack);
    service->sendCommand(NowPlayingCommand::previousTrack);
    // The calls cross the bus on their own time, so their number is waited for before their order
    // is compared.
    ASSERT_TRUE(waitFor([&] { return p->calls.size() == 3; }));
    EXPECT_EQ(p->calls, QStringList({"PlayPause", "Next", "Previous"}));

    // With a track id the position is set absolutely, once the track (with
    // its id: both come in one change) has arrived; other changes, such as
    // the root interface's, say nothing of that.
    const auto showing = [&](const char* title) {
        // Asks again and again until the title has arrived. From then on the service also knows
        // whether the track has an id, which decides how the next seek is sent.
        return waitFor([&] { return ask().value(nowplaying::titleKey).toString() == QLatin1String(title); });
    };
    p->change("Metadata", QVariantMap{{"xesam:title", "A"},
                                      {"mpris:trackid", QVariant::fromValue(QDBusObjectPath("/track/7"))}});
    ASSERT_TRUE(showing("A"));
    // 42.5 seconds go out as 42'500'000 microseconds, together with the id of the track they are
    // meant for.
    service->setElapsedTime(42.5);
    ASSERT_TRUE(waitFor([&] { return p->calls.size() == 4; }));
    EXPECT_EQ(p->calls.last(), "SetPosition /track/7 42500000");

    // ...without one, relative to where the player stands.
    p->position = 40'000'000;
    p->change("Metadata", QVariantMap{{"xesam:title", "B"}});
    ASSERT_TRUE(showing("B"));
    // The player stands at 40 seconds, so the way to 42.5 is 2.5 seconds, sent as an offset of
    // 2'500'000.
    service->setElapsedTime(42.5);
    ASSERT_TRUE(waitFor([&] { return p->calls.size() == 5; }));
    EXPECT_EQ(p->calls.last(), "Seek 2500000");

    // Targets and offsets that do not fit 64 bits are never sent.
    p->position = std::numeric_limits<qlonglong>::min();
    service->setElapsedTime(1e12); // 1e18 µs minus the position overflows
    // This target does not fit even before the position is taken from it.
    service->setElapsedTime(1e300);
    // Sent last to have something to wait for: from the sixth call on, the list must hold this one
    // alone.
    service->sendCommand(NowPlayingCommand::nextTrack);
    ASSERT_TRUE(waitFor([&] { return p->calls.size() >= 6; }));
    EXPECT_EQ(p->calls.mid(5), QStringList{"Next"});
}

TEST_F(MprisNowPlayingTest, PlayerThatStartsPlayingTakesOver) {
    auto first = player("first", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.first"; }));
    auto second = player("second", "Paused");
    // A paused newcomer never takes over from the one that plays. Its first
    // read is over before it changes, so only its signal can say so.
    ASSERT_TRUE(waitFor([&] { return second->reads > 0; }));
    EXPECT_EQ(service->currentPlayer(), "org.mpris.MediaPlayer2.first");

    // Emptied before each step, so that what is found in it afterwards was posted by that step.
    posted.clear();
    // Both play from here on, and the one that started last is spoken for.
    second->change("PlaybackStatus", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.second"; }));
    EXPECT_TRUE(posted.contains(nowplaying::applicationDidChange));

    // The chosen one pauses while the other still plays: the other is spoken for.
    posted.clear();
    second->change("PlaybackStatus", "Paused");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.first"; }));
    EXPECT_TRUE(posted.contains(nowplaying::applicationDidChange));

    // Both paused: the one that played last stays.
    posted.clear();
    first->change("PlaybackStatus", "Paused");
    // Waiting for this post makes sure that the pause has been handled; looking at the player at
    // once could pass merely because nothing had arrived yet.
    ASSERT_TRUE(waitFor([&] { return posted.contains(nowplaying::isPlayingDidChange); }));
    EXPECT_EQ(service->currentPlayer(), "org.mpris.MediaPlayer2.first");
    // The state changed but not the player, so only the playing notification may be posted.
    EXPECT_FALSE(posted.contains(nowplaying::applicationDidChange));

    // When it leaves, the other is spoken for.
    first->quit();
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.second"; }));
}

// A player that seeks by itself says where it went in Seeked; some still
// read the old Position for a while after (the stand-in until it catches up).
TEST_F(MprisNowPlayingTest, ASeekMadeInThePlayerIsTakenFromItsSignal) {
    auto p = player("one", "Playing");
    p->metadata = {{"xesam:title", "Song"}, {"mpris:length", qlonglong(180'000'000)}};
    p->position = 6'000'000;
    ASSERT_TRUE(waitFor([&] { return !current().isEmpty(); }));
    EXPECT_EQ(ask().value(nowplaying::elapsedTimeKey).toDouble(), 6.0);

    posted.clear();
    // The player signals 70 seconds while its Position property keeps the old value until
    // catchUp(). The answer below must be 70.0, where a plain read would give 6.0.
    p->seekInPlayer(70'000'000, -1);
    ASSERT_TRUE(waitFor([&] { return posted.contains(nowplaying::infoDidChange); }));
    EXPECT_EQ(ask().value(nowplaying::elapsedTimeKey).toDouble(), 70.0) << "a read after the signal gave the old position";
    // While it plays, the signalled position moves on with the clock, at its rate.
    queue.advance(1);
    EXPECT_EQ(ask().value(nowplaying::elapsedTimeKey).toDouble(), 71.0);
    p->change("Rate", 2.0);
    // Lets the service learn of the new rate before the clock moves. The second that follows then
    // counts double: 71 + 2 = 73.
    ask();
    queue.advance(1);
    EXPECT_EQ(ask().value(nowplaying::elapsedTimeKey).toDouble(), 73.0);

    // A new track, a pause: where it stands is read again.
    p->catchUp();
    p->position = 2'000'000;
    p->change("Metadata", QVariantMap{{"xesam:title", "Next song"}});
    // The new track ends the use of the signalled position: 2.0 is what the player reads, while
    // the old count would have stood at 73.
    EXPECT_EQ(ask().value(nowplaying::elapsedTimeKey).toDouble(), 2.0);
    posted.clear();
    p->seekInPlayer(50'000'000, -1);
    ASSERT_TRUE(waitFor([&] { return posted.contains(nowplaying::infoDidChange); }));
    EXPECT_EQ(ask().value(nowplaying::elapsedTimeKey).toDouble(), 50.0);
    p->catchUp();
    p->position = 51'000'000;
    p->change("PlaybackStatus", "Paused");
    // 51.0 is the player's own reading at the pause; the signalled position would have given 50.0.
    EXPECT_EQ(ask().value(nowplaying::elapsedTimeKey).toDouble(), 51.0);
}

// Players that stop for a moment between tracks: a stop that ends in
// playing within the settle time changes nothing about who plays.
TEST_F(MprisNowPlayingTest, AStopThatTurnsIntoPlayingWithinTheSettleTimeIsATrackChange) {
    auto other = player("other", "Playing");
    ASSERT_TRUE(waitFor([&] { return current() == "org.mpris.MediaPlayer2.other"; }));
    auto p = player("one", "Playing");
    ASSERT_TRUE(waitFor([&] { return current() == "org.mpris.MediaPlayer2.one"; })) << "both play: the one seen last";
    posted.clear();

    p->change("PlaybackStatus", "Stopped");
    EXPECT_EQ(ask().value(nowplaying::playbackRateKey).toDouble(), 1.0) << "a stop that may be a track change still plays";
    // Short of the settle time, which has passed once 0.4 and 0.1 are added up further down.
    queue.advance(0.4);
    p->change("PlaybackStatus", "Playing");
    // Makes sure that the return to playing has been seen before the clock goes on; otherwise the
    // next advance would end the settle time and turn the gap into a real stop.
    ask();
    // Well past the moment when the stop would have settled, to show that playing again has called
    // it off.
    queue.advance(1);
    EXPECT_EQ(current(), "org.mpris.MediaPlayer2.one");
    EXPECT_FALSE(posted.contains(nowplaying::applicationDidChange));
    EXPECT_FALSE(posted.contains(nowplaying::isPlayingDidChange));

    // The other one's brief stop does not bring it in front either; its
    // settle time is the one thing that shows it was seen.
    other->change("PlaybackStatus", "Stopped");
    // The one pending entry is the settle time of the other player's stop. Waiting for it keeps
    // the two changes apart, so the stop is handled before playing follows.
    ASSERT_TRUE(waitFor([&] { return queue.pendingCount() == 1; }));
    other->change("PlaybackStatus", "Playing");
    // Playing again removes the pending entry. The resumed player does not count as having started
    // anew, or it would now be the later one and take over.
    ASSERT_TRUE(waitFor([&] { return queue.pendingCount() == 0; }));
    EXPECT_EQ(current(), "org.mpris.MediaPlayer2.one");

    // A stop that lasts the settle time is a stop: the other takes over.
    p->change("PlaybackStatus", "Stopped");
    ask();
    queue.advance(0.4);
    EXPECT_EQ(current(), "org.mpris.MediaPlayer2.one");
    // 0.4 + 0.1 completes the settle time, and only now does the stop count.
    queue.advance(0.1);
    EXPECT_EQ(current(), "org.mpris.MediaPlayer2.other");
    EXPECT_TRUE(posted.contains(nowplaying::applicationDidChange));
    // Neither is a pause, nor a stop that ends in a pause.
    for (const char* pause : {"Paused", "Stopped|Paused"}) {
        // Starting again makes this player the later one of the two, which brings it back in front
        // for the next round.
        p->change("PlaybackStatus", "Playing");
        ASSERT_TRUE(waitFor([&] { return current() == "org.mpris.MediaPlayer2.one"; })) << pause;
        for (const QString& status : QString(pause).split('|')) p->change("PlaybackStatus", status);
        ASSERT_TRUE(waitFor([&] { return current() == "org.mpris.MediaPlayer2.other"; })) << pause;
    }
}

// Some players own "<name>" and "<name>.instance<pid>" on one connection.
TEST_F(MprisNowPlayingTest, NamesOnOneConnectionAreOnePlayer) {
    auto p = player("chromium", "Playing");
    // The second name belongs to the same connection, which is how the service can tell that both
    // are one player.
    ASSERT_TRUE(p->alsoOwn("chromium.instance42"));
    // Seen after both names, as the bus tells of names in order.
    auto later = player("vlc", "Paused");
    // An ask reads only a chosen player; the players answer on connections
    // of their own, so the first may be chosen after the second is read.
    ASSERT_TRUE(waitFor([&] { return current() == "org.mpris.MediaPlayer2.chromium" && later->reads > 0; }));
    ask();
    // A player counted once for each of its names would have been read more often than this.
    EXPECT_EQ(p->reads, 2) << "read once on appearing, once when asked";

    posted.clear();
    p->release("chromium.instance42");
    // A newcomer used as a marker: it appears after the name was released, so once it has been
    // read the release has been handled too.
    auto latest = player("mpv", "Paused");
    ASSERT_TRUE(waitFor([&] { return latest->reads > 0; }));
    EXPECT_EQ(current(), "org.mpris.MediaPlayer2.chromium");
    EXPECT_FALSE(posted.contains(nowplaying::applicationDidChange)) << "the same player, under a name it still has";

    p->quit();
    // Both remaining players are paused; which of them follows is left open here.
    ASSERT_TRUE(waitFor([&] { return current() != "org.mpris.MediaPlayer2.chromium"; }));
}

// What the player's own interface says of its application.
TEST_F(MprisNowPlayingTest, TheApplicationIsNamedAndRaisedOnlyWhereItCanBe) {
    struct Case {
        const char* label;
        QVariantMap application;
        // What the answer must hold of the two application keys. A property that is missing or of
        // the wrong type leaves its key out, so nothing is made of "yes" or 7.
        NowPlaying::Answer named;
        // Whether Raise must reach the player, which takes a CanRaise that is really a true value.
        bool raised;
    };
    const std::vector<Case> cases = {
        {"raisable, with its desktop entry", {{"CanRaise", true}, {"DesktopEntry", "org.example.Player"}},
         {{nowplaying::desktopEntryKey, "org.example.Player"}, {nowplaying::canRaiseKey, true}}, true},
        {"not raisable", {{"CanRaise", false}, {"DesktopEntry", "vlc"}},
         {{nowplaying::desktopEntryKey, "vlc"}, {nowplaying::canRaiseKey, false}}, false},
        {"neither", {}, {}, false},
        {"both of the wrong type", {{"CanRaise", "yes"}, {"DesktopEntry", 7}}, {}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has a player under a new name, so a late message about the one before cannot
        // be taken for it.
        const QString name = QString("app%1").arg(n++);
        auto p = player(name, "Playing");
        p->application = c.application;
        ASSERT_TRUE(waitFor([&] { return current() == "org.mpris.MediaPlayer2." + name; })) << c.label;
        const NowPlaying::Answer answer = ask();
        // The answer also holds the position, the rate and more, so only the two keys at issue are
        // picked out for the comparison.
        NowPlaying::Answer named;
        for (const QString& key : {nowplaying::desktopEntryKey, nowplaying::canRaiseKey})
            if (answer.contains(key)) named.insert(key, answer.value(key));
        EXPECT_EQ(named, c.named) << c.label;
        service->raisePlayer();
        // Next follows as a marker. Calls arrive in order, so once it is there a Raise would have
        // come before it, and its absence means that none was sent.
        service->sendCommand(NowPlayingCommand::nextTrack);
        ASSERT_TRUE(waitFor([&] { return p->calls.contains("Next"); })) << c.label;
        EXPECT_EQ(p->calls, c.raised ? QStringList({"Raise", "Next"}) : QStringList({"Next"})) << c.label;
        p->quit();
        // The next case must begin without a player; otherwise this one could still be spoken for
        // when the next is asked about.
        ASSERT_TRUE(waitFor([&] { return current().isEmpty(); })) << c.label;
    }
}

// Players that keep the current cover in one fixed file.
TEST_F(MprisNowPlayingTest, ACoverFileIsReadAgainWhenItChangesOrTheTrackDoes) {
    auto p = player("one", "Playing");
    ASSERT_TRUE(waitFor([&] { return !current().isEmpty(); }));
    const QString cover = home.path() + "/current-cover.png";
    // Well in the past, so the later times of 10 and 20 seconds on are still behind the present
    // when they are given to the file.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-100);

    // Named before it is written.
    p->change("Metadata", QVariantMap{{"xesam:title", "A"}, {"mpris:artUrl", QUrl::fromLocalFile(cover).toString()}});
    // The file does not exist yet, so there is no artwork. That must not be remembered: the next
    // answer has the bytes although the metadata has not changed.
    EXPECT_FALSE(ask().contains(nowplaying::artworkDataKey));
    p->writeCover(cover, "cover-1", start);
    EXPECT_EQ(ask().value(nowplaying::artworkDataKey).toByteArray(), QByteArray("cover-1"));
    // Rewritten for the next track.
    p->changeTrackWithCover({{"xesam:title", "B"}}, cover, "cover-2", start.addSecs(10));
    EXPECT_EQ(ask().value(nowplaying::artworkDataKey).toByteArray(), QByteArray("cover-2"));
    // Rewritten while the track stays: its time tells.
    p->writeCover(cover, "cover-3", start.addSecs(20));
    EXPECT_EQ(ask().value(nowplaying::artworkDataKey).toByteArray(), QByteArray("cover-3"));
    // A new track reads it again, even where the file's time and size do not move.
    p->changeTrackWithCover({{"xesam:title", "C"}}, cover, "cover-4", start.addSecs(20));
    EXPECT_EQ(ask().value(nowplaying::artworkDataKey).toByteArray(), QByteArray("cover-4"));
}

TEST(MprisPlayerKind, FromTheBusName) {
    // The first part after the MPRIS prefix decides, and it must match as a whole: an instance
    // suffix behind it does not matter, but "spotifyd" and "firefoxish" are other players. Without
    // the prefix even a last part of "spotify" gives no kind.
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
    for (const auto& [name, kind] : cases) EXPECT_EQ(kindOfPlayer(name), kind) << name.toStdString();
}

// Players by their bus name, whether they play and when they last started,
// stopped or appeared (larger is later).
TEST(MprisPlayerChoice, APlayingPlayerAlwaysOutranksAPausedOne) {
    const QString spotify = "org.mpris.MediaPlayer2.spotify";
    const QString firefox = "org.mpris.MediaPlayer2.firefox.instance_1_84";
    const QString chromium = "org.mpris.MediaPlayer2.chromium.instance7";
    const QString mpv = "org.mpris.MediaPlayer2.mpv";
    const QString vlc = "org.mpris.MediaPlayer2.vlc";
    struct Case {
        const char* label;
        PreferredPlayer preferred;
        std::vector<PlayerStanding> players;
        QString chosen;
    };
    // Three rules apply in turn: playing before paused, then the preferred kind, then the larger
    // number. With browsers preferred and firefox at 2, chromium at 4 and vlc at 8 all playing,
    // vlc drops out by its kind in spite of the 8, and chromium wins with 4 over 2. Without
    // players the choice is an empty name.
    const std::vector<Case> cases = {
        {"nobody", PreferredPlayer::browser, {}, ""},
        {"a paused tab of the chosen kind gives way to a playing player", PreferredPlayer::browser,
         {{firefox, false, 9}, {mpv, true, 1}}, mpv},
        {"playing: the chosen kind before the one that started last", PreferredPlayer::spotify,
         {{spotify, true, 1}, {vlc, true, 5}}, spotify},
        {"playing, none of the chosen kind: the one that started last", PreferredPlayer::spotify,
         {{mpv, true, 3}, {vlc, true, 5}, {firefox, false, 9}}, vlc},
        {"playing, two of the chosen kind: the one of them that started last", PreferredPlayer::browser,
         {{firefox, true, 2}, {chromium, true, 4}, {vlc, true, 8}}, chromium},
        {"paused: the chosen kind before the one seen last", PreferredPlayer::spotify,
         {{spotify, false, 1}, {vlc, false, 5}}, spotify},
        {"paused, none of the chosen kind: the one seen last", PreferredPlayer::spotify,
         {{mpv, false, 6}, {vlc, false, 5}}, mpv},
        {"no kind chosen: a browser is a player like any other", PreferredPlayer::any,
         {{firefox, true, 7}, {vlc, true, 5}, {spotify, false, 9}}, firefox},
    };
    for (const Case& c : cases) EXPECT_EQ(choosePlayer(c.players, c.preferred), c.chosen) << c.label;
}

TEST_F(MprisNowPlayingTest, ThePreferredKindLeadsAmongPlayersThatPlayAlike) {
    auto other = player("other", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.other"; }));
    // No browser is on the bus yet, so the preference changes nothing for now: a player of another
    // kind is still better than none.
    service->setPreferredPlayer(PreferredPlayer::browser);

    // A paused tab does not take over from a player that plays, not even
    // before its state is known (its first read is under way)...
    auto browser = player("chromium.instance77", "Paused");
    // Waiting for the read makes the check below mean something: before it, the newcomer might
    // simply not have been noticed.
    ASSERT_TRUE(waitFor([&] { return browser->reads > 0; }));
    EXPECT_EQ(service->currentPlayer(), "org.mpris.MediaPlayer2.other");
    // ...but does once it plays too.
    posted.clear();
    browser->change("PlaybackStatus", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.chromium.instance77"; }));
    EXPECT_TRUE(posted.contains(nowplaying::applicationDidChange));

    browser->quit();
    // A preference does not hold on to a player that has left; the one still playing is spoken for
    // again.
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.other"; }));
}

TEST_F(MprisNowPlayingTest, ShuffleAndLoopAreSetOnlyWhereThePlayerAllowsIt) {
    auto p = player("one", "Playing");
    p->followsSets = false;
    ASSERT_TRUE(waitFor([&] { return !service->currentPlayer().isEmpty(); }));
    struct Case {
        const char* label;
        QVariantMap extra;
        QStringList calls;
    };
    // The modes "one", "all" and "off" become Track, Playlist and None, and an unknown mode sends
    // nothing. Without a CanControl that is true nothing is set, and a player that does not report
    // shuffle or loop is not asked for them either.
    const std::vector<Case> cases = {
        {"controllable", {{"Shuffle", false}, {"LoopStatus", "None"}, {"CanControl", true}},
         {"Set Shuffle true", "Set LoopStatus Track", "Set LoopStatus Playlist", "Set LoopStatus None"}},
        {"not controllable", {{"Shuffle", false}, {"LoopStatus", "None"}, {"CanControl", false}}, {}},
        {"silent on control", {{"Shuffle", false}, {"LoopStatus", "None"}}, {}},
        {"without shuffle and loop", {{"CanControl", true}}, {}},
    };
    for (const Case& c : cases) {
        p->extra = c.extra;
        // The service judges by the properties it last read, so it has to read the new ones before
        // anything is set.
        ask();
        // The player keeps its calls from case to case, with the marker Next among them; left in
        // place, it would end the wait below too early.
        p->calls.clear();
        service->setShuffle(true);
        for (const char* mode : {"one", "all", "off", "sideways"}) service->setRepeatMode(mode);
        // Calls arrive in order: whatever was set came before this.
        service->sendCommand(NowPlayingCommand::nextTrack);
        ASSERT_TRUE(waitFor([&] { return p->calls.contains("Next"); })) << c.label;
        EXPECT_EQ(p->calls, c.calls + QStringList{"Next"}) << c.label;
    }
}

// A player whose reads of its player properties wait until the test lets them through.
class HeldPlayer : public QDBusVirtualObject {
public:
    HeldPlayer(const QString& address, const QString& name)
        : connection_(QDBusConnection::connectToBus(address, "held-" + name)), name_(name) {
        // The object is registered before the name: the name is what the service notices, and its
        // first read must find the object there.
        registered = connection_.registerVirtualObject("/org/mpris/MediaPlayer2", this) &&
                     connection_.registerService("org.mpris.MediaPlayer2." + name);
    }
    ~HeldPlayer() override {
        connection_.unregisterObject("/org/mpris/MediaPlayer2");
        QDBusConnection::disconnectFromBus("held-" + name_);
    }
    QString introspect(const QString&) const override { return {}; }
    // Holds back only the reads of all player properties. Returning false leaves every other
    // message to Qt, among them the reads of the root interface.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.member() != QLatin1String("GetAll") ||
            message.arguments().value(0).toString() != QLatin1String("org.mpris.MediaPlayer2.Player"))
            return false;
        // Tells Qt that the reply comes later; the message is kept because the reply has to be
        // made from it.
        message.setDelayedReply(true);
        held << message;
        return true;
    }
    void answerAll() {
        // The list is emptied before the replies go out, so each read is answered once. Each reply
        // carries the properties as they are now, not as they were when the read came in.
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
    // This is the read that follows the player's appearance. Until it is answered the service does
    // not know that the player plays.
    ASSERT_TRUE(waitFor([&] { return old.held.size() == 1; }));
    old.answerAll();
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.old"; }));

    // A read of the old player is under way when a new one takes over.
    std::optional<NowPlaying::Answer> stale;
    service->getNowPlayingInfo([&](const NowPlaying::Answer& a) { stale = a; });
    // The read made for this request has reached the old player and stays open, which fixes the
    // order: first the read, then the change of player, then the reply.
    ASSERT_TRUE(waitFor([&] { return old.held.size() == 1; }));
    auto fresh = player("fresh", "Paused");
    fresh->metadata = {{"xesam:title", "New song"}};
    // Starts playing after the old one, and therefore takes over while that read is still open.
    fresh->change("PlaybackStatus", "Playing");
    ASSERT_TRUE(waitFor([&] { return service->currentPlayer() == "org.mpris.MediaPlayer2.fresh"; }));

    old.answerAll();
    ASSERT_TRUE(waitFor([&] { return stale.has_value(); }));
    // The request is still answered, so nobody waits for ever, but with an empty map, which
    // NowPlayingController takes as no news. The old title must not reach it.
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
    // The answer must hold something: NowPlayingController ignores an empty map and would go on
    // showing the last track. Empty texts and a rate of 0.0 are what clears it.
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_EQ(answer.value(nowplaying::titleKey), QString());
    EXPECT_EQ(answer.value(nowplaying::artistKey), QString());
    EXPECT_EQ(answer.value(nowplaying::playbackRateKey), 0.0);

    // Commands with nobody to receive them go nowhere.
    service->sendCommand(NowPlayingCommand::togglePlayPause);
    service->setElapsedTime(3);
}

} // namespace
} // namespace tw::test
