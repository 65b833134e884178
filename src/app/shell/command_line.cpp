/*
 * Picks the launch mode from the arguments and tells what each mode needs. The options are tested
 * in a fixed order, so with several given the earliest test wins, not the first on the command
 * line.
 */
#include "app/shell/command_line.h"

namespace tw::CommandLine {

std::optional<QString> valueAfter(const QStringList& arguments, const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    // An option that comes last has no value and counts as absent, so dispatch goes on to its next
    // test.
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(at + 1);
}

LaunchRequest dispatch(const QStringList& arguments) {
    if (const auto folder = valueAfter(arguments, renderPreview)) return {LaunchMode::renderPreview, *folder};
    if (const auto path = valueAfter(arguments, checkFile)) return {LaunchMode::checkFile, *path};
    if (arguments.contains(selfTest)) return {LaunchMode::selfTest, {}};
    if (arguments.contains(diagnostics)) return {LaunchMode::diagnostics, {}};
    return {};
}

bool needsDisplay(LaunchMode mode) { return mode == LaunchMode::normal || mode == LaunchMode::selfTest; }

bool isolatesSettings(LaunchMode mode) { return mode != LaunchMode::normal; }

// Diagnostics isolates the settings like the other special modes, yet does not log apart.
bool logsApart(LaunchMode mode) { return isolatesSettings(mode) && mode != LaunchMode::diagnostics; }

} // namespace tw::CommandLine
