#pragma once

#include "app/notch/view_model_directory.h"
#include "app/shell/app_delegate.h"

#include <functional>
#include <memory>

namespace tw {

class BatteryManager;
class BluetoothMonitor;
class FocusManager;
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
    CommandLineModes modes();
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

    // Hands the settings pages the services they show; called when the
    // window is made, after start-up, so the long-lived ones exist.
    void completeSettingsServices(SettingsServices& pages);

    std::vector<NotchViewModel*> viewModels() const override;
    NotchViewModel* activeViewModel() const override;

private:
    MusicManager& music();
    // The shelf works on demand: made by its first user.
    ShelfManager& shelf();
    FocusManager& focus();
    NotchWindowManager& windowManager();

    struct Parts;
    Settings& settings_;
    NotificationCenter& notifications_;
    MainQueue& queue_;
    std::unique_ptr<Parts> parts_;
    std::function<void()> showSettings_;
};

} // namespace tw
