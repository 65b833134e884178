#include "core/desktop_applications.h"

#include <QHash>

namespace tw {

const QStringList& calendarApplications() {
    static const QStringList ids{QStringLiteral("org.gnome.Calendar"), QStringLiteral("org.kde.merkuro.calendar"),
                                 QStringLiteral("org.kde.korganizer"), QStringLiteral("org.gnome.Evolution")};
    return ids;
}

const QStringList& reminderApplications() {
    static const QStringList ids{QStringLiteral("org.gnome.Todo"), QStringLiteral("org.kde.korganizer"),
                                 QStringLiteral("org.gnome.Evolution")};
    return ids;
}

QStringList desktopFilesFor(const QString& identifier) {
    static const QHash<QString, QStringList> table{
        {QStringLiteral("com.apple.Battery-Settings.extension"),
         {QStringLiteral("gnome-power-panel"), QStringLiteral("kcm_powerdevilprofilesconfig")}},
        {QStringLiteral("com.apple.wifi-settings-extension"),
         {QStringLiteral("gnome-wifi-panel"), QStringLiteral("kcm_networkmanagement")}},
        {QStringLiteral("com.apple.iCal"), calendarApplications()},
        {QStringLiteral("com.apple.ActivityMonitor"),
         {QStringLiteral("org.gnome.SystemMonitor"), QStringLiteral("gnome-system-monitor"),
          QStringLiteral("org.kde.plasma-systemmonitor"), QStringLiteral("org.kde.ksysguard"),
          QStringLiteral("xfce4-taskmanager")}},
        {QStringLiteral("com.apple.Finder"),
         {QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.kde.dolphin"), QStringLiteral("nemo"),
          QStringLiteral("thunar"), QStringLiteral("pcmanfm")}},
        {QStringLiteral("com.apple.weather"), {QStringLiteral("org.gnome.Weather")}},
    };
    return table.value(identifier);
}

} // namespace tw
