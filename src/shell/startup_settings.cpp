#include "platform/dbus/file_reveal.h"
#include "shell/login_item_manager.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

namespace tw {

void StartupServices::makeSettingsWindow(const AppControls& controls) {
    Parts& p = *parts_;
    p.settingsScreens = std::make_unique<QtScreens>();
    p.settingsPages = std::make_unique<SettingsServices>(SettingsServices{
        .settings = settings_,
        .loginEnabled = [&loginItems = controls.loginItems] { return loginItems.isEnabled(); },
        .setLoginEnabled = [&loginItems = controls.loginItems](bool on) { return loginItems.setEnabled(on); },
        .loginStartsBuild = controls.loginStartsBuild,
        .hud = &hudStatus(),
        .trayHost = &p.trayHost,
        .screens = p.settingsScreens.get(),
    });
    p.settingsNavigation = std::make_unique<SettingsNavigation>();
    p.settingsPages->restart = restart_;
    p.settingsPages->quit = quit_;
    p.settingsPages->diagnostics = p.diagnosticsReport.get();
    p.settingsPages->revealFile = [](const QString& path) { revealInFileManager(path); };
    p.windowActivation = std::make_unique<X11WindowActivation>();
    p.settingsWindow = std::make_unique<SettingsWindowController>(
        settings_, *p.settingsNavigation,
        [this, completed = false](SettingsTab tab) mutable {
            SettingsServices& pages = *parts_->settingsPages;
            if (!std::exchange(completed, true)) completeSettingsServices(pages);
            return makeSettingsPage(tab, pages);
        },
        p.windowActivation.get());
}

void StartupServices::showSettingsWindow() { parts_->settingsWindow->show(); }

void StartupServices::completeSettingsServices(SettingsServices& pages) {
    Parts& p = *parts_;
    if (!p.mediaStatus) p.mediaStatus = std::make_unique<ScriptlessMediaStatus>(&music());
    pages.shelf = &shelf();
    pages.downloadWatcher = [&p]() -> const FolderCatcher* { return p.downloads.get(); };
    pages.screenshotWatcher = [&p]() -> const FolderCatcher* { return p.screenshots.get(); };
    pages.desktopSettings = &p.desktopSettings;
    pages.clipboard = p.clipboardHistory.get();
    pages.focus = &focus();
    pages.applications = &p.installedApplications;
    pages.bluetooth = &bluetooth();
    pages.camera = &webcam();
    pages.calendar = p.calendar.get();
    pages.media = p.mediaStatus.get();
    pages.systemClipboard = p.clipboard.get();
    pages.queue = &queue_;
}

} // namespace tw
