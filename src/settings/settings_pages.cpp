/*
 * Maps a tab to a newly made page, so the window can build its pages without knowing their
 * classes. Each call allocates another page and passes it no parent, which leaves the caller to
 * give it an owner.
 */
#include "settings/settings_services.h"

#include "settings/about_page.h"
#include "settings/appearance_page.h"
#include "settings/calendar_page.h"
#include "settings/devices_page.h"
#include "settings/diagnostics_page.h"
#include "settings/media_page.h"
#include "settings/clipboard_page.h"
#include "settings/focus_page.h"
#include "settings/general_page.h"
#include "settings/shelf_page.h"
#include "settings/themes_page.h"

namespace tw {

SettingsPage* makeSettingsPage(SettingsTab tab, SettingsServices& services) {
    switch (tab) {
    case SettingsTab::general: return new GeneralPage(services);
    case SettingsTab::appearance: return new AppearancePage(services);
    case SettingsTab::themes: return new ThemesPage(services.settings);
    case SettingsTab::media: return new MediaPage(services);
    case SettingsTab::shelf: return new ShelfPage(services);
    case SettingsTab::clipboard: return new ClipboardPage(services);
    case SettingsTab::focus: return new FocusPage(services);
    case SettingsTab::devices: return new DevicesPage(services);
    case SettingsTab::calendar: return new CalendarPage(services);
    case SettingsTab::diagnostics: return new DiagnosticsPage(services);
    case SettingsTab::about: return new AboutPage(services);
    }
    // Only a value outside the enum gets here: the switch has no default, so compilers can warn of
    // a tab without a case. SettingsWindowController::build() turns the null into a placeholder.
    return nullptr;
}

} // namespace tw
