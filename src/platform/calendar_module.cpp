#include "platform/calendar_module.h"

#include "platform/module_entry.h"

namespace tw {

std::unique_ptr<CalendarStore> loadCalendarModule(const QString& folder, MainQueue& queue, QString* error) {
    using Make = CalendarStore* (*)(MainQueue*);
    const auto make = reinterpret_cast<Make>(moduleEntry(folder, calendarModuleName, calendarModuleEntry, error));
    return make ? std::unique_ptr<CalendarStore>(make(&queue)) : nullptr;
}

} // namespace tw
