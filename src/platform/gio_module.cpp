/*
 * Makes each GIO adapter by passing makeFromModule the shared module name and that adapter's entry
 * symbol.
 */
#include "platform/gio_module.h"

#include "platform/module_entry.h"

namespace tw {

std::unique_ptr<DesktopSettings> loadGioDesktopSettings(const QString& folder, QString* error) {
    // The entry is looked up by its text, so the compiler cannot check that it returns the type
    // given here; keep the two in step.
    return makeFromModule<DesktopSettings>(folder, gioModuleName, gioDesktopSettingsEntry, error);
}

std::unique_ptr<InstalledApplications> loadGioInstalledApplications(const QString& folder, QString* error) {
    return makeFromModule<InstalledApplications>(folder, gioModuleName, gioInstalledApplicationsEntry, error);
}

std::unique_ptr<Workspace> loadGioWorkspace(const QString& folder, QString* error) {
    return makeFromModule<Workspace>(folder, gioModuleName, gioWorkspaceEntry, error);
}

} // namespace tw
