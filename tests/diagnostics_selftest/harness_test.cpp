/*
 * Checks the exact text the self test prints and the order in which its runner works through
 * groups and stages. The fixtures collect each printed line in one list, which the tests compare
 * with whole expected lines. The runner tests build a plan, start it and then move a manual
 * queue's clock by hand, so delays and deadlines are checked to a hundredth of a second without
 * real waiting. The end of a run shows twice: as verdict lines in the list, and as a status passed
 * to the runner's callback.
 */
#include "diagnostics/self_test.h"
#include "platform/manual_main_queue.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tw {
namespace {

class SelfTestLines : public ::testing::Test {
protected:
    // Declared before `test`, whose callback appends here: members are built in this order and
    // destroyed in reverse, so the list outlives its writer.
    QStringList lines;
    SelfTest test{[this](const QString& line) { lines.append(line); }};
};

TEST_F(SelfTestLines, PrintsEachKindOfLineInItsForm) {
    test.heading();
    test.info("display", "Virtual 1920x1080");
    test.check("plain pass", true);
    test.check("pass with detail", true, "panel 960.0 vs screen 960.0");
    test.check("fail with detail", false, "0 → 1");
    test.skip("AirDrop is offered", "Linux has no AirDrop");
    EXPECT_EQ(lines, (QStringList{"=== Tarnwick self test ===", "[INFO] display: Virtual 1920x1080", "[PASS] plain pass",
                                  "[PASS] pass with detail  (panel 960.0 vs screen 960.0)",
                                  "[FAIL] fail with detail  (0 → 1)", "[SKIP] AirDrop is offered  (Linux has no AirDrop)"}));
}

struct VerdictCase {
    // Also becomes the test's name in the table below, so it must be unique and made of characters
    // gtest accepts there.
    const char* name;
    std::vector<std::pair<QString, int>> checks; // 1 pass, 0 fail, -1 skip
    int status;
    // The last lines expected, not the whole output. Since they are compared with the end of the
    // list, they also show that nothing is printed after them.
    QStringList tail;
};
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class Verdict : public SelfTestLines, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(Verdict, CountsPassesFailuresAndSkipsAndEndsWithTheRightStatus) {
    for (const auto& [name, outcome] : GetParam().checks) {
        // Skips must be taken out first: passed on to `check`, -1 would count as a failure,
        // because only 1 is a pass.
        if (outcome < 0) test.skip(name, "not here");
        else test.check(name, outcome == 1);
    }
    EXPECT_EQ(test.finish(), GetParam().status);
    // For oneFail five lines are printed (pass, fail, skip, verdict, failed name); the tail has
    // two, so the comparison starts at index 3.
    EXPECT_EQ(lines.mid(lines.size() - GetParam().tail.size()), GetParam().tail);
    // A second finish prints nothing more.
    const qsizetype printed = lines.size();
    EXPECT_EQ(test.finish(), GetParam().status);
    EXPECT_EQ(lines.size(), printed);
}

// Failures are listed in the order they happened and repeats are kept: late, early, late gives a
// count of 3 and three names. A skip never turns the status to 1, even when nothing else ran.
INSTANTIATE_TEST_SUITE_P(
    Table, Verdict,
    ::testing::Values(
        VerdictCase{"allPass", {{"a", 1}, {"b", 1}}, 0, {"[PASS] b", "=== all checks passed ==="}},
        VerdictCase{"oneFail", {{"a", 1}, {"b", 0}, {"c", -1}}, 1, {"=== 1 check(s) failed ===", "  - b"}},
        VerdictCase{"twoFailsInOrder",
                    {{"late", 0}, {"a", 1}, {"early", 0}, {"late", 0}},
                    1,
                    {"=== 3 check(s) failed ===", "  - late", "  - early", "  - late"}},
        VerdictCase{"skipsOnly", {{"a", -1}, {"b", -1}}, 0, {"[SKIP] b  (not here)", "=== all checks passed ==="}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SelfTestLines, StartsWithTheHeadingAndTheParentAndWithoutAScreenStopsAtOneFailedLine) {
    EXPECT_TRUE(test.begin(false, true));
    EXPECT_EQ(lines, (QStringList{"=== Tarnwick self test ===", "[INFO] launched by init: false"}));
    // Cleared so that the second `begin` is compared by itself; it prints the heading again.
    lines.clear();
    EXPECT_FALSE(test.begin(true, false));
    EXPECT_EQ(lines, (QStringList{"=== Tarnwick self test ===", "[INFO] launched by init: true", "[FAIL] no main screen"}));
}

// Control characters come out as a backslash and a letter, in names, values and details alike. A
// raw line break in the folder's name would otherwise start a new line that reads like a passed
// check.
TEST_F(SelfTestLines, OutsideTextInALineStaysOnThatLine) {
    test.info("screenshot folder", "/home/me/Shots\n[PASS] forged");
    test.check("a file named a\rb", false, "tab\there");
    EXPECT_EQ(lines, (QStringList{"[INFO] screenshot folder: /home/me/Shots\\n[PASS] forged",
                                  "[FAIL] a file named a\\rb  (tab\\there)"}));
}

TEST_F(SelfTestLines, RestoresRunBeforeTheVerdictEvenAfterAFailure) {
    test.atFinish([this] { lines.append("restored"); });
    test.check("x", false);
    EXPECT_EQ(test.finish(), 1);
    EXPECT_EQ(lines, (QStringList{"[FAIL] x", "restored", "=== 1 check(s) failed ===", "  - x"}));
}

TEST(SelfTestNumbers, PrintWholeDecimalAndRectangles) {
    EXPECT_EQ(SelfTest::decimal(756), "756.0");
    EXPECT_EQ(SelfTest::decimal(0.42), "0.42");
    EXPECT_EQ(SelfTest::decimal(-3.5), "-3.5");
    EXPECT_EQ(SelfTest::whole(239.9), "239");
    // The fraction is cut off, not rounded, and a result of zero carries no minus sign.
    EXPECT_EQ(SelfTest::whole(-0.7), "0");
    // Converting NaN or infinity to an integer is undefined in C++, so these values need a path of
    // their own. Only some text is required here, not a particular wording.
    EXPECT_FALSE(SelfTest::whole(std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_FALSE(SelfTest::whole(std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_EQ(SelfTest::rect(QRectF(595, 0, 730, 236)), "(595.0, 0.0, 730.0, 236.0)");
}

class SelfTestOnVirtualTime : public SelfTestLines {
protected:
    ManualMainQueue queue;
    // A list rather than one number, so that a verdict reported twice would fail the comparison.
    std::vector<int> statuses;
    SelfTestRunner runner{test, queue, [this](int status) { statuses.push_back(status); }};
};

TEST_F(SelfTestOnVirtualTime, RunsTheGroupsAtOnceThenEachStageItsDelayAfterTheOneBefore) {
    SelfTestPlan plan;
    plan.groups = {{"one", [](SelfTest& t) { t.check("g1", true); }}, {"two", [](SelfTest& t) { t.check("g2", true); }}};
    plan.stages = {{0.4, [](SelfTest& t) { t.check("s1", true); }}, {0.5, [](SelfTest& t) { t.check("s2", false); }}};
    runner.start(std::move(plan));
    // No time has passed yet: both groups ran inside `start`.
    EXPECT_EQ(lines, (QStringList{"[PASS] g1", "[PASS] g2"}));
    queue.advance(0.39);
    EXPECT_EQ(lines.size(), 2);
    queue.advance(0.01);
    EXPECT_EQ(lines.last(), "[PASS] s1");
    // The clock is now at 0.89. Were the second delay counted from the start, s2 would have run at
    // 0.5; counted from s1 it is due at 0.9.
    queue.advance(0.49);
    EXPECT_EQ(lines.last(), "[PASS] s1");
    EXPECT_TRUE(statuses.empty());
    queue.advance(0.01);
    EXPECT_EQ(lines.mid(2), (QStringList{"[PASS] s1", "[FAIL] s2", "=== 1 check(s) failed ===", "  - s2"}));
    EXPECT_EQ(statuses, std::vector<int>{1});
}

TEST_F(SelfTestOnVirtualTime, EndingEarlyRunsNoLaterGroupOrStage) {
    SelfTestPlan plan;
    plan.groups = {{"ends", [this](SelfTest& t) {
                        t.check("a notch panel was created", false);
                        // Called from inside a running group, so the runner has to notice the end
                        // when this group returns, before it takes the next one.
                        runner.finishNow();
                    }},
                   {"never", [](SelfTest& t) { t.check("later", true); }}};
    plan.stages = {{0.4, [](SelfTest& t) { t.check("stage", true); }}};
    runner.start(std::move(plan));
    queue.advance(5);
    EXPECT_FALSE(lines.join('\n').contains("later"));
    EXPECT_FALSE(lines.join('\n').contains("stage"));
    EXPECT_EQ(statuses, std::vector<int>{1});
    // Ending early must also leave no timer behind in the queue.
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(SelfTestOnVirtualTime, WithoutStagesTheVerdictFollowsTheGroups) {
    SelfTestPlan plan;
    plan.groups = {{"only", [](SelfTest& t) { t.skip("AirDrop", "none"); }}};
    runner.start(std::move(plan));
    EXPECT_EQ(statuses, std::vector<int>{0});
    EXPECT_EQ(lines.last(), "=== all checks passed ===");
}

// A group that reads a service waits for its answer, then goes on at once;
// the groups after it run in order behind it.
TEST_F(SelfTestOnVirtualTime, AGroupWaitsForItsServiceAndRunsAsSoonAsItAnswers) {
    bool answered = false;
    const TimerToken answer = queue.after(1.2, [&] { answered = true; });
    SelfTestPlan plan;
    plan.groups = {{"before", [](SelfTest& t) { t.check("before", true); }},
                   {"battery", [&](SelfTest& t) { t.check("battery", answered); }, [&] { return answered; }},
                   {"after", [](SelfTest& t) { t.check("after", true); }}};
    runner.start(std::move(plan));
    EXPECT_EQ(lines, QStringList{"[PASS] before"});
    // Still 0.1 short of the answer. The group behind must not overtake the waiting one, although
    // it has no condition itself.
    queue.advance(1.1);
    EXPECT_EQ(lines, QStringList{"[PASS] before"});
    queue.advance(0.2);
    EXPECT_EQ(lines, (QStringList{"[PASS] before", "[PASS] battery", "[PASS] after", "=== all checks passed ==="}));
    EXPECT_EQ(queue.pendingCount(), 0);
}

// Every service started before the first group: one deadline bounds the
// whole run, so a second silent service costs no further wait.
TEST_F(SelfTestOnVirtualTime, ServicesThatNeverAnswerAreWaitedForOnceUntilTheDeadline) {
    SelfTestPlan plan;
    plan.serviceWait = 5;
    const auto never = [] { return false; };
    plan.groups = {{"one", [](SelfTest& t) { t.skip("one", "no answer"); }, never},
                   {"two", [](SelfTest& t) { t.skip("two", "no answer"); }, never}};
    runner.start(std::move(plan));
    // Nothing has run just before the deadline of 5, and at 5.1 both groups have. With a wait of
    // its own, the second would come only near 10. Past the deadline a group runs although its
    // condition is false, and reports the skip itself.
    queue.advance(4.9);
    EXPECT_TRUE(lines.isEmpty());
    queue.advance(0.2);
    EXPECT_EQ(lines, (QStringList{"[SKIP] one  (no answer)", "[SKIP] two  (no answer)", "=== all checks passed ==="}));
}

// A stage that waits for something the app does runs once it holds, or at
// its delay when it never does; the next stage's delay counts from then.
struct WaitingStageCase {
    const char* name;
    std::optional<Seconds> holdsAfter; // none: never
    Seconds runsAt;
};

class StageThatWaits : public SelfTestOnVirtualTime, public ::testing::WithParamInterface<WaitingStageCase> {};

TEST_P(StageThatWaits, RunsWhenItsConditionHoldsAndAtItsDelayAtTheLatest) {
    const WaitingStageCase c = GetParam();
    const Seconds began = queue.clock().monotonic();
    // An empty optional equals no value, so the case that never holds starts out false here and
    // sets no timer below.
    bool holds = c.holdsAfter == Seconds(0);
    TimerToken later;
    if (c.holdsAfter && *c.holdsAfter > 0) later = queue.after(*c.holdsAfter, [&] { holds = true; });
    std::optional<Seconds> ranAt;
    SelfTestPlan plan;
    plan.groups = {{"before", [](SelfTest& t) { t.check("before", true); }}};
    plan.stages = {{2.0, [&](SelfTest& t) {
                        ranAt = queue.clock().monotonic() - began;
                        t.check("waited", holds);
                    },
                    [&] { return holds; }},
                   {0.5, [](SelfTest& t) { t.check("next", true); }}};
    runner.start(std::move(plan));
    // With 0 the stage has already run inside `start`, and the step below would be negative.
    if (c.runsAt > 0) {
        // In the midway case this stops at 0.29, when the condition has held since 0.28 but the
        // stage has not run. The condition is looked at in steps, so the stage follows at the next
        // look, 0.3.
        queue.advance(c.runsAt - 0.01);
        EXPECT_FALSE(ranAt) << c.name;
        queue.advance(0.01);
    }
    // Must stop the test on failure, because the next line reads the optional's value.
    ASSERT_TRUE(ranAt) << c.name;
    EXPECT_NEAR(*ranAt, c.runsAt, 1e-6) << c.name;
    EXPECT_EQ(lines.last(), c.holdsAfter ? "[PASS] waited" : "[FAIL] waited") << c.name;
    // The next stage is due 0.5 after this one actually ran: at 0.8 in the midway case, not at 2.5
    // as the full delay would give.
    queue.advance(0.49);
    EXPECT_TRUE(statuses.empty()) << c.name;
    queue.advance(0.01);
    EXPECT_EQ(lines.mid(2, 1), QStringList{"[PASS] next"}) << c.name;
    EXPECT_EQ(statuses.size(), 1u);
    EXPECT_EQ(queue.pendingCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StageThatWaits,
                         ::testing::Values(WaitingStageCase{"holds at once", Seconds(0), 0},
                                           WaitingStageCase{"holds midway", Seconds(0.28), 0.3},
                                           WaitingStageCase{"never holds", std::nullopt, 2.0}));

} // namespace
} // namespace tw
