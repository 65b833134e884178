#pragma once

#include "platform/main_queue.h"

#include <QColor>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <optional>

namespace tw {

class NotchAnnouncements;
class PowerSources;
class Settings;

// What the battery views read.
struct BatteryState {
    // Current over maximum capacity; may leave 0..1 on odd hardware.
    double level = 1.0;
    bool isCharging = false;
    bool isPluggedIn = false;
    bool isCharged = false;
    bool isLowPowerMode = false;
    // An internal battery has been seen; a desktop never shows a battery.
    bool hasBattery = false;
    // Minutes to full while charging, else to empty; none while unknown.
    std::optional<int> timeRemaining;
    bool operator==(const BatteryState&) const = default;

    // The level kept to 0..1, as every view shows it.
    double displayLevel() const;
    QString percentageText() const;
    QString symbolName() const;
    QColor indicatorColor() const;
    std::optional<QString> timeRemainingText() const;
};

// The machine's internal battery. Announces the power adapter coming and
// going on every collapsed notch.
class BatteryManager : public QObject {
    Q_OBJECT
public:
    static constexpr Seconds refreshInterval = 30;
    static constexpr Seconds announcementDuration = 3;

    BatteryManager(PowerSources& sources, Settings& settings, MainQueue& queue, NotchAnnouncements& notches,
                   QObject* parent = nullptr);
    ~BatteryManager() override;

    // Reads once without announcing, then follows the system. A second call does nothing.
    void start();

    const BatteryState& state() const { return state_; }
    double level() const { return state_.level; }
    bool isCharging() const { return state_.isCharging; }
    bool isPluggedIn() const { return state_.isPluggedIn; }
    bool isCharged() const { return state_.isCharged; }
    bool isLowPowerMode() const { return state_.isLowPowerMode; }
    bool hasBattery() const { return state_.hasBattery; }
    std::optional<int> timeRemaining() const { return state_.timeRemaining; }
    QString percentageText() const { return state_.percentageText(); }
    QString symbolName() const { return state_.symbolName(); }
    QColor indicatorColor() const { return state_.indicatorColor(); }
    std::optional<QString> timeRemainingText() const { return state_.timeRemainingText(); }

    // Shows a made-up state (preview images); nothing is announced.
    void injectPreviewState(const BatteryState& state);

signals:
    // After every publication, changed or not.
    void changed();

private:
    void refresh(bool announce);
    void readLowPowerMode();

    PowerSources& sources_;
    Settings& settings_;
    MainQueue& queue_;
    NotchAnnouncements& notches_;
    BatteryState state_;
    std::optional<bool> lastPluggedState_;
    bool started_ = false;
    TimerToken timer_;
    QMetaObject::Connection sourcesConnection_, lowPowerConnection_;
};

} // namespace tw
