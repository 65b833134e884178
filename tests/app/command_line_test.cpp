/*
 * Checks how arguments become a LaunchRequest, and what each launch mode means for the display,
 * the stored settings and the log. One parameterised test runs a table of cases. The order it
 * fixes is preview, file probe, self-test, diagnostics and then the plain start, wherever the
 * options stand among the arguments.
 */
#include "app/shell/command_line.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

struct DispatchCase {
    // Becomes part of the test's name, so googletest needs it unique and made of letters, digits
    // or underscores.
    const char* name;
    QStringList arguments;
    // An empty {} in the table is a default LaunchRequest, the plain start.
    LaunchRequest expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, PicksTheFirstModeThatApplies) {
    EXPECT_EQ(CommandLine::dispatch(GetParam().arguments), GetParam().expected);
}

// Spelled out here, so that a renamed option makes the table fail.
const QString selfTest = QStringLiteral("--self-test");
const QString diagnostics = QStringLiteral("--diagnostics");
const QString preview = QStringLiteral("--render-preview");
const QString check = QStringLiteral("--check-file");

// Rank decides before position: with the self-test first and a preview with its path after it, the
// preview still wins. For the same option given twice, the earlier one wins.
INSTANTIATE_TEST_SUITE_P(
    Table, Dispatch,
    ::testing::Values(
        DispatchCase{"none", {}, {}},
        DispatchCase{"preview", {preview, "/tmp/out"}, {LaunchMode::renderPreview, "/tmp/out"}},
        DispatchCase{"previewBeatsSelfTest", {selfTest, preview, "/tmp/out"}, {LaunchMode::renderPreview, "/tmp/out"}},
        DispatchCase{"previewBeatsFileProbe", {check, "/a", preview, "/b"}, {LaunchMode::renderPreview, "/b"}},
        DispatchCase{"fileProbeBeatsSelfTest", {selfTest, check, "/etc/hosts"}, {LaunchMode::checkFile, "/etc/hosts"}},
        DispatchCase{"selfTestBeatsDiagnostics", {diagnostics, selfTest}, {LaunchMode::selfTest, ""}},
        DispatchCase{"diagnostics", {"--verbose", diagnostics}, {LaunchMode::diagnostics, ""}},
        // An option with nothing after it is not asked for; the next check runs.
        DispatchCase{"previewLastIsNormal", {preview}, {}},
        DispatchCase{"previewLastFallsToSelfTest", {selfTest, preview}, {LaunchMode::selfTest, ""}},
        DispatchCase{"fileProbeLastFallsToDiagnostics", {diagnostics, check}, {LaunchMode::diagnostics, ""}},
        // Alone, without a path, the probe does not run.
        DispatchCase{"fileProbeLastAlone", {"--verbose", check}, {}},
        // The first occurrence decides, even when a later one has a value.
        DispatchCase{"firstOccurrence", {check, "/first", check, "/second"}, {LaunchMode::checkFile, "/first"}},
        // The value is taken as it stands, even when it looks like an option.
        DispatchCase{"valueLooksLikeOption", {preview, selfTest}, {LaunchMode::renderPreview, selfTest}},
        // Whole-argument matching only.
        DispatchCase{"nearMisses",
                     {"--selftest", "-self-test", "--Self-Test", "--self-test=1", "--diagnostic", "--render-preview=/x",
                      "--check-files", "/y", " --diagnostics"},
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, OnlyThePlainStartAndTheSelfTestNeedADisplay) {
    EXPECT_TRUE(CommandLine::needsDisplay(LaunchMode::normal));
    EXPECT_TRUE(CommandLine::needsDisplay(LaunchMode::selfTest));
    // These three have to work where no display can be reached.
    EXPECT_FALSE(CommandLine::needsDisplay(LaunchMode::renderPreview));
    EXPECT_FALSE(CommandLine::needsDisplay(LaunchMode::checkFile));
    EXPECT_FALSE(CommandLine::needsDisplay(LaunchMode::diagnostics));
}

TEST(CommandLine, EveryModeButThePlainStartLeavesTheStoredSettingsAlone) {
    EXPECT_FALSE(CommandLine::isolatesSettings(LaunchMode::normal));
    // The modes are listed by hand, so a new one is checked only once it is added here.
    for (LaunchMode mode : {LaunchMode::renderPreview, LaunchMode::checkFile, LaunchMode::selfTest, LaunchMode::diagnostics})
        EXPECT_TRUE(CommandLine::isolatesSettings(mode));
}

TEST(CommandLine, TheModesThatWorkOnTheOverlayKeepTheirLogApartAndTheReportReadsTheUsersLog) {
    for (LaunchMode mode : {LaunchMode::renderPreview, LaunchMode::checkFile, LaunchMode::selfTest})
        EXPECT_TRUE(CommandLine::logsApart(mode));
    EXPECT_FALSE(CommandLine::logsApart(LaunchMode::normal));
    // Diagnostics differs from the other special modes here: it leaves the settings alone as they
    // do, but a log of its own would hide the one it reports on.
    EXPECT_FALSE(CommandLine::logsApart(LaunchMode::diagnostics));
}

} // namespace
} // namespace tw
