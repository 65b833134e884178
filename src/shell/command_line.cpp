/*
 * Turns the arguments into decisions and leaves printing and exiting to the caller. earlyExit()
 * looks for help, version or an unknown option, and dispatch() picks the mode. dispatch() refuses
 * nothing, so earlyExit() has to be asked first for a mistyped option to be noticed. The functions
 * at the end derive from the mode whether it needs a display and how it treats settings, log and
 * services.
 */
#include "shell/command_line.h"

#include "core/app_identity.h"
#include "core/app_version.h"
#include "core/escaped_controls.h"

#include <QSet>

namespace tw::CommandLine {

namespace {

// Qt's own options, which QApplication takes out of the arguments (a desktop
// that restores sessions starts us with "-session <id>"); given with one
// dash or two.
const QSet<QString> qtOptionsWithValue{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                       "qwindowicon", "qwindowtitle", "session", "display", "geometry", "name",
                                       "title", "style", "stylesheet"};
const QSet<QString> qtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The Qt option an argument names, without its dashes and any "=value".
QString qtOptionName(const QString& argument) {
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    // Without "=", indexOf gives -1 and left(-1) returns the whole name; "--style=fusion" gives
    // "style".
    return name.left(name.indexOf(QLatin1Char('=')));
}

} // namespace

QString helpText() {
    return QStringLiteral(
        "Usage: tarnwick [option]\n"
        "Without an option Tarnwick starts its notch and runs until it is quit from its tray menu or settings.\n"
        "  --check-file <path>        print what Tarnwick may do with one file, then exit\n"
        "  --self-test                run the built-in checks, one line each; exit 0 when all pass, else 1\n"
        "  --diagnostics              print the diagnostics report (the running instance's when there is one)\n"
        "  --render-preview <folder>  write the 21 preview images into the folder as PNG files, then exit\n"
        "  --help                     print this list\n"
        "  --version                  print the version\n");
}

// Scans from the left and the first decisive argument wins: "--help --bogus" prints the help with
// 0, "--bogus --help" ends with 2.
std::optional<EarlyExit> earlyExit(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == help) return EarlyExit{0, helpText(), {}};
        if (argument == version) return EarlyExit{0, productName + QLatin1Char(' ') + versionRowText() + '\n', {}};
        // Skipping the value keeps this in step with dispatch(): in "--check-file --help" the
        // second word is the file to probe, not a call for help.
        if (argument == renderPreview || argument == checkFile) {
            ++i; // its value, whatever it looks like
            continue;
        }
        if (argument == selfTest || argument == diagnostics) continue;
        // Plain words and a lone "-" are passed over, not reported.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) continue;
        const QString qt = qtOptionName(argument);
        // A flag takes no value, so "--sync=1" falls through to the unknown-option error.
        if (qtFlags.contains(qt) && !argument.contains(QLatin1Char('='))) continue;
        if (qtOptionsWithValue.contains(qt)) {
            // "-geometry -5+5" uses two arguments and "-geometry=-5+5" one; without the extra step
            // "-5+5" would be judged as an option.
            if (!argument.contains(QLatin1Char('='))) ++i;
            continue;
        }
        // Escaped: what was typed goes to a terminal.
        return EarlyExit{2, {},
                         QStringLiteral("tarnwick: unknown option %1 (tarnwick --help lists the options)\n")
                             .arg(escapedControls(argument))};
    }
    return std::nullopt;
}

// Only the first occurrence counts. A trailing "--check-file" has no value, so dispatch() moves on
// to the later modes and, finding none, starts normally.
std::optional<QString> valueAfter(const QStringList& arguments, const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(at + 1);
}

LaunchRequest dispatch(const QStringList& arguments) {
    // The order of these tests decides, not the order typed: "--self-test --render-preview out"
    // renders into "out".
    if (const auto folder = valueAfter(arguments, renderPreview)) return {LaunchMode::renderPreview, *folder};
    if (const auto path = valueAfter(arguments, checkFile)) return {LaunchMode::checkFile, *path};
    if (arguments.contains(selfTest)) return {LaunchMode::selfTest, {}};
    if (arguments.contains(diagnostics)) return {LaunchMode::diagnostics, {}};
    return {};
}

bool needsDisplay(LaunchMode mode) { return mode == LaunchMode::normal || mode == LaunchMode::selfTest; }

// Has to agree with runProfile(), which is live for the same single mode. A mode added to the enum
// counts as isolated in both, logs apart and needs no display until it is named in these
// functions.
bool isolatesSettings(LaunchMode mode) { return mode != LaunchMode::normal; }

bool logsApart(LaunchMode mode) { return isolatesSettings(mode) && mode != LaunchMode::diagnostics; }

RunProfile runProfile(LaunchMode mode) {
    if (mode == LaunchMode::normal) return RunProfile::live;
    return mode == LaunchMode::selfTest ? RunProfile::selfTest : RunProfile::isolated;
}

} // namespace tw::CommandLine
