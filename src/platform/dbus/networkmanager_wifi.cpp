/*
 * Follows NetworkManager over D-Bus and boils its objects down to one optional WiFiInterfaceState.
 * The property watches form a chain: the manager lists the devices, a device tells its type and
 * state, the chosen wireless device names its access point, and that one holds the SSID. A change
 * on a watch ends in update(), which picks the device again, moves the later watches along and
 * calls the change handler only when the result differs. The chain is rebuilt when the service
 * appears and torn down when it leaves or the manager's watch fails.
 */
#include "platform/dbus/networkmanager_wifi.h"

#include "platform/dbus/dbus.h"

#include <QDBusServiceWatcher>

Q_LOGGING_CATEGORY(networkManagerLog, "tarnwick.dbus.networkmanager")

namespace tw {

namespace {
const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
constexpr uint wifiDeviceType = 2;

// The properties read here, with their types. The generated proxies of these
// interfaces cannot share one file (their namespace aliases collide), and
// only these few values are needed.
dbus::Interface managerInterface() {
    return {QStringLiteral("org.freedesktop.NetworkManager"), nullptr,
            {{QStringLiteral("Devices"), QMetaType::fromType<QList<QDBusObjectPath>>()},
             {QStringLiteral("WirelessEnabled"), QMetaType::fromType<bool>()}}};
}
dbus::Interface deviceInterface() {
    return {QStringLiteral("org.freedesktop.NetworkManager.Device"), nullptr,
            {{QStringLiteral("DeviceType"), QMetaType::fromType<uint>()},
             {QStringLiteral("State"), QMetaType::fromType<uint>()}}};
}
dbus::Interface wirelessInterface() {
    return {QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless"), nullptr,
            {{QStringLiteral("ActiveAccessPoint"), QMetaType::fromType<QDBusObjectPath>()}}};
}
dbus::Interface accessPointInterface() {
    return {QStringLiteral("org.freedesktop.NetworkManager.AccessPoint"), nullptr,
            {{QStringLiteral("Ssid"), QMetaType::fromType<QByteArray>()}}};
}
constexpr uint activatedState = 100;

// Watches go later: the one dropped may be the one whose signal is running.
void drop(std::unique_ptr<dbus::PropertyWatch>& watch) {
    // release() empties the slot at once, while the object itself lives on until the event loop
    // deletes it.
    if (watch) watch.release()->deleteLater();
}

QString pathOf(const std::optional<QDBusObjectPath>& path) {
    // "/" is how NetworkManager says "no object". It becomes an empty path, as does a property not
    // read yet, and follow() then drops its watch.
    if (!path || path->path() == QLatin1String("/")) return {};
    return path->path();
}
} // namespace

NetworkManagerWiFi::NetworkManagerWiFi(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    service_ = new QDBusServiceWatcher(service, bus_,
                                       QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
                                       this);
    connect(service_, &QDBusServiceWatcher::serviceRegistered, this, [this] { connectManager(); });
    connect(service_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        forgetAll();
        update();
    });
    // The watcher reports only later changes of the name, so a service that already runs is picked
    // up here.
    connectManager();
}

NetworkManagerWiFi::~NetworkManagerWiFi() = default;

void NetworkManagerWiFi::connectManager() {
    forgetAll();
    manager_ = std::make_unique<dbus::PropertyWatch>(bus_, service, managerPath,
                                                     managerInterface(),
                                                     networkManagerLog());
    connect(manager_.get(), &dbus::PropertyWatch::changed, this, [this](const QStringList& names) {
        // The device watches must match the new list before update() looks through them. A change
        // of WirelessEnabled alone leaves them as they are.
        if (names.contains(QStringLiteral("Devices"))) followDevices();
        update();
    });
    connect(manager_.get(), &dbus::PropertyWatch::failed, this, [this] {
        // With the manager's watch gone, update() finds no device and the state becomes empty.
        forgetAll();
        update();
    });
    manager_->refresh();
}

void NetworkManagerWiFi::forgetAll() {
    // state_ is left alone here, so a caller that wants the loss published runs update() next.
    // connectManager() does not: the last state stands until the new manager watch reports.
    drop(manager_);
    for (auto& [path, watch] : devices_) drop(watch);
    devices_.clear();
    deviceOrder_.clear();
    drop(wireless_);
    drop(accessPoint_);
}

void NetworkManagerWiFi::followDevices() {
    deviceOrder_.clear();
    const auto paths = manager_->get<QList<QDBusObjectPath>>(QStringLiteral("Devices"));
    std::map<QString, std::unique_ptr<dbus::PropertyWatch>> kept;
    for (const QDBusObjectPath& path : paths.value_or(QList<QDBusObjectPath>{})) {
        const QString device = path.path();
        // The list keeps NetworkManager's order, which the map loses: sorted as text, a path
        // ending in "/10" comes before one ending in "/2".
        deviceOrder_ << device;
        if (auto found = devices_.find(device); found != devices_.end()) {
            // A device still listed keeps its watch and the values already read.
            kept[device] = std::move(found->second);
            continue;
        }
        follow(kept[device], device, deviceInterface());
    }
    // What is left belongs to devices no longer listed; slots moved from above are null, and
    // drop() passes over them.
    for (auto& [path, watch] : devices_) drop(watch);
    devices_ = std::move(kept);
}

void NetworkManagerWiFi::follow(std::unique_ptr<dbus::PropertyWatch>& slot, const QString& path,
                                const dbus::Interface& interface) {
    // This check ends the loop between follow() and update(): a new watch on each call would
    // report its first values, run update() and so be replaced again.
    if (slot && slot->path() == path) return;
    drop(slot);
    if (path.isEmpty()) return;
    slot = std::make_unique<dbus::PropertyWatch>(bus_, service, path, interface, networkManagerLog());
    connect(slot.get(), &dbus::PropertyWatch::changed, this, [this] { update(); });
    slot->refresh();
}

void NetworkManagerWiFi::update() {
    std::optional<WiFiInterfaceState> state;
    QString wirelessDevice;
    if (manager_) {
        for (const QString& device : deviceOrder_) {
            const auto found = devices_.find(device);
            if (found == devices_.end()) continue;
            // A type not read yet compares unequal, so that device is passed over until its watch
            // reports and update() runs again.
            if (found->second->get<uint>(QStringLiteral("DeviceType")) == wifiDeviceType) {
                wirelessDevice = device;
                break;
            }
        }
    }
    // Runs before wireless_ is used below: with a device found, the slot is filled from here on;
    // with none, it is emptied.
    follow(wireless_, wirelessDevice, wirelessInterface());
    if (!wirelessDevice.isEmpty()) {
        const dbus::PropertyWatch& device = *devices_.at(wirelessDevice);
        state = WiFiInterfaceState{};
        state->powered = manager_->get<bool>(QStringLiteral("WirelessEnabled")).value_or(false);
        // An unread state counts as not active.
        state->serviceActive = device.get<uint>(QStringLiteral("State")) == activatedState;
        // Without an active access point the path is empty, accessPoint_ becomes null and the SSID
        // keeps its initial value.
        follow(accessPoint_, pathOf(wireless_->get<QDBusObjectPath>(QStringLiteral("ActiveAccessPoint"))),
               accessPointInterface());
        if (accessPoint_) {
            if (auto ssid = accessPoint_->get<QByteArray>(QStringLiteral("Ssid"))) state->ssid = ssidText(*ssid);
        }
    } else {
        follow(accessPoint_, {}, accessPointInterface());
    }
    const bool differs = state != state_;
    // Stored before the handler runs, so interfaceState() already gives the new state inside it.
    state_ = state;
    if (differs && changed_) changed_();
}

} // namespace tw
