#include "shell/startup_services.h"

#include "diagnostics/diagnostics_report.h"
#include "media/music_manager.h"
#include "monitors/battery_manager.h"
#include "monitors/bluetooth_monitor.h"
#include "monitors/hud_manager.h"
#include "monitors/system_activity_monitor.h"
#include "notch/fullscreen_media_detector.h"
#include "platform/app_host.h"
#include "platform/fullscreen_probe.h"
#include "platform/screens.h"
#include "platform/single_instance.h"
#include "shelf/clipboard_manager.h"
#include "shelf/download_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "shell/login_item_manager.h"
#include "shell/notch_window_manager.h"
#include "shell/startup_adapters.h"
#include "shell/startup_services_parts.h"

namespace tw {

StartupServices::StartupServices(Settings& settings, NotificationCenter& notifications, MainQueue& queue,
                                 RunProfile profile)
    : settings_(settings), notifications_(notifications), queue_(queue), parts_(std::make_unique<Parts>(*this)),
      profile_(profile) {
    parts_->hudStatus.makeWith([this]() -> HUDManager& { return hud(); });
}

StartupServices::~StartupServices() = default;

void StartupServices::attach(AppControls controls) {
    controls_ = std::make_unique<AppControls>(std::move(controls));
    restart_ = [&loginItems = controls_->loginItems] { loginItems.relaunch(); };
    quit_ = [&host = controls_->host] { host.quit(); };
    Parts& p = *parts_;
    p.diagnosticsReport =
        std::make_unique<DiagnosticsReport>(diagnostics::builder(diagnosticsServices()), queue_.clock());
    controls_->instance.onDiagnostics = [report = p.diagnosticsReport.get()] {
        report->refresh();
        return report->plainText();
    };
    makeSettingsWindow(*controls_);
}

LongLivedServices StartupServices::longLived() {
    LongLivedServices services;
    services.systemActivityMonitor = [this] { activity().start(); };
    services.batteryManager = [this] { battery().start(); };
    services.bluetoothMonitor = [this] { bluetooth().start(); };
    services.musicManager = [this] { music().start(); };
    services.calendarManager = [this] { startCalendar(); };
    services.fullscreenMediaDetector = [this] { startFullscreenMediaDetector(); };
    services.screenshotWatcher = [this] {
        parts_->screenshots = std::make_unique<ScreenshotWatcher>(catcherServices(), *parts_->desktopSettings);
        parts_->screenshots->start();
    };
    services.downloadWatcher = [this] {
        parts_->downloads = std::make_unique<DownloadWatcher>(catcherServices());
        parts_->downloads->start();
    };
    services.clipboardManager = [this] { clipboardHistory().start(); };
    services.notchWindowManager = [this] { windowManager().start(); };
    services.hudManager = [this] { hud().start(); };
    return services;
}

void StartupServices::startFullscreenMediaDetector() {
    Parts& p = *parts_;
    if (!p.screens) p.screens = adapters::desktopScreens(queue_);
    p.fullscreenProbe = adapters::fullscreenProbe(queue_);
    p.fullscreen = std::make_unique<FullscreenMediaDetector>(
        FullscreenMediaDetector::Dependencies{settings_, queue_, *p.screens, *p.fullscreenProbe, *this, &music()});
    p.fullscreen->start();
}

HudStatus& StartupServices::hudStatus() { return parts_->hudStatus; }

std::vector<NotchViewModel*> StartupServices::viewModels() const {
    return parts_->windows ? parts_->windows->viewModels() : std::vector<NotchViewModel*>{};
}

NotchViewModel* StartupServices::activeViewModel() const {
    return parts_->windows ? parts_->windows->activeViewModel() : nullptr;
}

} // namespace tw
