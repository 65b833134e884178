/*
 * Runs a mate-panel process on settings prepared for it and stops it with the object. The
 * constructor writes the key file before the launch and points the child to it through the child's
 * environment, leaving the test's own environment alone. A missing program, or a folder or file
 * that cannot be written, makes it return early with process_ null, which isRunning() reports as
 * false.
 */
#include "support/mate_panel.h"

#include "support/child_services.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tw::test {

bool MatePanel::isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("mate-panel")).isEmpty(); }

MatePanel::MatePanel(bool topHides) {
    if (!isInstalled() || !folder_.isValid()) return;
    // GSettings' key-file back end reads $XDG_CONFIG_HOME/glib-2.0/settings/keyfile.
    const QString settings = folder_.filePath(QStringLiteral("glib-2.0/settings"));
    QDir().mkpath(settings);
    QFile keyfile(settings + QStringLiteral("/keyfile"));
    if (!keyfile.open(QIODevice::WriteOnly)) return;
    keyfile.write("[org/mate/panel/toplevels/top]\nauto-hide=" + QByteArray(topHides ? "true" : "false") +
                  "\n\n[org/mate/panel/general]\ntoplevel-id-list=['top', 'bottom']\n");
    keyfile.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path());
    // No accessibility bus nor GVfs daemons started on the test's bus for it.
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
    environment.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(environment);
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->start(QStringLiteral("mate-panel"), {});
    // The result is not looked at: callers learn through isRunning() whether the panel started and
    // still runs.
    process_->waitForStarted(5000);
}

MatePanel::~MatePanel() { stop(process_, 5000); }

} // namespace tw::test
