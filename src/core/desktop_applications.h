#pragma once

#include <QStringList>

namespace tw {

// The desktop files of the applications opened for calendar events and for
// reminders, first installed wins.
const QStringList& calendarApplications();
const QStringList& reminderApplications();

} // namespace tw
