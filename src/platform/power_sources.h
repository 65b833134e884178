#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace tw {

// Keys of one power source's description. Values: texts as QString, whole
// numbers as qint64 (minutes for the times), flags as bool. A key may be
// missing, or hold another type when a peer misbehaves; readers fall back.
namespace powersource {
inline const QString typeKey = QStringLiteral("Type");
inline const QString internalBattery = QStringLiteral("InternalBattery");
inline const QString currentCapacityKey = QStringLiteral("Current Capacity");
inline const QString maxCapacityKey = QStringLiteral("Max Capacity");
inline const QString isChargingKey = QStringLiteral("Is Charging");
inline const QString isChargedKey = QStringLiteral("Is Charged");
inline const QString stateKey = QStringLiteral("Power Source State");
inline const QString acPower = QStringLiteral("AC Power");
inline const QString batteryPower = QStringLiteral("Battery Power");
inline const QString timeToFullKey = QStringLiteral("Time to Full Charge");
inline const QString timeToEmptyKey = QStringLiteral("Time to Empty");
} // namespace powersource

// The machine's power sources and its low-power mode.
class PowerSources : public QObject {
    Q_OBJECT
public:
    using Description = QVariantMap;

    using QObject::QObject;
    ~PowerSources() override = default;

    // Every power source's description, in the system's order; none while
    // the system cannot be asked (nothing known changes then).
    virtual std::optional<std::vector<Description>> powerSources() const = 0;
    virtual bool isLowPowerModeEnabled() const = 0;
    // True when `changed` follows every change, so nobody needs to poll.
    virtual bool signalsChanges() const = 0;

signals:
    // Some power source changed (or the service came or went).
    void changed();
    void lowPowerModeChanged();
};

} // namespace tw
