// The entry point of the calendar module, the one symbol it exports.
#include "platform/calendar_module.h"
#include "platform/eds/eds_calendar_store.h"

extern "C" Q_DECL_EXPORT tw::CalendarStore* tarnwick_make_calendar_store(tw::MainQueue* queue) {
    return new tw::EdsCalendarStore(*queue);
}
