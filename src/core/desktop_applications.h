#pragma once

#include <QStringList>

namespace tw {

// The desktop files of the applications opened for calendar events and for
// reminders, first installed wins.
const QStringList& calendarApplications();
const QStringList& reminderApplications();

// The desktop files that stand in here for an application or a settings pane
// named by its identifier on the desktop the design came from, first
// installed wins; none for one this desktop has nothing for.
QStringList desktopFilesFor(const QString& identifier);

} // namespace tw
