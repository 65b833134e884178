/*
 * Fixes the store type, module name and entry symbol for the shared module loader, passing the
 * queue by address.
 */
#include "platform/calendar_module.h"

#include "platform/module_entry.h"

namespace tw {

std::unique_ptr<CalendarStore> loadCalendarModule(const QString& folder, MainQueue& queue, QString* error) {
    return makeFromModule<CalendarStore>(folder, calendarModuleName, calendarModuleEntry, error, &queue);
}

} // namespace tw
