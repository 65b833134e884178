#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tw {

// What the process was started to do. The modes are tried in this order and
// the first that applies wins.
enum class LaunchMode { normal, renderPreview, checkFile, selfTest, diagnostics };

// How the services treat what the user keeps, fixed when they are made, so
// that no service made early follows another: `isolated` never expires a
// shelf item; `selfTest` also makes the run's files and icons in its own
// folder, hides no application and leaves music alone.
enum class RunProfile { live, isolated, selfTest };

struct LaunchRequest {
    LaunchMode mode = LaunchMode::normal;
    // The folder for the previews or the file to probe.
    QString argument;
    bool operator==(const LaunchRequest&) const = default;
};

namespace CommandLine {

inline const QString renderPreview = QStringLiteral("--render-preview");
inline const QString checkFile = QStringLiteral("--check-file");
inline const QString selfTest = QStringLiteral("--self-test");
inline const QString diagnostics = QStringLiteral("--diagnostics");
inline const QString help = QStringLiteral("--help");
inline const QString version = QStringLiteral("--version");

// The argument after the first `option` (whole-argument match); none when
// the option is absent or is the last argument.
std::optional<QString> valueAfter(const QStringList& arguments, const QString& option);

// `arguments` without the program name.
LaunchRequest dispatch(const QStringList& arguments);

// What to print and the status to end with before anything starts: the first
// of "--help" (the modes, one line each; 0), "--version" (the report's
// version row; 0) and an option that is not ours nor Qt's (one line on
// standard error; 2). None for a launch that goes on. The value after
// "--render-preview" and "--check-file" is taken as it stands.
struct EarlyExit {
    int status = 0;
    QString output;
    QString error;
    bool operator==(const EarlyExit&) const = default;
};
std::optional<EarlyExit> earlyExit(const QStringList& arguments);
QString helpText();

// The plain start and the self test put windows on an X display; the other
// modes work without one.
bool needsDisplay(LaunchMode mode);

// The modes that must leave what the user stored as it was: they run on an
// in-memory overlay of the settings file.
bool isolatesSettings(LaunchMode mode);

// The modes whose services act on that overlay write their log lines to a log
// of the run's own, so the user's log never tells of work done only in memory.
// The report only reads the log.
bool logsApart(LaunchMode mode);

// Only a plain start is live; the modes that work on the overlay of the
// settings are isolated, the self test is a profile of its own.
RunProfile runProfile(LaunchMode mode);

} // namespace CommandLine
} // namespace tw
