#pragma once

#include "platform/workspace.h"

#include <optional>

namespace tw {

// The programs opened for calendar events and for reminders.
const ProgramChoice& calendarApplications();
const ProgramChoice& reminderApplications();

// What stands in here for an application or a settings pane named by its
// identifier on the desktop the design came from: the desktops' own tools,
// as Debian names their desktop files; none for one this desktop has
// nothing for.
std::optional<ProgramChoice> programFor(const QString& identifier);

} // namespace tw
