#pragma once

#include "platform/calendar_store.h"
#include "platform/main_queue.h"

#include <QString>
#include <memory>

namespace tw {

// The Evolution calendar store lives in a module of its own, loaded when
// the calendar is first asked for.
inline constexpr char calendarModuleName[] = "tarnwick-calendar";
inline constexpr char calendarModuleEntry[] = "tarnwick_make_calendar_store";

// Loads the module from `folder` and makes its store; null, with the
// reason in `error`, when the module is missing or is not ours.
std::unique_ptr<CalendarStore> loadCalendarModule(const QString& folder, MainQueue& queue, QString* error = nullptr);

} // namespace tw
