/*
 * Reports battery, charging and power-saving state from UPower and the power profiles daemon. The
 * constructor only queues follow(), which sets up the property watches and their first reads.
 * Those watches hold the only copy of the values: powerSources() and isLowPowerModeEnabled() work
 * out their answers from them on each call. Changes come out as changed() or
 * lowPowerModeChanged(). Until follow() has run and the display device has answered,
 * powerSources() returns nothing.
 */
#include "platform/dbus/upower_power_sources.h"

#include "platform/dbus/dbus.h"
#include "platform/dbus/net.hadess.PowerProfiles.h"
#include "platform/dbus/org.freedesktop.UPower.Device.h"

#include <QDBusServiceWatcher>
#include <cmath>

Q_LOGGING_CATEGORY(upowerLog, "tarnwick.dbus.upower")

namespace tw {

namespace {
const QString upowerService = QStringLiteral("org.freedesktop.UPower");
const QString displayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
constexpr uint batteryType = 2;
// Device states: 1 charging, 2 discharging, 3 empty, 4 fully charged, 5 and 6 pending.
constexpr uint charging = 1;
constexpr uint fullyCharged = 4;

// UPower counts seconds; the power-source times are whole minutes.
std::optional<qint64> minutes(const QVariantMap& device, const QString& name) {
    const QVariant value = device.value(name);
    // A missing property is an invalid QVariant and fails this test too, so it gives no time
    // instead of 0 minutes.
    if (value.typeId() != QMetaType::LongLong) return std::nullopt;
    // Rounds to the nearest minute, halves up: 90 seconds give 2, 29 give 0.
    return std::llround(double(value.toLongLong()) / 60.0);
}
} // namespace

UPowerPowerSources::UPowerPowerSources(MainQueue& queue, const QDBusConnection& bus, QObject* parent)
    : PowerSources(parent), bus_(bus) {
    // Following a service waits on the bus: taken after the start instead of
    // before the first panel.
    queue.post(lifetime_, [this] { follow(); });
}

void UPowerPowerSources::follow() {
    // Declared by hand: the daemon's generated header cannot sit beside the
    // device's in one file (their namespace aliases collide).
    const dbus::Interface daemon{upowerService, nullptr, {{QStringLiteral("OnBattery"), QMetaType::fromType<bool>()}}};
    daemon_ = new dbus::PropertyWatch(bus_, upowerService, QStringLiteral("/org/freedesktop/UPower"), daemon,
                                      upowerLog(), this);
    // The display device is UPower's own summary of the batteries, which is why powerSources()
    // returns a single description.
    display_ = new dbus::PropertyWatch(bus_, upowerService, displayDevicePath,
                                       dbus::interface<OrgFreedesktopUPowerDeviceInterface>(), upowerLog(), this);
    // One description draws on both watches, so a change in either is the same signal.
    for (dbus::PropertyWatch* watch : {daemon_, display_})
        connect(watch, &dbus::PropertyWatch::changed, this, [this] { emit changed(); });

    // Newer daemons own a second name too; the old one is kept for clients like us.
    watchProfiles(QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles"),
                  dbus::interface<NetHadessPowerProfilesInterface>());

    // A daemon that restarts (or starts late) is read afresh; until then
    // the last good values stand.
    auto* upower = new QDBusServiceWatcher(upowerService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(upower, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        daemon_->refresh();
        display_->refresh();
    });
    services_.push_back(upower);
    // The first read, for a daemon that is already running: the watcher reports only later
    // registrations.
    daemon_->refresh();
    display_->refresh();
}

UPowerPowerSources::~UPowerPowerSources() = default;

void UPowerPowerSources::watchProfiles(const QString& service, const QString& path, const dbus::Interface& interface) {
    // Owned by this object as its Qt parent; profiles_ merely points to it.
    auto* watch = new dbus::PropertyWatch(bus_, service, path, interface, upowerLog(), this);
    connect(watch, &dbus::PropertyWatch::changed, this, [this](const QStringList& names) {
        if (names.contains(QStringLiteral("ActiveProfile"))) emit lowPowerModeChanged();
    });
    auto* watcher = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    // With the watch as context object, the connection ends when the watch does, and the captured
    // pointer is not used after that.
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, watch, [watch] { watch->refresh(); });
    services_.push_back(watcher);
    // Listed before the first read, so isLowPowerModeEnabled() already counts this watch when its
    // change is announced.
    profiles_.push_back(watch);
    watch->refresh();
}

std::optional<std::vector<PowerSources::Description>> UPowerPowerSources::powerSources() const {
    // Nothing read yet: nothing can be said.
    if (!display_ || display_->values().isEmpty()) return std::nullopt;
    // follow() creates daemon_ before display_, so it is set once display_ is. OnBattery may still
    // be unread; describe() then gets an empty optional.
    return std::vector<Description>{describe(display_->values(), daemon_->get<bool>(QStringLiteral("OnBattery")))};
}

bool UPowerPowerSources::isLowPowerModeEnabled() const {
    // One watched service on "power-saver" is enough. An unread profile compares unequal, so
    // before the first answer the result is false.
    for (const dbus::PropertyWatch* watch : profiles_)
        if (watch->get<QString>(QStringLiteral("ActiveProfile")) == QStringLiteral("power-saver")) return true;
    return false;
}

// A key is set only when its property arrived with the expected type, apart from the type key,
// which is always there. A missing key therefore means unknown, not zero or false.
PowerSources::Description UPowerPowerSources::describe(const QVariantMap& device, std::optional<bool> onBattery) {
    Description d;
    const QVariant type = device.value(QStringLiteral("Type"));
    const QVariant present = device.value(QStringLiteral("IsPresent"));
    // Being of the battery type is not enough: the battery must also be present, or the entry is
    // described as a plain UPower device.
    const bool battery = type.typeId() == QMetaType::UInt && type.toUInt() == batteryType &&
                         present.typeId() == QMetaType::Bool && present.toBool();
    d.insert(powersource::typeKey, battery ? powersource::internalBattery : QStringLiteral("UPower device"));

    const QVariant percentage = device.value(QStringLiteral("Percentage"));
    // llround() has no defined result for NaN or infinity, so such a percentage leaves both
    // capacity keys out.
    if (percentage.typeId() == QMetaType::Double && std::isfinite(percentage.toDouble())) {
        // The percentage is passed on as a capacity out of 100: 79.6 becomes 80 of 100.
        d.insert(powersource::currentCapacityKey, qint64(std::llround(percentage.toDouble())));
        d.insert(powersource::maxCapacityKey, qint64(100));
    }
    const QVariant state = device.value(QStringLiteral("State"));
    if (state.typeId() == QMetaType::UInt) {
        // Both flags are false in the other states: a discharging battery (2) is neither charging
        // nor charged.
        d.insert(powersource::isChargingKey, state.toUInt() == charging);
        d.insert(powersource::isChargedKey, state.toUInt() == fullyCharged);
    }
    if (onBattery) d.insert(powersource::stateKey, *onBattery ? powersource::batteryPower : powersource::acPower);
    // Zero seconds is a value like others here and goes in as 0 minutes.
    if (const auto full = minutes(device, QStringLiteral("TimeToFull"))) d.insert(powersource::timeToFullKey, *full);
    if (const auto empty = minutes(device, QStringLiteral("TimeToEmpty"))) d.insert(powersource::timeToEmptyKey, *empty);
    return d;
}

} // namespace tw
