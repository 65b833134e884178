/*
 * Reads the running desktop's names from the environment and orders a program's candidates by the
 * names given.
 */
#include "platform/workspace.h"

#include <QtGlobal>

namespace tw {

QStringList ProgramChoice::desktopIdsFor(const QStringList& current) const {
    // With candidates A for GNOME, B for KDE and C for no desktop, a current "kde" gives B, A, C.
    QStringList ours, others;
    for (const Candidate& candidate : candidates) {
        const bool belongs = std::any_of(candidate.desktops.begin(), candidate.desktops.end(), [&](const QString& d) {
            return current.contains(d, Qt::CaseInsensitive);
        });
        (belongs ? ours : others).append(candidate.desktopId);
    }
    // Each desktop's own before the rest, in the table's order.
    return ours + others;
}

QStringList currentDesktops() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

} // namespace tw
