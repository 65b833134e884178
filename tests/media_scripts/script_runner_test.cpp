/*
 * Drives the script runner with a fake engine that answers when the test says so, and looks at the
 * order of scripts, the callbacks, the list of failures and the log. A script goes from the
 * runner's queue to the engine, and its reply or failure both calls back and lets the next one
 * start. The failure list is keyed by the application named in the script's own text. The last
 * test covers the helpers that read numbers and fields out of replies.
 */
#include "core/diagnostic_log.h"
#include "media/apple_script_runner.h"
#include "platform/manual_main_queue.h"
#include "platform/unavailable/unavailable_script_engine.h"
#include "script_fixture.h"
#include "support/fake_script_engine.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// The runner is built from the engine and the queue's clock, so both must stay declared before it.
struct RunnerFixture : ::testing::Test {
    TempHome home;
    ManualMainQueue queue;
    FakeScriptEngine engine;
    AppleScriptRunner runner{engine, queue.clock()};

    // Sends the log to a file in the temporary home, which keeps logLines() to what this test
    // wrote.
    RunnerFixture() { DiagnosticLog::useFile(home.state() + "/runner.log"); }
    QStringList failures() const {
        QStringList out;
        for (const auto& f : runner.errors().current()) out << f.application + ": " + f.message;
        return out;
    }
};

// The match is exact in letter case and needs both quotes; with several tell blocks the first one
// wins. Anything else gives no name.
TEST(ScriptApplicationName, FromTheFirstTellApplication) {
    const struct {
        const char* source;
        std::optional<QString> name;
    } cases[] = {
        {"tell application \"Music\" to playpause", "Music"},
        {"x\ntell application \"Google Chrome\"\n tell application \"Safari\"", "Google Chrome"},
        {"tell application \"Safari", std::nullopt},
        {"Tell Application \"Music\" to playpause", std::nullopt},
        {"tell application Music", std::nullopt},
        {"return 1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptErrors::applicationName(c.source), c.name) << c.source;
}

TEST_F(RunnerFixture, RunsOneScriptAtATimeAndAnswersInOrder) {
    QStringList answers;
    runner.runForString("tell application \"Music\" to 1", [&](std::optional<QString> t) { answers << t.value_or("none"); });
    runner.runForString("tell application \"Music\" to 2", [&](std::optional<QString> t) { answers << t.value_or("none"); });
    runner.execute("tell application \"Music\" to 3");
    ASSERT_EQ(engine.calls.size(), 1u) << "the second waits for the first";
    // The count includes the script the engine is working on: one running and two waiting make 3.
    EXPECT_EQ(runner.queuedCount(), 3u);
    engine.reply(0, "one");
    ASSERT_EQ(engine.calls.size(), 2u);
    // A failure must move the queue on just like a reply, otherwise the third script would never
    // start. Its callback gets no text, hence "none".
    engine.fail(1, "timed out");
    ASSERT_EQ(engine.calls.size(), 3u);
    engine.reply(2, "");
    EXPECT_EQ(answers, QStringList({"one", "none"}));
    EXPECT_EQ(runner.queuedCount(), 0u);
}

// Each application holds one entry, its latest message: Music goes from "not allowed" to "timed
// out" while Spotify keeps "busy". A success removes the entry of its own application and leaves
// the others.
TEST_F(RunnerFixture, FailuresAreKeptPerApplicationUntilASuccess) {
    runner.execute("tell application \"Music\" to playpause");
    engine.fail(0, "not allowed");
    runner.execute("tell application \"Music\" to playpause");
    engine.fail(1, "not allowed");
    queue.manualClock().wall += 10;
    runner.execute("tell application \"Spotify\" to playpause");
    engine.fail(2, "busy");
    runner.execute("tell application \"Music\" to next track");
    engine.fail(3, "timed out");
    EXPECT_EQ(failures(), QStringList({"Music: timed out", "Spotify: busy"}));

    // An empty callback is accepted, and the reply still clears the failure.
    runner.runForString("tell application \"Music\"\nreturn 1\nend tell", {});
    engine.reply(4, "1");
    EXPECT_EQ(failures(), QStringList({"Spotify: busy"}));
    // The same message twice is logged once; a new one and a recovery are logged.
    EXPECT_EQ(logLines("script"), QStringList({"Music: not allowed", "Spotify: busy", "Music: timed out", "Music: recovered"}));
}

// Both failing scripts yield no application name, the second because its quote is never closed, so
// they share one entry and the later replaces the earlier. An empty error text gets a stock
// message. The success of "return 2" leaves the entry in place.
TEST_F(RunnerFixture, ScriptsNamingNoApplicationFailUnderAppleScript) {
    runner.execute("return 1 +");
    engine.fail(0, "syntax error");
    runner.execute("tell application \"Safari");
    engine.fail(1, "");
    runner.execute("return 2");
    engine.reply(2, "2");
    ASSERT_EQ(runner.errors().current().size(), 1u);
    EXPECT_EQ(failures(), QStringList({"AppleScript: unknown AppleScript error"}));
    EXPECT_EQ(runner.errors().current()[0].date, queue.clock().now());
}

TEST_F(RunnerFixture, ATextReadOfABinaryValueGivesNone) {
    // Starts as a text, so that ending up with none proves the callback ran.
    std::optional<QString> text = "unset";
    ScriptReply raw;
    runner.runForString("return artwork", [&](std::optional<QString> t) { text = t; });
    engine.replyBytes(0, QByteArray(200, 'x'));
    runner.run("return artwork", [&](std::optional<QString>, ScriptReply r) { raw = r; });
    engine.replyBytes(1, QByteArray(200, 'x'));
    EXPECT_EQ(text, std::nullopt);
    EXPECT_EQ(raw.data.size(), 200);
}

TEST_F(RunnerFixture, TheUnavailableEngineFailsEveryScriptLater) {
    UnavailableScriptEngine linux(queue);
    AppleScriptRunner real(linux, queue.clock());
    EXPECT_FALSE(real.isAvailable());
    std::optional<QString> error;
    bool called = false;
    real.run("tell application \"Spotify\" to playpause", [&](std::optional<QString> e, ScriptReply) {
        error = e;
        called = true;
    });
    // The failure must not arrive inside run(), but once the queue is worked off.
    EXPECT_FALSE(called);
    queue.runPending();
    EXPECT_EQ(error, UnavailableScriptEngine::unavailableMessage());
    ASSERT_EQ(real.errors().current().size(), 1u);
    EXPECT_EQ(real.errors().current()[0].application, "Spotify");
}

TEST(ScriptReplies, NumbersAndFields) {
    EXPECT_EQ(script_reply::seconds("245.5"), 245.5);
    EXPECT_EQ(script_reply::seconds("245000", 1000), 245);
    // Unreadable, negative, non-finite and absurdly large values all read as 0, so callers need no
    // error path.
    for (const char* bad : {"", "abc", "12abc", "-3", "nan", "inf", "1e30"}) EXPECT_EQ(script_reply::seconds(bad), 0) << bad;
    // The second argument is the number of fields wanted, the third the field that takes surplus
    // separators. Four pieces for three fields give "a|~|x" with index 0 and "c|~|x" with index 2;
    // too few pieces give none.
    EXPECT_EQ(script_reply::fields("a|~|b", 3, 0), std::nullopt);
    EXPECT_EQ(script_reply::fields("a|~|b|~|c", 3, 0), QStringList({"a", "b", "c"}));
    EXPECT_EQ(script_reply::fields("a|~|x|~|b|~|c", 3, 0), QStringList({"a|~|x", "b", "c"}));
    EXPECT_EQ(script_reply::fields("a|~|b|~|c|~|x", 3, 2), QStringList({"a", "b", "c|~|x"}));
}

} // namespace
} // namespace tw::test
