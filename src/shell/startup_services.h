#pragma once

#include "diagnostics/diagnostics_sources.h"
#include "notch/view_model_directory.h"
#include "shell/app_delegate.h"
#include "views/content_view.h"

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
class DiagnosticsReport;
class FocusManager;
struct FolderCatcherServices;
class HUDManager;
class HudStatus;
class ManualMainQueue;
class LoginItemManager;
class MainQueue;
class MusicManager;
class NotchContentWidget;
class NotchWindowManager;
class NotificationCenter;
class Settings;
class ShelfManager;
struct SettingsServices;
class SingleInstance;
class SystemActivityMonitor;
class SystemStatsManager;
class WeatherManager;
class WebcamManager;
struct NotchContentServices;

// The running application's services, made on first start so that a
// command-line mode never builds what it does not use. Until the window
// manager exists the notch directory is empty. Every service follows the
// run's profile, whenever it is made.
class StartupServices final : public ViewModelDirectory {
public:
    StartupServices(Settings& settings, NotificationCenter& notifications, MainQueue& queue, RunProfile profile);
    ~StartupServices() override;

    // What the app around the services lends them: its host, its claim on
    // the session and its login item, for the modes, the tray item and the
    // settings window. `openSettings` is the app's reopen path, which the
    // tray item, the open notch's gear and the player's hint call.
    struct AppControls {
        AppHost& host;
        SingleInstance& instance;
        LoginItemManager& loginItems;
        bool loginStartsBuild = false;
        std::function<void()> openSettings;
    };
    // Also makes the diagnostics report and the settings window, unshown.
    void attach(AppControls controls);

    LongLivedServices longLived();
    // Needs the app's controls: the modes end the process through its host.
    CommandLineModes modes();
    // What the diagnostics report reads: the services made so far.
    DiagnosticsServices diagnosticsServices();
    // Draws the preview pictures into `folder` with services of their own on
    // a clock that stands still; starts nothing. False with `error` when a
    // picture could not be written.
    bool renderPreview(const QString& folder, QString* error);
    // The tray item, installed when `show` is on.
    void makeStatusBar(bool show);
    void showSettingsWindow();
    void stopPointerTracking();
    void stopCamera();
    // The app is ending: every owner that holds writes back (a coalescing
    // save) writes them now, synchronously, into the store, whose own flush
    // comes after this. Each such owner adds its flush here.
    void flushPendingWrites();

    // The monitors, made on first use; the views read them.
    SystemActivityMonitor& activity();
    BatteryManager& battery();
    BluetoothMonitor& bluetooth();
    // Samples only while a readout subscribes.
    SystemStatsManager& systemStats();
    // The shelf works on demand: made by its first user.
    ShelfManager& shelf();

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

    std::vector<NotchViewModel*> viewModels() const override;
    NotchViewModel* activeViewModel() const override;

private:
    MusicManager& music();
    Backlight& backlight();
    // Made on first use; started only by the long-lived sequence.
    HUDManager& hud();
    // Made unstarted: the preview's history is what it injects.
    ClipboardManager& clipboardHistory();
    void startCalendar();
    void startFullscreenMediaDetector();
    FolderCatcherServices catcherServices();
    bool drawPreview(const QString& folder, ManualMainQueue& frozen, QString* error);
    FocusManager& focus();

    NotchWindowManager& windowManager();
    void makePointerTracking();
    void makeShelfPane();
    NotchContentServices contentServices();
    std::function<ContentBuilder(NotchContentWidget&)> gamePages();

    // Hands the settings pages the services they show; called when the
    // window is made, after start-up, so the long-lived ones exist.
    void completeSettingsServices(SettingsServices& pages);
    void makeSettingsWindow(const AppControls& controls);

    struct SelfTestSubjects startForSelfTest(const QString& runFolder);
    // Where the self test keeps what it makes under `name`: in its run's
    // folder once it has one, else in one of its own, never in the user's.
    QString selfTestPath(const QString& name) const;

    struct Parts;
    Settings& settings_;
    NotificationCenter& notifications_;
    MainQueue& queue_;
    std::unique_ptr<Parts> parts_;
    // The app's controls; none on the preview's stage.
    std::unique_ptr<AppControls> controls_;
    std::function<void()> restart_, quit_;
    const RunProfile profile_;
    // The self test's own folder, known once it runs.
    QString selfTestFolder_;
};

} // namespace tw
