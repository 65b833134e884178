#pragma once

#include "platform/main_queue.h"
#include "platform/power_sources.h"

#include <QDBusConnection>
#include <QVariantMap>
#include <optional>

class QDBusServiceWatcher;

namespace tw {

namespace dbus {
class PropertyWatch;
struct Interface;
} // namespace dbus

// The battery as UPower's display device tells it, and low-power mode as
// power-profiles-daemon's "power-saver" profile. Follows PropertiesChanged,
// and reads everything again when a service comes back; a value of the
// wrong type never replaces a good one.
class UPowerPowerSources final : public PowerSources {
    Q_OBJECT
public:
    // Follows the services from the queue's next turn.
    explicit UPowerPowerSources(MainQueue& queue, const QDBusConnection& bus = QDBusConnection::systemBus(),
                                QObject* parent = nullptr);
    ~UPowerPowerSources() override;

    std::optional<std::vector<Description>> powerSources() const override;
    bool isLowPowerModeEnabled() const override;
    bool signalsChanges() const override { return true; }

    // One source's description from the display device's checked values and
    // the daemon's OnBattery.
    static Description describe(const QVariantMap& device, std::optional<bool> onBattery);

private:
    void follow();
    void watchProfiles(const QString& service, const QString& path, const dbus::Interface& interface);

    QDBusConnection bus_;
    dbus::PropertyWatch* daemon_ = nullptr;
    dbus::PropertyWatch* display_ = nullptr;
    std::vector<dbus::PropertyWatch*> profiles_;
    std::vector<QDBusServiceWatcher*> services_;
    Lifetime lifetime_;
};

} // namespace tw
