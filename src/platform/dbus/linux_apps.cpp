/*
 * Reports changes of well-known session bus names as possible launches and quits, and finds,
 * starts and pictures applications through their desktop files. The bus signal reaches observers
 * through changes_, while openApplication() and applicationIcon() both go through desktopFile()
 * and need no bus.
 */
#include "platform/dbus/linux_apps.h"

#include "platform/linux/desktop_entry.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tw {

namespace {
const QString changed = QStringLiteral("apps.changed");

QString iconName(const QString& desktopFile) {
    return desktopEntryFileValue(desktopFile, QStringLiteral("Icon")).value_or(QString());
}
} // namespace

LinuxApps::LinuxApps(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    // The slot is matched by its text at run time, so its name and argument types must stay in
    // step with nameOwnerChanged().
    bus_.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                 SLOT(nameOwnerChanged(QString, QString, QString)));
}

void LinuxApps::nameOwnerChanged(const QString& name, const QString&, const QString&) {
    // Unique names come and go with every connection, not with applications.
    if (!name.startsWith(QLatin1Char(':'))) changes_.post(changed);
}

// The callback learns neither which name changed nor how, and services with a well-known name set
// it off too.
NotificationCenter::Subscription LinuxApps::observeLaunchesAndQuits(std::function<void()> onChange) {
    return changes_.observe(changed, [onChange = std::move(onChange)](const Notification&) { onChange(); });
}

QString LinuxApps::desktopFile(const QString& bundleIdentifier) {
    // "org.kde.dolphin" passes, while "../x" fails on its first character and "a/b" on the slash.
    static const QRegularExpression validId(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    if (!validId.match(bundleIdentifier).hasMatch()) return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, bundleIdentifier + QLatin1String(".desktop"));
}

bool LinuxApps::openApplication(const QString& bundleIdentifier) {
    const QString file = desktopFile(bundleIdentifier);
    if (file.isEmpty()) return false;
    // True means that gio was started, not that the application came up.
    return QProcess::startDetached(QStringLiteral("gio"), {QStringLiteral("launch"), file});
}

QIcon LinuxApps::applicationIcon(const QString& bundleIdentifier) const {
    const QString file = desktopFile(bundleIdentifier);
    if (file.isEmpty()) return {};
    const QString name = iconName(file);
    if (name.isEmpty()) return {};
    // An Icon value may be an absolute path to an image, which a theme lookup would not find, or a
    // plain theme name.
    if (QFileInfo(name).isAbsolute()) return QIcon(name);
    return QIcon::fromTheme(name);
}

} // namespace tw
