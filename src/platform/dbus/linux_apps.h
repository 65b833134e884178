#pragma once

#include "platform/apps.h"

#include <QDBusConnection>
#include <QObject>

namespace tw {

// Applications on a Linux desktop: one that starts or quits shows up as a
// well-known name appearing on or leaving the session bus; identifiers are
// desktop-file ids, found in the XDG application folders.
class LinuxApps : public QObject, public Apps {
    Q_OBJECT
public:
    explicit LinuxApps(QDBusConnection bus, QObject* parent = nullptr);

    NotificationCenter::Subscription observeLaunchesAndQuits(std::function<void()> onChange) override;
    bool openApplication(const QString& bundleIdentifier) override;
    QIcon applicationIcon(const QString& bundleIdentifier) const override;

    // The desktop file for an identifier, or empty. Identifiers that could
    // name a path outside the application folders find nothing.
    static QString desktopFile(const QString& bundleIdentifier);

private slots:
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    QDBusConnection bus_;
    NotificationCenter changes_;
};

} // namespace tw
