#pragma once

#include "platform/main_queue.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace tw {

class Bluetooth;
class NotchAnnouncements;
class Settings;

// A paired device as the views list it.
struct BluetoothDeviceState {
    QString address;
    QString name;
    bool isConnected = false;
    quint32 majorClass = 0;
    quint32 minorClass = 0;
    // Charge 0..1; none when no level is known.
    std::optional<double> battery;
    bool operator==(const BluetoothDeviceState&) const = default;

    // A symbol name chosen from the name, else from the device class.
    QString symbol() const;
};
std::ostream& operator<<(std::ostream& out, const BluetoothDeviceState& device);

struct BluetoothChange {
    BluetoothDeviceState device;
    bool connected = false;
    bool operator==(const BluetoothChange&) const = default;
};

// The paired Bluetooth devices. A device connecting or disconnecting after
// the first reading is logged and announced on every notch.
class BluetoothMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr Seconds pollInterval = 2;
    static constexpr Seconds announcementDuration = 3;

    BluetoothMonitor(Bluetooth& bluetooth, Settings& settings, MainQueue& queue, NotchAnnouncements& notches,
                     QObject* parent = nullptr);
    ~BluetoothMonitor() override;

    // Reads once without announcing, then follows the system. A second call does nothing.
    void start();

    // Connected first, then by name.
    const std::vector<BluetoothDeviceState>& devices() const { return devices_; }
    const std::optional<BluetoothChange>& lastChange() const { return lastChange_; }

    // One sample device and its change, for preview images; nothing is
    // logged or announced and the baseline is left alone.
    void injectPreviewChange(const QString& name, bool connected, std::optional<double> battery);

signals:
    // After every publication of `devices` or `lastChange`, changed or not.
    void changed();

private:
    void refresh(bool announce);

    Bluetooth& bluetooth_;
    Settings& settings_;
    MainQueue& queue_;
    NotchAnnouncements& notches_;
    std::vector<BluetoothDeviceState> devices_;
    std::optional<BluetoothChange> lastChange_;
    std::map<QString, bool> known_;
    bool hasBaseline_ = false;
    bool started_ = false;
    TimerToken timer_;
    QMetaObject::Connection connection_;
};

} // namespace tw
