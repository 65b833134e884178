#include "platform/gio_module.h"

#include "platform/module_entry.h"

namespace tw {

namespace {
template <typename Port> std::unique_ptr<Port> make(const QString& folder, const char* entry, QString* error) {
    using Make = Port* (*)();
    const auto made = reinterpret_cast<Make>(moduleEntry(folder, gioModuleName, entry, error));
    return made ? std::unique_ptr<Port>(made()) : nullptr;
}
} // namespace

std::unique_ptr<DesktopSettings> loadGioDesktopSettings(const QString& folder, QString* error) {
    return make<DesktopSettings>(folder, gioDesktopSettingsEntry, error);
}

std::unique_ptr<InstalledApplications> loadGioInstalledApplications(const QString& folder, QString* error) {
    return make<InstalledApplications>(folder, gioInstalledApplicationsEntry, error);
}

std::unique_ptr<Workspace> loadGioWorkspace(const QString& folder, QString* error) {
    return make<Workspace>(folder, gioWorkspaceEntry, error);
}

} // namespace tw
