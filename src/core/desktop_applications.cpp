#include "core/desktop_applications.h"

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

} // namespace tw
