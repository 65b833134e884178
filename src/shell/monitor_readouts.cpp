/*
 * Translates the state of the battery, system, Bluetooth and weather monitors and the two folder
 * watchers into the plain structures that the readouts show. Nothing is cached: each getter reads
 * its source again when called. Every source's change signal is funnelled into the single
 * ReadoutSources::changed, so a listener learns that something moved, not what, and asks the
 * getters again.
 */
#include "shell/monitor_readouts.h"

#include "monitors/battery_manager.h"
#include "monitors/bluetooth_monitor.h"
#include "monitors/system_stats_manager.h"
#include "monitors/weather_manager.h"
#include "shelf/download_watcher.h"
#include "shelf/screenshot_watcher.h"

namespace tw {

MonitorReadouts::MonitorReadouts(BatteryManager& battery, SystemStatsManager& stats, BluetoothMonitor& bluetooth,
                                 WeatherManager& weather,
                                 std::function<DownloadWatcher*()> downloads,
                                 std::function<ScreenshotWatcher*()> screenshots, const ReportingWorkspace& workspace,
                                 QObject* parent)
    : ReadoutSources(parent), battery_(battery), stats_(stats), bluetooth_(bluetooth), weather_(weather), downloads_(std::move(downloads)),
      screenshots_(std::move(screenshots)), workspace_(workspace) {
    connect(&battery_, &BatteryManager::changed, this, &ReadoutSources::changed);
    connect(&stats_, &SystemStatsManager::changed, this, &ReadoutSources::changed);
    connect(&bluetooth_, &BluetoothMonitor::changed, this, &ReadoutSources::changed);
    connect(&weather_, &WeatherManager::changed, this, &ReadoutSources::changed);
    // Both the function and the watcher it returns may be null. A watcher that does not exist yet
    // is skipped here and needs a later follow() for its changes to be heard.
    if (downloads_ && downloads_()) follow(downloads_());
    if (screenshots_ && screenshots_()) follow(screenshots_());
}

void MonitorReadouts::follow(QObject* watcher) {
    // The cast yields null for a null pointer or for an object that is no FolderCatcher, and such
    // a call does nothing. Each successful call adds a connection, so following one watcher twice
    // would emit changed() twice per change.
    if (auto* catcher = qobject_cast<FolderCatcher*>(watcher))
        connect(catcher, &FolderCatcher::changed, this, &ReadoutSources::changed);
}

BatteryReadoutState MonitorReadouts::battery() const {
    const BatteryState& s = battery_.state();
    BatteryReadoutState out;
    out.hasBattery = s.hasBattery;
    out.level = s.displayLevel();
    out.isCharging = s.isCharging;
    out.isPluggedIn = s.isPluggedIn;
    out.symbolName = s.symbolName();
    out.indicatorColor = s.indicatorColor();
    out.percentageText = s.percentageText();
    // An absent estimate becomes an empty string, so the readout cannot tell the two apart.
    out.timeRemainingText = s.timeRemainingText().value_or(QString());
    return out;
}

StatsReadoutState MonitorReadouts::stats() const {
    const SystemStatsState& s = stats_.state();
    StatsReadoutState out;
    out.cpuUsage = s.cpuUsage;
    out.memoryUsage = s.memoryUsage;
    out.diskUsage = s.diskUsage;
    out.diskFreeBytes = s.diskFreeBytes;
    out.cpuText = s.cpuText();
    out.memoryText = s.memoryText();
    return out;
}

WeatherReadoutState MonitorReadouts::weather() const {
    WeatherReadoutState out;
    out.symbolName = weather_.symbolName();
    out.temperatureText = weather_.temperatureText().value_or(QString());
    // Two things may be missing, the conditions and the place name within them; either leaves
    // placeName at its default.
    if (const auto& c = weather_.conditions(); c && c->placeName) out.placeName = *c->placeName;
    out.lastError = weather_.lastError().value_or(QString());
    out.wifiNetwork = weather_.wifiNetwork();
    out.isWiFiConnected = weather_.isWiFiConnected();
    out.isLocationAuthorized = weather_.isLocationAuthorized();
    // Available is wider than authorized: every authorization value except unavailable counts, so
    // access can be available while isLocationAuthorized is still false.
    out.isLocationAvailable = weather_.authorization() != LocationAuthorization::unavailable;
    return out;
}

FeedSubscription MonitorReadouts::weatherSubscription() { return weather_.subscription(); }
void MonitorReadouts::requestLocationAccess() { weather_.requestAccess(); }

FeedSubscription MonitorReadouts::statsSubscription() { return stats_.subscription(); }

std::optional<BluetoothReadoutChange> MonitorReadouts::lastBluetoothChange() const {
    const auto& change = bluetooth_.lastChange();
    if (!change) return std::nullopt;
    // The values fill the structure by position, so their order has to follow its fields.
    return BluetoothReadoutChange{change->connected, change->device.name, change->device.battery};
}

QString MonitorReadouts::lastDownload() const {
    // The watcher is looked up on every call, so one made after construction is found even before
    // follow() connects it.
    DownloadWatcher* watcher = downloads_ ? downloads_() : nullptr;
    // An empty string stands for no watcher, for no download so far and for a URL that is not a
    // local file.
    return watcher && watcher->lastDownload() ? watcher->lastDownload()->toLocalFile() : QString();
}

QString MonitorReadouts::lastScreenshot() const {
    ScreenshotWatcher* watcher = screenshots_ ? screenshots_() : nullptr;
    return watcher && watcher->lastCatch() ? watcher->lastCatch()->toLocalFile() : QString();
}

} // namespace tw
