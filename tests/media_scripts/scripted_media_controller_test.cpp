/*
 * Checks the controller that follows Music and Spotify by script, from the exact script texts to
 * the tracks it publishes. A poll sends the state script, the reply is parsed into a track and
 * published, and a new track leads to an artwork script whose answer publishes the track again
 * with its cover. The runner passes on one script at a time, so the tests answer each one, often
 * with an empty text, before the next can show up. Time moves when a test advances the manual
 * queue, and published tracks collect in the fixture's list.
 */
#include "media/scripted_media_controller.h"
#include "platform/unavailable/unavailable_script_engine.h"
#include "script_fixture.h"

namespace tw::test {
namespace {

const QString music = "com.apple.Music";
const QString spotify = "com.spotify.client";

// The controller is built from members of the base fixture and its callback writes to published.
// Being declared in the derived struct, it is destroyed before them.
struct PlayerFixture : ScriptFixture {
    std::unique_ptr<ScriptedMediaController> source;

    // Can be called again within a test, which replaces the previous controller. The assertion
    // ends just this helper, not the test that called it.
    void make(MediaControllerType type) {
        source = ScriptedMediaController::make(type, {runner, apps, queue, artwork});
        ASSERT_TRUE(source);
        source->setOnUpdate([this](const TrackInfo& t) { published.push_back(t); });
    }
    // Builds the eight fields in the order the state scripts write them. The fixed 245000 reads as
    // 245 seconds for Spotify, which reports milliseconds.
    QString state(const QString& title, const QString& position = "1.0", const QString& playerState = "playing") {
        return title + "|~|Ann|~|Disc|~|245000|~|" + position + "|~|" + playerState + "|~|false|~|off";
    }
};

// As in the browser tests, indents and line feeds in the literals count. The state texts go
// through fromUtf8 because their line continuation sign is not ASCII.
TEST(PlayerScripts, EveryTextIsExact) {
    const auto m = ScriptedMediaController::dialect(MediaControllerType::appleMusic);
    const auto s = ScriptedMediaController::dialect(MediaControllerType::spotify);
    // Both optionals are dereferenced while the table is built, so a missing dialect has to stop
    // the test here.
    ASSERT_TRUE(m && s);
    // The repeat commands show the difference between the players: Music takes the words off, one
    // and all, while Spotify knows just true and false, so "all" becomes true.
    const struct {
        const char* name;
        QString actual, expected;
    } cases[] = {
        {"Music state", m->stateScript, QString::fromUtf8(R"(tell application "Music"
    set out to ""
    try
        set t to current track
        set sep to "|~|"
        set out to (name of t as string) & sep & (artist of t as string) & sep ¬
            & (album of t as string) & sep & ((duration of t) as string) & sep ¬
            & ((player position) as string) & sep & ((player state) as string) & sep ¬
            & ((shuffle enabled) as string) & sep & ((song repeat) as string)
    end try
    return out
end tell)")},
        {"Spotify state", s->stateScript, QString::fromUtf8(R"(tell application "Spotify"
    set out to ""
    try
        set t to current track
        set sep to "|~|"
        set out to (name of t as string) & sep & (artist of t as string) & sep ¬
            & (album of t as string) & sep & ((duration of t) as string) & sep ¬
            & ((player position) as string) & sep & ((player state) as string) & sep ¬
            & ((shuffling) as string) & sep & ((repeating) as string)
    end try
    return out
end tell)")},
        {"Music artwork", m->artworkScript, R"(tell application "Music"
    try
        return raw data of artwork 1 of current track
    on error
        return ""
    end try
end tell)"},
        {"Spotify artwork", s->artworkScript, R"(tell application "Spotify"
    try
        return artwork url of current track
    on error
        return ""
    end try
end tell)"},
        {"Music shuffle", m->shuffleCommand(true), R"(tell application "Music" to set shuffle enabled to true)"},
        {"Spotify shuffle", s->shuffleCommand(false), R"(tell application "Spotify" to set shuffling to false)"},
        {"Music repeat one", m->repeatCommand(RepeatMode::one), R"(tell application "Music" to set song repeat to one)"},
        {"Spotify repeat all", s->repeatCommand(RepeatMode::all), R"(tell application "Spotify" to set repeating to true)"},
        {"Spotify repeat off", s->repeatCommand(RepeatMode::off), R"(tell application "Spotify" to set repeating to false)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
    // The 6 characters between the two sizes follow from the wording: "shuffling" is 6 shorter
    // than "shuffle enabled", "repeating" is 2 shorter than "song repeat", and "Spotify" is 2
    // longer than "Music".
    EXPECT_EQ(m->stateScript.size(), 469);
    EXPECT_EQ(s->stateScript.size(), 463);
    // These two types follow no single scripted player, so callers must be ready for an empty
    // dialect.
    EXPECT_FALSE(ScriptedMediaController::dialect(MediaControllerType::browser));
    EXPECT_FALSE(ScriptedMediaController::dialect(MediaControllerType::nowPlaying));
}

struct StateCase {
    const char* name;
    MediaControllerType player;
    QString reply;
    // "title/artist/album/duration/elapsed/playing/shuffled/repeat", or empty for ignored
    QString expected;
};
// Lets GoogleTest print the case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& os, const StateCase& c) { return os << c.name; }

class StateReplies : public ::testing::TestWithParam<StateCase> {};

// Flattens the track to one line, so a case checks all eight values at once and an ignored reply
// compares as empty text.
TEST_P(StateReplies, ReadAsTheirTrack) {
    const auto& c = GetParam();
    // The dialect is dereferenced unchecked, so a case may use just Music or Spotify.
    const auto track = ScriptedMediaController::parseState(c.reply, *ScriptedMediaController::dialect(c.player), 5);
    QString got;
    if (track)
        got = QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8")
                  .arg(track->title, track->artist, track->album)
                  .arg(track->duration)
                  .arg(track->elapsed)
                  .arg(track->isPlaying ? "playing" : "paused", track->isShuffled ? "shuffled" : "straight",
                       rawValue(track->repeatMode));
    EXPECT_EQ(got, c.expected);
}

const auto M = MediaControllerType::appleMusic;
const auto S = MediaControllerType::spotify;
// Fewer than eight fields drop the reply, but a bad number inside a full reply becomes 0 and the
// track is kept. The player decides the unit: 245000 is 245 seconds for Spotify, while Music's
// 245.5 is already seconds. Words ignore letter case; a state other than playing counts as paused,
// and Spotify's "context" and "true" both mean repeat all. Surplus separators belong to the title,
// so "T |~| U" stays in one piece.
INSTANTIATE_TEST_SUITE_P(
    Replies, StateReplies,
    ::testing::Values(
        StateCase{"Music", M, "T|~|A|~|B|~|245.5|~|12.25|~|playing|~|true|~|all", "T/A/B/245.5/12.25/playing/shuffled/all"},
        StateCase{"Spotify milliseconds", S, "T|~|A|~|B|~|245000|~|3|~|paused|~|false|~|false", "T/A/B/245/3/paused/straight/off"},
        StateCase{"seven fields", M, "T|~|A|~|B|~|245|~|1|~|playing|~|true", ""},
        StateCase{"empty", M, "", ""},
        StateCase{"letter case", M, "T|~|A|~|B|~|1|~|0|~|PLAYING|~|True|~|ONE", "T/A/B/1/0/playing/shuffled/one"},
        StateCase{"stopped, context", S, "T|~|A|~|B|~|1000|~|0|~|stopped|~|no|~|context", "T/A/B/1/0/paused/straight/all"},
        StateCase{"repeating true", S, "T|~|A|~|B|~|1000|~|0|~|playing|~|false|~|true", "T/A/B/1/0/playing/straight/all"},
        StateCase{"garbage numbers", M, "T|~|A|~|B|~|lots|~|-4|~|playing|~|false|~|off", "T/A/B/0/0/playing/straight/off"},
        StateCase{"absurd duration", M, "T|~|A|~|B|~|1e300|~|nan|~|playing|~|false|~|off", "T/A/B/0/0/playing/straight/off"},
        StateCase{"separator in a title", M, "T |~| U|~|A|~|B|~|10|~|2|~|playing|~|false|~|off", "T |~| U/A/B/10/2/playing/straight/off"},
        StateCase{"quotes and line feeds", M, "say \"x\"\nnow|~|A|~|B|~|10|~|2|~|paused|~|false|~|off", "say \"x\"\nnow/A/B/10/2/paused/straight/off"}));

// Changes one condition at a time: first no player runs, then both conditions hold, then the
// engine goes away while the player still runs.
TEST_F(PlayerFixture, AvailableOnlyWithAnEngineAndARunningPlayer) {
    make(MediaControllerType::spotify);
    EXPECT_FALSE(source->isAvailable());
    apps.running = {spotify};
    EXPECT_TRUE(source->isAvailable());
    engine.available = false;
    EXPECT_FALSE(source->isAvailable());
    EXPECT_EQ(source->type(), MediaControllerType::spotify);
}

TEST_F(PlayerFixture, PollsEverySecondAndPublishesEachReading) {
    apps.running = {spotify};
    make(MediaControllerType::spotify);
    // The first poll happens at once, without advancing the queue.
    source->start();
    EXPECT_EQ(pendingScript(), source->scriptDialect().stateScript);
    answer(state("Song"));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].title, "Song");
    EXPECT_EQ(published[0].duration, 245);
    EXPECT_EQ(published[0].bundleIdentifier, spotify);
    EXPECT_EQ(pendingScript(), source->scriptDialect().artworkScript);
    // Says there is no cover and frees the runner; until this answer the next state script would
    // wait in its queue.
    answer("");

    queue.advance(1.0);
    answer(state("Song", "2.0"));
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1].elapsed, 2.0);
    // The cover was asked for once and came back empty. Later polls of the same track must not ask
    // again, or each second would cost an extra script.
    EXPECT_TRUE(engine.unanswered().empty()) << "same track: no second artwork script";

    queue.advance(1.0);
    answer("");
    queue.advance(1.0);
    // Cutting the last field leaves seven, one short of what the parser needs.
    answer(state("Song").replace("|~|off", ""));
    EXPECT_EQ(published.size(), 2u) << "an empty or short reply publishes nothing";
    source->stop();
    EXPECT_FALSE(source->isPolling());
}

// Three polls pass after the player quits, yet just one empty track is published, giving 2 with
// the song before it.
TEST_F(PlayerFixture, AQuitPlayerClearsTheTrackOnce) {
    apps.running = {music};
    make(MediaControllerType::appleMusic);
    source->start();
    answer(state("Song"));
    answer("");
    apps.running.clear();
    queue.advance(3.0);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_TRUE(published[1].isEmpty());
    EXPECT_FALSE(published[1].isPlaying);
    // No script may go to a player that is not running, because telling an application to do
    // something through AppleScript launches it.
    EXPECT_TRUE(engine.unanswered().empty());
}

TEST_F(PlayerFixture, WithoutAnEngineNothingPolls) {
    UnavailableScriptEngine linux(queue);
    AppleScriptRunner none(linux, queue.clock());
    auto player = ScriptedMediaController::make(MediaControllerType::spotify, {none, apps, queue, artwork});
    apps.running = {spotify};
    player->start();
    queue.runPending();
    EXPECT_FALSE(player->isPolling());
    // Without an engine start() must not even leave a timer behind, as it would wake up forever
    // for nothing.
    EXPECT_EQ(queue.pendingCount(), 0);
}

// Cover data has to be larger than 128 bytes. Both images are the same one-pixel PNG padded to 128
// and 129 bytes, so the size alone decides, not whether the data can be decoded.
TEST_F(PlayerFixture, MusicCoverComesFromRawDataAboveTheSmallestSize) {
    apps.running = {music};
    make(MediaControllerType::appleMusic);
    source->start();
    answer(state("One"));
    answerBytes(pngBytes(1, 128));
    EXPECT_EQ(published.size(), 1u) << "128 bytes are no cover";

    queue.advance(1.0);
    answer(state("Two"));
    const QByteArray cover = pngBytes(1, 129);
    answerBytes(cover);
    // One reading of "One", then "Two" without and "Two" with its cover make three.
    ASSERT_EQ(published.size(), 3u);
    EXPECT_FALSE(published[1].artwork) << "a new track shows first without a cover";
    ASSERT_TRUE(published[2].artwork);
    EXPECT_EQ(published[2].title, "Two");

    // The state reply carries no picture, so the controller has to copy the known cover into each
    // new reading of the same track.
    queue.advance(1.0);
    answer(state("Two", "5"));
    EXPECT_EQ(published.back().artwork, published[2].artwork) << "a known cover survives every poll";
}

// Spotify's artwork script answers with an address, so the cover takes a second step through the
// downloader. That step runs outside the script queue, which is why polls can overtake it.
TEST_F(PlayerFixture, SpotifyCoverIsDownloadedForTheTrackStillShown) {
    apps.running = {spotify};
    make(MediaControllerType::spotify);
    source->start();
    answer(state("One"));
    answer("https://i.scdn.co/image/one");
    ASSERT_EQ(artwork.requests.size(), 1u);
    EXPECT_EQ(artwork.requests[0].address, "https://i.scdn.co/image/one");
    artwork.requests[0].done(pngBytes(4));
    ASSERT_TRUE(published.back().artwork);

    queue.advance(1.0);
    answer(state("Two"));
    answer("https://i.scdn.co/image/two");
    queue.advance(1.0);
    answer(state("Three"));
    // The request for "Two" finishes after "Three" was published. Using its bytes would put the
    // wrong cover on the shown track.
    artwork.requests[1].done(pngBytes(4));
    EXPECT_EQ(published.back().title, "Three");
    EXPECT_FALSE(published.back().artwork) << "a late cover of an earlier track is dropped";
}

// Two state scripts are queued before either is answered. The reply "One" queues an artwork script
// behind the second state script, so "Two" is already shown when that cover arrives. The bytes do
// not say which track they belong to; the controller has to remember for which one it asked.
TEST_F(PlayerFixture, AStaleCoverIsDroppedAndTheCurrentOneFetched) {
    apps.running = {music};
    make(MediaControllerType::appleMusic);
    source->start();
    source->refresh(); // a player notification right after the poll
    answer(state("One"));
    answer(state("Two"));
    ASSERT_EQ(pendingScript(), source->scriptDialect().artworkScript);
    answerBytes(pngBytes(1, 200)); // the cover of "One", arriving while "Two" shows
    EXPECT_FALSE(published.back().artwork);
    // Dropping the late cover is not enough: without a new request "Two" would stay without one,
    // since later polls of the same track do not ask.
    ASSERT_EQ(pendingScript(), source->scriptDialect().artworkScript) << "the cover of the shown track is asked for";
    answerBytes(pngBytes(2, 200));
    EXPECT_EQ(published.back().title, "Two");
    ASSERT_TRUE(published.back().artwork);
    // The width tells the images apart: the dropped one was 1 pixel wide, the second is 2.
    EXPECT_EQ(published.back().artwork->width(), 2);
}

// Nothing is started here, so no poll mixes its scripts with the commands.
TEST_F(PlayerFixture, CommandsAreOneLineScripts) {
    apps.running = {music};
    make(MediaControllerType::appleMusic);
    source->togglePlayPause();
    source->nextTrack();
    source->previousTrack();
    source->seek(61.9);
    // Neither a non-number nor a negative position may reach the player; both calls leave no
    // script and publish nothing.
    source->seek(std::nan(""));
    source->seek(-1);
    source->toggleShuffle();
    source->cycleRepeat();
    while (!engine.unanswered().empty()) answer("");
    // Eight calls give six scripts, because the last two seeks are refused. The player is told
    // whole seconds, 61 for 61.9. With no reading yet, shuffle counts as off and repeat as off, so
    // the first steps are true and all. The loop above has to answer each script, or the engine
    // would have seen just the first.
    EXPECT_EQ(engine.scripts(), QStringList({"tell application \"Music\" to playpause",
                                             "tell application \"Music\" to next track",
                                             "tell application \"Music\" to previous track",
                                             "tell application \"Music\" to set player position to 61",
                                             "tell application \"Music\" to set shuffle enabled to true",
                                             "tell application \"Music\" to set song repeat to all"}));
    ASSERT_EQ(published.size(), 1u) << "seek shows the new position at once";
    // The published position keeps the fraction that the command drops.
    EXPECT_EQ(published[0].elapsed, 61.9);
}

// The cycle is the order in which cycleRepeat steps, wrapping at the end. Spotify's boolean cannot
// express repeat one, so its cycle has two entries.
TEST(RepeatCycle, SpotifyHasNoRepeatOne) {
    const auto m = ScriptedMediaController::dialect(MediaControllerType::appleMusic);
    const auto s = ScriptedMediaController::dialect(MediaControllerType::spotify);
    EXPECT_EQ(m->repeatCycle, (std::vector{RepeatMode::off, RepeatMode::all, RepeatMode::one}));
    EXPECT_EQ(s->repeatCycle, (std::vector{RepeatMode::off, RepeatMode::all}));
}

// Each case sets the current mode through a reading and then expects the command for the next
// mode, including the wrap from "one" back to off.
TEST_F(PlayerFixture, RepeatStepsThroughWhatThePlayerKnows) {
    const struct {
        MediaControllerType player;
        const char* reading;
        const char* command;
    } cases[] = {
        {MediaControllerType::appleMusic, "off", "tell application \"Music\" to set song repeat to all"},
        {MediaControllerType::appleMusic, "all", "tell application \"Music\" to set song repeat to one"},
        {MediaControllerType::appleMusic, "one", "tell application \"Music\" to set song repeat to off"},
        {MediaControllerType::spotify, "false", "tell application \"Spotify\" to set repeating to true"},
        {MediaControllerType::spotify, "true", "tell application \"Spotify\" to set repeating to false"},
    };
    apps.running = {music, spotify};
    for (const auto& c : cases) {
        make(c.player);
        // Takes a single reading without starting the polling, so no timer adds scripts during the
        // loop.
        source->refresh();
        answer(QString("T|~|A|~|B|~|1|~|0|~|playing|~|false|~|") + c.reading);
        // Answers the artwork script of the new track; left open, it would hold back the repeat
        // command and pendingScript() would show the wrong text.
        answer("");
        source->cycleRepeat();
        EXPECT_EQ(pendingScript(), c.command) << c.reading;
        // Runner and engine are shared by all cases, so the command must be answered before the
        // next case starts.
        answer("");
    }
}

// A failed poll differs from a quit player: the last track stays as it was and no empty one is
// published. The error goes into the runner's list under the name found in the state script's tell
// line.
TEST_F(PlayerFixture, AFailedPollIsRecordedAndKeepsTheTrack) {
    apps.running = {spotify};
    make(MediaControllerType::spotify);
    source->start();
    answer(state("Song"));
    answer("");
    queue.advance(1.0);
    failPending("Not authorised to send Apple events to Spotify.");
    EXPECT_EQ(published.size(), 1u);
    ASSERT_EQ(runner.errors().current().size(), 1u);
    EXPECT_EQ(runner.errors().current()[0].application, "Spotify");
    EXPECT_EQ(runner.errors().current()[0].message, "Not authorised to send Apple events to Spotify.");
}

// Needs the player's bundle identifier among the installed ones and a working engine. The browser
// type has no player of its own and is never reported as installed here, even with the engine
// present.
TEST(PlayerInstalls, NoneWithoutAnEngine) {
    FakeBrowserTabs apps;
    apps.installed = {spotify};
    EXPECT_TRUE(ScriptedMediaController::isInstalled(MediaControllerType::spotify, apps, true));
    EXPECT_FALSE(ScriptedMediaController::isInstalled(MediaControllerType::appleMusic, apps, true));
    EXPECT_FALSE(ScriptedMediaController::isInstalled(MediaControllerType::spotify, apps, false));
    EXPECT_FALSE(ScriptedMediaController::isInstalled(MediaControllerType::browser, apps, true));
}

} // namespace
} // namespace tw::test
