/*
 * Builds the lists of desktop programs that stand for a calendar, a task list, settings panes and
 * tools. Each list holds a phrase, a MIME type that may be empty, and candidates that tie a
 * desktop file's name to the desktops it belongs to. The calendar and task lists are statics
 * handed out by reference, while programFor finds an identifier in a table built on its first call
 * and returns a copy.
 */
#include "core/desktop_applications.h"

#include <QHash>

namespace tw {

namespace {

using Candidate = ProgramChoice::Candidate;

// The desktops as XDG_CURRENT_DESKTOP names them.
const QString gnome = QStringLiteral("GNOME"), kde = QStringLiteral("KDE"), xfce = QStringLiteral("XFCE"),
              mate = QStringLiteral("MATE"), lxqt = QStringLiteral("LXQt"), lxde = QStringLiteral("LXDE"),
              cinnamon = QStringLiteral("X-Cinnamon"), budgie = QStringLiteral("Budgie");

// The id is read as Latin-1. An empty desktop list, as Evolution and Weather have, ties the
// program to no desktop.
Candidate on(const char* id, QStringList desktops) { return {QString::fromLatin1(id), std::move(desktops)}; }

// Budgie also says it is GNOME: its own come before GNOME's.
ProgramChoice powerSettings() {
    // The empty second field is the MIME type: a settings panel opens no kind of file. Xfce's
    // power manager also serves LXDE.
    return {QStringLiteral("the power settings"),
            {},
            {on("budgie-power-panel", {budgie}), on("gnome-power-panel", {gnome}),
             on("kcm_powerdevilprofilesconfig", {kde}), on("xfce4-power-manager-settings", {xfce, lxde}),
             on("mate-power-preferences", {mate}), on("lxqt-config-powermanagement", {lxqt}),
             on("cinnamon-settings-power", {cinnamon})}};
}

ProgramChoice networkSettings() {
    // nm-connection-editor covers the four desktops that have no network panel of their own in
    // this list.
    return {QStringLiteral("the network settings"),
            {},
            {on("budgie-wifi-panel", {budgie}), on("gnome-wifi-panel", {gnome}), on("kcm_networkmanagement", {kde}),
             on("cinnamon-network-panel", {cinnamon}), on("nm-connection-editor", {xfce, mate, lxqt, lxde})}};
}

ProgramChoice systemMonitor() {
    // GNOME and KDE have two ids each, so a system with only one of them installed still has a
    // candidate. Cinnamon and Budgie are listed for the first GNOME id alone.
    return {QStringLiteral("the system monitor"),
            {},
            {on("gnome-system-monitor", {gnome, cinnamon, budgie}), on("org.gnome.SystemMonitor", {gnome}),
             on("org.kde.plasma-systemmonitor", {kde}), on("org.kde.ksysguard", {kde}),
             on("xfce4-taskmanager", {xfce}), on("mate-system-monitor", {mate}), on("qps", {lxqt}),
             on("lxtask", {lxde})}};
}

ProgramChoice fileManager() {
    // inode/directory is the MIME type of a folder.
    return {QStringLiteral("the file manager"),
            QStringLiteral("inode/directory"),
            {on("org.gnome.Nautilus", {gnome, budgie}), on("org.kde.dolphin", {kde}), on("thunar", {xfce}),
             on("caja", {mate}), on("pcmanfm-qt", {lxqt}), on("pcmanfm", {lxde}), on("nemo", {cinnamon})}};
}

ProgramChoice weather() {
    return {QStringLiteral("the weather"), {}, {on("org.gnome.Weather", {})}};
}

} // namespace

const ProgramChoice& calendarApplications() {
    // Built once, on the first call, and kept until the process ends, so the reference stays
    // valid. It reads the desktop names above, so another file's static initialiser must not call
    // this: those strings may not exist yet. Xfce, MATE, LXQt and LXDE have no entry of their own;
    // only Evolution, tied to no desktop, is left for them.
    static const ProgramChoice choice{QStringLiteral("the calendar"),
                                      QStringLiteral("text/calendar"),
                                      {on("org.gnome.Calendar", {gnome, budgie, cinnamon}),
                                       on("org.kde.merkuro.calendar", {kde}), on("org.kde.korganizer", {kde}),
                                       on("org.gnome.Evolution", {})}};
    return choice;
}

const ProgramChoice& reminderApplications() {
    // Without a MIME type the candidates are all there is to go by. KOrganizer and Evolution are
    // in the calendar list too.
    static const ProgramChoice choice{QStringLiteral("the task list"),
                                      {},
                                      {on("org.gnome.Todo", {gnome}), on("org.kde.korganizer", {kde}),
                                       on("org.gnome.Evolution", {})}};
    return choice;
}

std::optional<ProgramChoice> programFor(const QString& identifier) {
    // Keys match exactly, including case. The calendar entry is a copy of the shared list.
    static const QHash<QString, ProgramChoice> table{
        {QStringLiteral("com.apple.Battery-Settings.extension"), powerSettings()},
        {QStringLiteral("com.apple.wifi-settings-extension"), networkSettings()},
        {QStringLiteral("com.apple.iCal"), calendarApplications()},
        {QStringLiteral("com.apple.ActivityMonitor"), systemMonitor()},
        {QStringLiteral("com.apple.Finder"), fileManager()},
        {QStringLiteral("com.apple.weather"), weather()},
    };
    const auto it = table.find(identifier);
    if (it == table.end()) return std::nullopt;
    return *it;
}

} // namespace tw
