#pragma once

#include "views/closed/closed_sources.h"

namespace tw {

// Fixed sample readings for the preview pictures: no monitor runs and
// nothing is sampled, so every run draws the same figures.
class PreviewReadouts final : public ReadoutSources {
    Q_OBJECT
public:
    using ReadoutSources::ReadoutSources;

    BatteryReadoutState battery() const override;
    StatsReadoutState stats() const override;
    FeedSubscription statsSubscription() override { return {}; }
    WeatherReadoutState weather() const override;
    FeedSubscription weatherSubscription() override { return {}; }
    void requestLocationAccess() override {}
    std::optional<BluetoothReadoutChange> lastBluetoothChange() const override { return bluetooth_; }
    QString lastDownload() const override { return {}; }
    QString lastScreenshot() const override { return screenshot_; }
    OpenFailureNotice lastOpenFailure() const override { return {}; }

    void setBluetoothChange(std::optional<BluetoothReadoutChange> change);
    void setLastScreenshot(const QString& path);

private:
    std::optional<BluetoothReadoutChange> bluetooth_;
    QString screenshot_;
};

} // namespace tw
