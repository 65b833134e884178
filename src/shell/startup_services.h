#pragma once

#include "notch/view_model_directory.h"
#include "shell/app_delegate.h"
#include "diagnostics/diagnostics_sources.h"

#include <functional>
#include <memory>

namespace tw {

class AppleScriptRunner;
class Backlight;
class AppHost;
class BatteryManager;
class BrowserScriptAccess;
class BluetoothMonitor;
class ClipboardManager;
class FocusManager;
class HUDManager;
class HudStatus;
class ManualMainQueue;
class MainQueue;
class MusicManager;
class NotchWindowManager;
class NotificationCenter;
class Settings;
class ShelfManager;
struct SettingsServices;
class SystemActivityMonitor;
class SystemStatsManager;
class WeatherManager;
class WebcamManager;

// The running application's services, made on first start so that a
// command-line mode never builds what it does not use. Until the window
// manager exists the notch directory is empty.
class StartupServices final : public ViewModelDirectory {
public:
    StartupServices(Settings& settings, NotificationCenter& notifications, MainQueue& queue);
    ~StartupServices() override;

    LongLivedServices longLived();
    // The file probe and the self test end the process through `host`.
    CommandLineModes modes(AppHost& host);
    // What the diagnostics report reads: the services made so far.
    DiagnosticsServices diagnosticsServices();
    // Draws the preview pictures into `folder` with services of their own on
    // a clock that stands still; starts nothing. False with `error` when a
    // picture could not be written.
    bool renderPreview(const QString& folder, QString* error);
    // The tray item; `commands` are the app's own restart, quit and settings.
    struct AppCommands {
        std::function<void()> openSettings, restart, quit;
    };
    void makeStatusBar(bool show, AppCommands commands);
    void stopPointerTracking();
    void stopCamera();
    // What the open notch's gear and the player's hint call to show the
    // settings (the delegate's reopen path until there is a settings window).
    void setShowSettings(std::function<void()> show) { showSettings_ = std::move(show); }

    // The monitors, made on first use; the views read them.
    SystemActivityMonitor& activity();
    BatteryManager& battery();
    BluetoothMonitor& bluetooth();
    // Samples only while a readout subscribes.
    SystemStatsManager& systemStats();

    // Made on first use: the weather works only while a readout subscribes,
    // the camera only while a mirror pane shows.
    WeatherManager& weather();
    WebcamManager& webcam();
    // The HUD's state for the settings window; follows the HUD once it starts.
    HudStatus& hudStatus();

    // Every script the system sends runs through this; made with the playback owner.
    AppleScriptRunner& scriptRunner();
    // The settings window's switch for browsers' page access.
    BrowserScriptAccess& browserScriptAccess();

    // Hands the settings pages the services they show; called when the
    // window is made, after start-up, so the long-lived ones exist.
    void completeSettingsServices(SettingsServices& pages);

    std::vector<NotchViewModel*> viewModels() const override;
    NotchViewModel* activeViewModel() const override;

private:
    MusicManager& music();
    Backlight& backlight();
    // Made on first use; started only by the long-lived sequence.
    HUDManager& hud();
    // The shelf works on demand: made by its first user.
    ShelfManager& shelf();
    // Made unstarted: the preview's history is what it injects.
    ClipboardManager& clipboardHistory();
    bool drawPreview(const QString& folder, ManualMainQueue& frozen, QString* error);
    FocusManager& focus();
    NotchWindowManager& windowManager();

    struct SelfTestSubjects startForSelfTest(const QString& runFolder);

    struct Parts;
    Settings& settings_;
    NotificationCenter& notifications_;
    MainQueue& queue_;
    std::unique_ptr<Parts> parts_;
    std::function<void()> showSettings_;
    // A focus session of the self test hides nothing, pauses nothing and
    // writes its blocked page into the run's own folder.
    bool selfTesting_ = false;
    QString selfTestFolder_;
    // The file probe and the self test: the shelf never expires an item.
    bool isolated_ = false;
    // The self test's shelf makes its files in the run's own folder.
    QString isolatedShelfFolder_;
};

} // namespace tw
