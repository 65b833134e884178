#include "settings/settings_services.h"

#include "settings/appearance_page.h"
#include "settings/general_page.h"
#include "settings/themes_page.h"

namespace tw {

SettingsPage* makeSettingsPage(SettingsTab tab, SettingsServices& services) {
    switch (tab) {
    case SettingsTab::general: return new GeneralPage(services);
    case SettingsTab::appearance: return new AppearancePage(services.settings);
    case SettingsTab::themes: return new ThemesPage(services.settings);
    default: return nullptr;
    }
}

} // namespace tw
