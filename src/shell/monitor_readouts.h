/*
 * Declares the adapter that gathers several monitors behind the ReadoutSources interface. It owns
 * none of them: it keeps references, reads them on demand and repeats their change signals as its
 * own.
 */
#pragma once

#include "views/closed/closed_sources.h"

#include <functional>

namespace tw {

class BatteryManager;
class BluetoothMonitor;
class DownloadWatcher;
class ScreenshotWatcher;
class SystemStatsManager;
class WeatherManager;

// The collapsed notch's readouts over the running monitors and watchers.
class MonitorReadouts final : public ReadoutSources {
    Q_OBJECT
public:
    MonitorReadouts(BatteryManager& battery, SystemStatsManager& stats, BluetoothMonitor& bluetooth, WeatherManager& weather,
                    std::function<DownloadWatcher*()> downloads, std::function<ScreenshotWatcher*()> screenshots,
                    const ReportingWorkspace& workspace, QObject* parent = nullptr);

    BatteryReadoutState battery() const override;
    StatsReadoutState stats() const override;
    FeedSubscription statsSubscription() override;
    WeatherReadoutState weather() const override;
    FeedSubscription weatherSubscription() override;
    void requestLocationAccess() override;
    std::optional<BluetoothReadoutChange> lastBluetoothChange() const override;
    QString lastDownload() const override;
    QString lastScreenshot() const override;
    OpenFailureNotice lastOpenFailure() const override { return workspace_.lastFailure(); }

    // Connects a watcher made after this object.
    void follow(QObject* watcher);

private:
    // Held by reference, so the monitors and the workspace must stay alive for as long as the
    // getters may be called.
    BatteryManager& battery_;
    SystemStatsManager& stats_;
    BluetoothMonitor& bluetooth_;
    WeatherManager& weather_;
    // Functions rather than pointers, because a watcher may be absent at first and appear later;
    // an empty function is allowed and reads as no watcher.
    std::function<DownloadWatcher*()> downloads_;
    std::function<ScreenshotWatcher*()> screenshots_;
    const ReportingWorkspace& workspace_;
};

} // namespace tw
