#include "monitors/battery_manager.h"
#include "monitors/bluetooth_monitor.h"
#include "monitors/hud_manager.h"
#include "monitors/system_activity_monitor.h"
#include "monitors/system_stats_manager.h"
#include "monitors/weather_manager.h"
#include "monitors/webcam_manager.h"
#include "platform/activity_events.h"
#include "platform/audio_output.h"
#include "platform/backlight.h"
#include "platform/bluetooth.h"
#include "platform/camera.h"
#include "platform/http_client.h"
#include "platform/linux/desktop_settings_panel.h"
#include "platform/location.h"
#include "platform/media_keys.h"
#include "platform/power_sources.h"
#include "platform/system_stats.h"
#include "platform/wifi.h"
#include "shell/startup_adapters.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

namespace tw {

HUDManager& StartupServices::hud() {
    Parts& p = *parts_;
    if (!p.hud) {
        p.audio = adapters::soundOutput(queue_);
        p.mediaKeys = adapters::mediaKeys(queue_);
        p.hud = std::make_unique<HUDManager>(
            HUDManager::Services{settings_, queue_, *this, *p.mediaKeys, *p.audio, backlight()});
        p.hudStatus.attach(p.hud.get());
    }
    return *p.hud;
}

Backlight& StartupServices::backlight() {
    Parts& p = *parts_;
    if (!p.backlight) p.backlight = adapters::backlight();
    return *p.backlight;
}

SystemActivityMonitor& StartupServices::activity() {
    Parts& p = *parts_;
    if (!p.activity) {
        p.activityEvents = adapters::activityEvents(queue_);
        p.activity = std::make_unique<SystemActivityMonitor>(*p.activityEvents);
    }
    return *p.activity;
}

// Both announce on the notches the windows show.
BatteryManager& StartupServices::battery() {
    Parts& p = *parts_;
    if (!p.battery) {
        p.powerSources = adapters::powerSources(queue_);
        p.battery = std::make_unique<BatteryManager>(*p.powerSources, settings_, queue_, *this);
    }
    return *p.battery;
}

BluetoothMonitor& StartupServices::bluetooth() {
    Parts& p = *parts_;
    if (!p.bluetooth) {
        p.pairedDevices = adapters::pairedDevices(queue_);
        p.bluetooth = std::make_unique<BluetoothMonitor>(*p.pairedDevices, settings_, queue_, *this);
    }
    return *p.bluetooth;
}

SystemStatsManager& StartupServices::systemStats() {
    Parts& p = *parts_;
    if (!p.systemStats) {
        p.statsSource = adapters::systemStats();
        p.systemStats = std::make_unique<SystemStatsManager>(*p.statsSource, queue_);
    }
    return *p.systemStats;
}

WeatherManager& StartupServices::weather() {
    Parts& p = *parts_;
    if (!p.weather) {
        p.http = adapters::httpClient(queue_);
        p.location = adapters::location(queue_);
        p.geocoder = adapters::reverseGeocoder(queue_);
        p.wifi = adapters::wifi();
        p.weather = std::make_unique<WeatherManager>(
            WeatherManager::Dependencies{queue_, *p.location, *p.geocoder, *p.http, *p.wifi,
                                         [] { openDesktopSettingsPanel(QStringLiteral("location")); }});
    }
    return *p.weather;
}

WebcamManager& StartupServices::webcam() {
    Parts& p = *parts_;
    if (!p.webcam) {
        p.camera = adapters::camera(queue_);
        p.webcam = std::make_unique<WebcamManager>(*p.camera);
    }
    return *p.webcam;
}

void StartupServices::stopCamera() {
    if (parts_->webcam) parts_->webcam->stopAll();
}

} // namespace tw
