// The entry points of the GIO module, the symbols the app looks up in it.
#include "platform/gio_module.h"

#include "platform/gio/gio_desktop_settings.h"
#include "platform/gio/gio_installed_applications.h"
#include "platform/gio/linux_workspace.h"

extern "C" Q_DECL_EXPORT tw::DesktopSettings* tarnwick_make_desktop_settings() { return new tw::GioDesktopSettings; }

extern "C" Q_DECL_EXPORT tw::InstalledApplications* tarnwick_make_installed_applications() {
    return new tw::GioInstalledApplications;
}

extern "C" Q_DECL_EXPORT tw::Workspace* tarnwick_make_workspace() { return new tw::LinuxWorkspace; }
