#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace tw {

// One paired Bluetooth device as the system reports it.
struct PairedDevice {
    QString address; // empty when the system gave none
    std::optional<QString> name;
    bool isConnected = false;
    quint32 majorClass = 0;
    quint32 minorClass = 0;
    // Charge in percent as reported; none when the device reports no level.
    std::optional<int> batteryPercent;
    bool operator==(const PairedDevice&) const = default;
};

// The machine's paired Bluetooth devices.
class Bluetooth : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Bluetooth() override = default;

    // None while the system cannot give a list (nothing known changes then).
    virtual std::optional<std::vector<PairedDevice>> pairedDevices() const = 0;
    // True when `changed` follows every change, so nobody needs to poll.
    virtual bool signalsChanges() const = 0;

signals:
    void changed();
};

} // namespace tw
