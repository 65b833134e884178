#pragma once

#include "settings/page_kit.h"
#include "settings/settings_services.h"

namespace tw {

// The agenda column and its filters, and which calendars it reads.
class CalendarPage final : public FormPage {
    Q_OBJECT
public:
    explicit CalendarPage(SettingsServices& services);

private:
    SettingsServices& services_;
};

} // namespace tw
