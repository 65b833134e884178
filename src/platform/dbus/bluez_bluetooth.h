#pragma once

#include "platform/bluetooth.h"
#include "platform/main_queue.h"

#include <QDBusConnection>
#include <QVariantMap>
#include <optional>

class QDBusServiceWatcher;

namespace tw {

namespace dbus {
class ObjectWatch;
}

// Paired devices from BlueZ's object tree: Device1 for the device, Battery1
// for its charge. Follows InterfacesAdded/Removed and PropertiesChanged; a
// BlueZ that leaves the bus leaves an empty list and is followed again when
// it returns.
class BluezBluetooth final : public Bluetooth {
    Q_OBJECT
public:
    // Follows BlueZ from the queue's next turn.
    explicit BluezBluetooth(MainQueue& queue, const QDBusConnection& bus = QDBusConnection::systemBus(),
                            QObject* parent = nullptr);
    ~BluezBluetooth() override;

    std::optional<std::vector<PairedDevice>> pairedDevices() const override;
    bool signalsChanges() const override { return true; }

    // One device from its checked Device1 and Battery1 values; none unless paired.
    static std::optional<PairedDevice> device(const QVariantMap& device, const QVariantMap& battery);

private:
    void follow();
    void watch();

    MainQueue& queue_;
    QDBusConnection bus_;
    dbus::ObjectWatch* objects_ = nullptr;
    QDBusServiceWatcher* service_ = nullptr;
    Lifetime lifetime_;
};

} // namespace tw
