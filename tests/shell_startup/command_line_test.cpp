/*
 * Checks how command-line arguments turn into a launch mode and what each mode implies. One table
 * feeds argument lists to dispatch() and compares the whole request, mode and value together. A
 * second feeds earlyExit(), which either lets the launch go on or answers with a status and text.
 * The plain tests between them pin the display, settings, log and profile choices for the modes,
 * and the last one ties the help and version texts to their sources.
 */
#include "core/app_version.h"
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

struct DispatchCase {
    const char* name;
    QStringList arguments;
    LaunchRequest expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, PicksTheFirstModeThatApplies) {
    EXPECT_EQ(CommandLine::dispatch(GetParam().arguments), GetParam().expected);
}

const QString selfTest = QStringLiteral("--self-test");
const QString diagnostics = QStringLiteral("--diagnostics");
const QString preview = QStringLiteral("--render-preview");
const QString check = QStringLiteral("--check-file");

// The modes have a fixed rank, whatever the order of the arguments: preview, file probe, self
// test, diagnostics. In previewBeatsFileProbe the probe stands first with "/a", yet the preview
// wins with "/b". An option that needs a value and has none drops out of the ranking, so
// {selfTest, preview} gives the self test. Arguments that match no mode are passed over, and an
// empty result equals a default LaunchRequest.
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
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CommandLine, OnlyThePlainStartAndTheSelfTestNeedADisplay) {
    EXPECT_TRUE(CommandLine::needsDisplay(LaunchMode::normal));
    EXPECT_TRUE(CommandLine::needsDisplay(LaunchMode::selfTest));
    EXPECT_FALSE(CommandLine::needsDisplay(LaunchMode::renderPreview));
    EXPECT_FALSE(CommandLine::needsDisplay(LaunchMode::checkFile));
    EXPECT_FALSE(CommandLine::needsDisplay(LaunchMode::diagnostics));
}

TEST(CommandLine, EveryModeButThePlainStartLeavesTheStoredSettingsAlone) {
    EXPECT_FALSE(CommandLine::isolatesSettings(LaunchMode::normal));
    for (LaunchMode mode : {LaunchMode::renderPreview, LaunchMode::checkFile, LaunchMode::selfTest, LaunchMode::diagnostics})
        EXPECT_TRUE(CommandLine::isolatesSettings(mode));
}

TEST(CommandLine, TheModesThatWorkOnTheOverlayKeepTheirLogApartAndTheReportReadsTheUsersLog) {
    for (LaunchMode mode : {LaunchMode::renderPreview, LaunchMode::checkFile, LaunchMode::selfTest})
        EXPECT_TRUE(CommandLine::logsApart(mode));
    // Diagnostics isolates the settings but not the log, so logsApart() cannot be derived from
    // isolatesSettings().
    EXPECT_FALSE(CommandLine::logsApart(LaunchMode::normal));
    EXPECT_FALSE(CommandLine::logsApart(LaunchMode::diagnostics));
}

TEST(CommandLine, OnlyThePlainStartRunsLiveAndTheSelfTestHasAProfileOfItsOwn) {
    EXPECT_EQ(CommandLine::runProfile(LaunchMode::normal), RunProfile::live);
    EXPECT_EQ(CommandLine::runProfile(LaunchMode::selfTest), RunProfile::selfTest);
    // Diagnostics shares the isolated profile with the preview and the file probe, although it
    // differs from them in where it logs.
    for (LaunchMode mode : {LaunchMode::renderPreview, LaunchMode::checkFile, LaunchMode::diagnostics})
        EXPECT_EQ(CommandLine::runProfile(mode), RunProfile::isolated);
}

// The named field is read only for status 2; rows with -1 or 0 leave it empty.
struct EarlyCase {
    const char* name;
    QStringList arguments;
    // -1: the launch goes on.
    int status;
    // What standard error says: the option it names.
    QString named;
};

void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

class Early : public ::testing::TestWithParam<EarlyCase> {};

TEST_P(Early, HelpVersionAndUnknownOptionsAnswerBeforeAnythingStarts) {
    const EarlyCase& c = GetParam();
    const auto early = CommandLine::earlyExit(c.arguments);
    // A negative status stands for an empty optional. It has to return here, because the checks
    // below read through the optional.
    if (c.status < 0) {
        EXPECT_EQ(early, std::nullopt);
        return;
    }
    // ASSERT rather than EXPECT: it leaves the test before an empty optional is dereferenced.
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status, c.status);
    // Only one stream is filled. Status 2 puts the message on standard error and leaves the output
    // empty; status 0 does the reverse, so the help or version text can be piped without noise.
    if (c.status == 2) {
        EXPECT_EQ(early->output, QString());
        EXPECT_EQ(early->error, "tarnwick: unknown option " + c.named + " (tarnwick --help lists the options)\n");
    } else {
        EXPECT_EQ(early->error, QString());
        EXPECT_FALSE(early->output.isEmpty());
    }
}

// Arguments are judged from left to right, so "-x" before "--help" is refused with status 2, while
// a known mode before it still gives the help. The value after a mode is skipped: in {preview,
// "--bogus", check, "-"} both "--bogus" and "-" are values, and the launch goes on. A missing
// value is no error here, as dispatch() then ignores the option. Among Qt's options
// "-style=Fusion" passes, but "-reverse=1" does not, since that flag takes no value. Words without
// a dash and a lone "-" also pass.
INSTANTIATE_TEST_SUITE_P(
    Table, Early,
    ::testing::Values(
        EarlyCase{"plain", {}, -1, {}},
        EarlyCase{"help", {"--help"}, 0, {}},
        EarlyCase{"helpAfterAMode", {selfTest, "--help"}, 0, {}},
        EarlyCase{"version", {"--version"}, 0, {}},
        EarlyCase{"unknown", {"--bogus"}, 2, "--bogus"},
        EarlyCase{"unknownBeforeHelp", {"-x", "--help"}, 2, "-x"},
        EarlyCase{"nearMiss", {"--self-test=1"}, 2, "--self-test=1"},
        EarlyCase{"modes", {selfTest, diagnostics}, -1, {}},
        // The value of a mode is taken as it stands.
        EarlyCase{"valueLooksLikeOption", {preview, "--bogus", check, "-"}, -1, {}},
        EarlyCase{"modeValueMissing", {preview}, -1, {}},
        // Qt's own options with their values, as a session manager or a user gives them.
        EarlyCase{"qtOptions", {"-display", ":1", "--platform", "xcb", "-session", "1a2b", "-style=Fusion", "-reverse"}, -1, {}},
        EarlyCase{"qtFlagWithValue", {"-reverse=1"}, 2, "-reverse=1"},
        EarlyCase{"positional", {"notes.txt", "-"}, -1, {}},
        // Control characters are escaped, not sent to the terminal.
        EarlyCase{"controls", {"--\x1b[2J"}, 2, "--\\u001b[2J"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CommandLine, HelpListsEveryModeOnALineAndVersionIsTheReportsRow) {
    const QString help = CommandLine::earlyExit({"--help"})->output;
    EXPECT_EQ(help, CommandLine::helpText());
    for (const QString& option : {check + " <path>", selfTest, diagnostics, preview + " <folder>", QString("--help"),
                                  QString("--version")}) {
        // filter() keeps lines that contain the text anywhere. The two leading spaces and the one
        // behind tie it to an option's own row, so a mention elsewhere in the help does not count
        // and a doubled row fails.
        const QStringList lines = help.split('\n').filter(QStringLiteral("  ") + option + ' ');
        EXPECT_EQ(lines.size(), 1) << option.toStdString();
    }
    EXPECT_EQ(CommandLine::earlyExit({"--version"})->output, "Tarnwick " + versionRowText() + '\n');
    // The row is built from the version and build functions, so a new release needs no change
    // here.
    EXPECT_TRUE(versionRowText().startsWith(appVersion() + " (" + appBuild() + ") · "));
}

} // namespace
} // namespace tw
