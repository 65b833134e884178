/*
 * Builds the settings window in two stages. makeSettingsWindow() fills SettingsServices with what
 * is at hand and hands the window a callback that makes its pages; the first page asked for runs
 * completeSettingsServices(), which adds the shelf, the monitors and the other services. Both
 * stages write to the one SettingsServices object in parts_, and the pages are made from it.
 * makeSettingsWindow() has to run before showSettingsWindow(), which uses the window without a
 * check.
 */
#include "diagnostics/diagnostics_report.h"
#include "media/music_manager.h"
#include "monitors/bluetooth_monitor.h"
#include "monitors/webcam_manager.h"
#include "platform/clipboard.h"
#include "platform/screens.h"
#include "platform/window_activation.h"
#include "settings/media_status.h"
#include "settings/settings_navigation.h"
#include "settings/settings_services.h"
#include "settings/settings_window.h"
#include "shelf/clipboard_manager.h"
#include "shelf/download_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/shelf_manager.h"
#include "shell/login_item_manager.h"
#include "shell/startup_adapters.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

namespace tw {

void StartupServices::makeSettingsWindow(const AppControls& controls) {
    Parts& p = *parts_;
    p.settingsScreens = adapters::plainScreens();
    // The login callbacks keep a reference to controls.loginItems, so that object must outlive the
    // pages.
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
    p.settingsPages->revealFile = &adapters::revealFile;
    p.windowActivation = adapters::windowActivation();
    p.settingsWindow = std::make_unique<SettingsWindowController>(
        settings_, *p.settingsNavigation,
        [this, completed = false](SettingsTab tab) mutable {
            SettingsServices& pages = *parts_->settingsPages;
            // std::exchange hands back the old flag while setting it: the first page gets false
            // and completes the services, later pages get true and go straight on.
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
    // The two watchers go in as callbacks that look in Parts at each call, so one made or replaced
    // later is found. The pointers taken with get() are copied as they stand now.
    pages.downloadWatcher = [&p]() -> const FolderCatcher* { return p.downloads.get(); };
    pages.screenshotWatcher = [&p]() -> const FolderCatcher* { return p.screenshots.get(); };
    pages.desktopSettings = p.desktopSettings.get();
    pages.files = p.files.get();
    pages.clipboard = p.clipboardHistory.get();
    pages.focus = &focus();
    pages.applications = p.installedApplications.get();
    pages.bluetooth = &bluetooth();
    pages.camera = &webcam();
    pages.calendar = p.calendar.get();
    pages.media = p.mediaStatus.get();
    pages.systemClipboard = p.clipboard.get();
    pages.queue = &queue_;
}

} // namespace tw
