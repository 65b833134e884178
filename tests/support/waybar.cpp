/*
 * Starts waybar on a headless desktop with a configuration written to a temporary folder, and
 * waits until it reports its bar or exits. Each early return in the constructor leaves shown_
 * false, so a test learns of a failed start through isShown().
 */
#include "support/waybar.h"

#include "support/child_services.h"
#include "support/headless_sway.h"

#include <QFile>
#include <QStandardPaths>

namespace tw::test {

namespace {
// A short write counts as a failure, so waybar is not started on a truncated file.
bool write(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
} // namespace

bool Waybar::isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("waybar")).isEmpty(); }

Waybar::Waybar(const HeadlessSway& desktop, int height) {
    if (!isInstalled() || !desktop.isRunning() || !folder_.isValid()) return;
    const QString config = folder_.filePath(QStringLiteral("config.json"));
    const QString style = folder_.filePath(QStringLiteral("style.css"));
    // In base 16 the colour 0xd0d0d0 becomes "d0d0d0", giving "#d0d0d0". Nothing pads with zeros,
    // so a colour below 0x100000 would come out short of six digits.
    const QByteArray grey = '#' + QByteArray::number(colour, 16);
    if (!write(config, R"({"layer": "top", "position": "top", "height": )" + QByteArray::number(height) +
                           R"(, "modules-left": [], "modules-center": ["clock"], "modules-right": []})") ||
        !write(style, "* { font-size: 12px; } window#waybar { background: " + grey + "; color: #202020; }\n"))
        return;
    QProcessEnvironment environment = desktop.waylandEnvironment();
    // Nothing of the user's: its own home, its own files.
    environment.insert(QStringLiteral("HOME"), folder_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path());
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(QStringLiteral("waybar"), {QStringLiteral("-c"), config, QStringLiteral("-s"), style});
    if (!process_->waitForStarted(5000)) return;
    QByteArray said;
    // waybar says when the compositor has given the bar its place.
    shown_ = waitFor([&] {
        // Output is gathered across polls, since the message may arrive in pieces. An exit ends
        // the wait early, which is why the text is checked once more afterwards.
        said += process_->readAll();
        return said.contains("Bar configured") || process_->state() == QProcess::NotRunning;
    }, 20) && said.contains("Bar configured");
}

// The body runs before the members are destroyed, so the folder with the configuration outlasts
// the process.
Waybar::~Waybar() { stop(process_, 5000); }

} // namespace tw::test
