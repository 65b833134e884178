#include "core/app_identity.h"
#include "platform/camera_module.h"
#include "platform/desktop_settings_panel.h"
#include "platform/x11/x11_connection.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

#include <QDBusConnection>

namespace tw {

HUDManager& StartupServices::hud() {
    Parts& p = *parts_;
    if (!p.hud) {
        p.audio = std::make_unique<PulseAudioOutput>(queue_);
        p.mediaKeys = std::make_unique<X11MediaKeys>(X11Connection::shared());
        p.hud = std::make_unique<HUDManager>(
            HUDManager::Services{settings_, queue_, *this, *p.mediaKeys, *p.audio, backlight()});
        p.hudStatus.attach(p.hud.get());
    }
    return *p.hud;
}

Backlight& StartupServices::backlight() {
    Parts& p = *parts_;
    if (!p.backlight) p.backlight = std::make_unique<LinuxBacklight>(QDBusConnection::systemBus());
    return *p.backlight;
}

// logind, UPower and BlueZ are found on the system bus, the screensaver on the session bus.
SystemActivityMonitor& StartupServices::activity() {
    Parts& p = *parts_;
    if (!p.activity) {
        p.activityEvents = std::make_unique<LogindActivityEvents>();
        p.activity = std::make_unique<SystemActivityMonitor>(*p.activityEvents);
    }
    return *p.activity;
}

// Both announce on the notches the windows show.
BatteryManager& StartupServices::battery() {
    Parts& p = *parts_;
    if (!p.battery) {
        p.powerSources = std::make_unique<UPowerPowerSources>();
        p.battery = std::make_unique<BatteryManager>(*p.powerSources, settings_, queue_, *this);
    }
    return *p.battery;
}

BluetoothMonitor& StartupServices::bluetooth() {
    Parts& p = *parts_;
    if (!p.bluetooth) {
        p.pairedDevices = std::make_unique<BluezBluetooth>();
        p.bluetooth = std::make_unique<BluetoothMonitor>(*p.pairedDevices, settings_, queue_, *this);
    }
    return *p.bluetooth;
}

SystemStatsManager& StartupServices::systemStats() {
    Parts& p = *parts_;
    if (!p.systemStats) {
        p.statsSource = std::make_unique<ProcSystemStats>();
        p.systemStats = std::make_unique<SystemStatsManager>(*p.statsSource, queue_);
    }
    return *p.systemStats;
}

WeatherManager& StartupServices::weather() {
    Parts& p = *parts_;
    if (!p.weather) {
        const QDBusConnection bus = QDBusConnection::systemBus();
        p.http = std::make_unique<QtHttpClient>();
        p.location = std::make_unique<GeoClueLocation>(bus, queue_, appId);
        p.geocoder = std::make_unique<LazyReverseGeocoder>([this]() -> std::unique_ptr<ReverseGeocoder> {
            QString error;
            std::unique_ptr<ReverseGeocoder> geocoder = loadGeocodeModule(modulesFolder(), queue_, &error);
            if (!geocoder) qWarning("weather: the geocoding module did not load: %s", qPrintable(error));
            return geocoder;
        });
        p.wifi = std::make_unique<NetworkManagerWiFi>(bus);
        p.weather = std::make_unique<WeatherManager>(
            WeatherManager::Dependencies{queue_, *p.location, *p.geocoder, *p.http, *p.wifi,
                                         [] { openDesktopSettingsPanel(QStringLiteral("location")); }});
    }
    return *p.weather;
}

WebcamManager& StartupServices::webcam() {
    Parts& p = *parts_;
    if (!p.webcam) {
        p.camera = std::make_unique<LazyCamera>([this] {
            QString error;
            std::unique_ptr<Camera> camera = loadCameraModule(modulesFolder(), queue_, &error);
            if (!camera) qWarning("camera: the camera module did not load: %s", qPrintable(error));
            return camera;
        });
        p.webcam = std::make_unique<WebcamManager>(*p.camera);
    }
    return *p.webcam;
}

void StartupServices::stopCamera() {
    if (parts_->webcam) parts_->webcam->stopAll();
}

} // namespace tw
