/*
 * Keeps BlueZ's devices and batteries in memory and answers from there, so reading the paired list
 * makes no bus call. A service watcher creates the object watch when BlueZ comes and drops it when
 * BlueZ goes; the object watch checks the values and reports what changed. Every such event ends
 * in one plain changed(), after which a listener reads the whole list again. Both watches are
 * children of this object, and a null `objects_` means that nothing is followed at present.
 */
#include "platform/dbus/bluez_bluetooth.h"

#include "platform/dbus/dbus.h"
#include "platform/dbus/org.bluez.Battery1.h"
#include "platform/dbus/org.bluez.Device1.h"
#include "platform/outside_text.h"

#include <QDBusServiceWatcher>

Q_LOGGING_CATEGORY(bluezLog, "tarnwick.dbus.bluez")

namespace tw {

namespace {
const QString bluezService = QStringLiteral("org.bluez");
const QString deviceInterface = QString::fromLatin1(OrgBluezDevice1Interface::staticInterfaceName());
const QString batteryInterface = QString::fromLatin1(OrgBluezBattery1Interface::staticInterfaceName());

// Takes a value only under its exact type, without converting: a missing name and a value of
// another type both give nothing.
template <typename T> std::optional<T> typed(const QVariantMap& values, const QString& name) {
    const auto found = values.constFind(name);
    if (found == values.constEnd() || found->metaType() != QMetaType::fromType<T>()) return std::nullopt;
    return found->template value<T>();
}
} // namespace

BluezBluetooth::BluezBluetooth(MainQueue& queue, const QDBusConnection& bus, QObject* parent)
    : Bluetooth(parent), queue_(queue), bus_(bus) {
    // Following a service waits on the bus: taken after the start instead of
    // before the first panel.
    queue_.post(lifetime_, [this] { follow(); });
}

void BluezBluetooth::follow() {
    service_ = new QDBusServiceWatcher(bluezService, bus_,
                                       QDBusServiceWatcher::WatchForRegistration |
                                           QDBusServiceWatcher::WatchForUnregistration,
                                       this);
    connect(service_, &QDBusServiceWatcher::serviceRegistered, this, [this] { watch(); });
    // The pointer is cleared before the signal goes out, so a listener that reads the list at once
    // finds it empty instead of reaching a deleted watch.
    connect(service_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        delete std::exchange(objects_, nullptr);
        emit changed();
    });
    // A BlueZ that already runs sends no registration signal, so the first watch is made here.
    watch();
}

BluezBluetooth::~BluezBluetooth() = default;

void BluezBluetooth::watch() {
    delete std::exchange(objects_, nullptr);
    // "Class" has no getter in the proxy, so its type is declared here.
    objects_ = new dbus::ObjectWatch(
        bus_, bluezService, QStringLiteral("/"),
        {dbus::interface<OrgBluezDevice1Interface>({{QStringLiteral("Class"), QMetaType::fromType<uint>()}}),
         dbus::interface<OrgBluezBattery1Interface>()},
        bluezLog(), this);
    // Connected before start(), so the objects of the first answer are announced too. A new watch
    // already holds its first values when it arrives here, too late for its own signal to tell of
    // them; hence the extra changed().
    connect(objects_, &dbus::ObjectWatch::added, this, [this](dbus::PropertyWatch* properties) {
        connect(properties, &dbus::PropertyWatch::changed, this, [this] { emit changed(); });
        emit changed();
    });
    // Told before the watch goes; the list is read after this returns.
    connect(objects_, &dbus::ObjectWatch::removed, this,
            [this] { queue_.post(lifetime_, [this] { emit changed(); }); });
    objects_->start();
}

std::optional<std::vector<PairedDevice>> BluezBluetooth::pairedDevices() const {
    std::vector<PairedDevice> list;
    // Before the first follow(), or with BlueZ gone, the answer is an empty list and not an absent
    // one.
    if (!objects_) return list;
    for (const QString& path : objects_->paths(deviceInterface)) {
        const dbus::PropertyWatch* device = objects_->find(path, deviceInterface);
        const dbus::PropertyWatch* battery = objects_->find(path, batteryInterface);
        if (!device) continue;
        if (auto paired = BluezBluetooth::device(device->values(), battery ? battery->values() : QVariantMap()))
            list.push_back(*paired);
    }
    return list;
}

std::optional<PairedDevice> BluezBluetooth::device(const QVariantMap& device, const QVariantMap& battery) {
    if (!typed<bool>(device, QStringLiteral("Paired")).value_or(false)) return std::nullopt;
    PairedDevice d;
    d.address = typed<QString>(device, QStringLiteral("Address")).value_or(QString());
    d.name = typed<QString>(device, QStringLiteral("Alias"));
    // An empty alias counts as none; when the name is missing too, the field stays unset.
    if (!d.name || d.name->isEmpty()) d.name = typed<QString>(device, QStringLiteral("Name"));
    if (d.name) d.name = cappedOutsideText(*d.name);
    d.isConnected = typed<bool>(device, QStringLiteral("Connected")).value_or(false);
    // Class of device: the major class in bits 8..12, the minor in bits 2..7.
    const uint deviceClass = typed<uint>(device, QStringLiteral("Class")).value_or(0);
    // For example, 0x240404 gives major 4 (0x2404 & 0x1f) and minor 1 (0x90101 & 0x3f). A missing
    // class gives 0 for both.
    d.majorClass = (deviceClass >> 8) & 0x1f;
    d.minorClass = (deviceClass >> 2) & 0x3f;
    // A device without Battery1 comes with an empty map, which leaves the charge unset instead of
    // 0.
    if (const auto percent = typed<uchar>(battery, QStringLiteral("Percentage"))) d.batteryPercent = int(*percent);
    return d;
}

} // namespace tw
