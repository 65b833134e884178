/*
 * Looks for gnome-control-center on the PATH and starts it detached, so the settings window can
 * outlive this process.
 */
#include "platform/linux/desktop_settings_panel.h"

#include <QProcess>
#include <QStandardPaths>

namespace tw {

bool openDesktopSettingsPanel(const QString& gnomePanel) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, {gnomePanel});
}

} // namespace tw
