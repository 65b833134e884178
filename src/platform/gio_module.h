#pragma once

#include "platform/desktop_settings.h"
#include "platform/installed_applications.h"
#include "platform/workspace.h"

#include <QString>
#include <memory>

namespace tw {

// GIO (and libmount, libselinux, libffi behind it) lives in a module of its
// own, so the loader need not map it before the first panel: the desktop's
// settings, applications and launching are first wanted after that.
inline constexpr char gioModuleName[] = "tarnwick-gio";
inline constexpr char gioDesktopSettingsEntry[] = "tarnwick_make_desktop_settings";
inline constexpr char gioInstalledApplicationsEntry[] = "tarnwick_make_installed_applications";
inline constexpr char gioWorkspaceEntry[] = "tarnwick_make_workspace";

// Load the module from `folder` and make its adapter; null, with the reason
// in `error`, when the module is missing or is not ours.
std::unique_ptr<DesktopSettings> loadGioDesktopSettings(const QString& folder, QString* error = nullptr);
std::unique_ptr<InstalledApplications> loadGioInstalledApplications(const QString& folder, QString* error = nullptr);
std::unique_ptr<Workspace> loadGioWorkspace(const QString& folder, QString* error = nullptr);

} // namespace tw
