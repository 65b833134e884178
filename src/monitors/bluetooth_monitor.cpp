/*
 * Keeps a sorted list of the paired devices and reports those whose connection state differs
 * between two readings. A change signal or a timer leads to refresh(), which checks each device
 * against known_, the last connection state by address, then replaces the list in one step.
 * start() takes its first reading before it connects the signal, which makes that reading the
 * baseline and keeps it silent.
 */
#include "monitors/bluetooth_monitor.h"

#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "feeds/notch_announcements.h"
#include "platform/bluetooth.h"

#include <QPointer>
#include <algorithm>

namespace tw {

QString BluetoothDeviceState::symbol() const {
    const QString n = name.toLower();
    // The first match wins, so the longer names must stay above "airpod", which they contain. The
    // parts are lower case because the name is lowered before the search.
    static const std::pair<const char*, const char*> byName[] = {
        {"airpods max", "airpods.max"}, {"airpods pro", "airpods.pro"}, {"airpod", "airpods"},
        {"beats", "headphones"},        {"headphone", "headphones"},    {"watch", "applewatch"},
        {"iphone", "iphone"},           {"ipad", "ipad"},
    };
    for (const auto& [part, symbolName] : byName)
        if (n.contains(QLatin1String(part))) return QString::fromLatin1(symbolName);
    switch (majorClass) {
    case 2:
        return QStringLiteral("iphone");
    case 5:
        // Tests one bit, not the whole value: 0x30 gives the keyboard just as 0x10 does.
        return (minorClass & 0x10) ? QStringLiteral("keyboard") : QStringLiteral("magicmouse");
    case 4:
        return QStringLiteral("headphones");
    default:
        return QStringLiteral("dot.radiowaves.right");
    }
}

std::ostream& operator<<(std::ostream& out, const BluetoothDeviceState& d) {
    out << d.name.toStdString() << " [" << d.address.toStdString() << "] "
        << (d.isConnected ? "connected" : "disconnected");
    if (d.battery) out << " " << *d.battery;
    return out;
}

BluetoothMonitor::BluetoothMonitor(Bluetooth& bluetooth, Settings& settings, MainQueue& queue,
                                   NotchAnnouncements& notches, QObject* parent)
    : QObject(parent), bluetooth_(bluetooth), settings_(settings), queue_(queue), notches_(notches) {}

BluetoothMonitor::~BluetoothMonitor() { disconnect(connection_); }

void BluetoothMonitor::start() {
    if (started_) return;
    started_ = true;
    refresh(false);
    connection_ = connect(&bluetooth_, &Bluetooth::changed, this, [this] {
        queue_.post([self = QPointer<BluetoothMonitor>(this)] {
            if (self) self->refresh(true);
        });
    });
    // Where the system signals every change, no timer needs to wake us.
    if (!bluetooth_.signalsChanges()) timer_ = queue_.every(pollInterval, [this] { refresh(true); });
}

void BluetoothMonitor::refresh(bool announce) {
    const auto paired = bluetooth_.pairedDevices();
    if (!paired) return;
    std::vector<BluetoothDeviceState> list;
    for (const PairedDevice& device : *paired) {
        if (device.address.isEmpty()) continue;
        BluetoothDeviceState state;
        state.address = device.address;
        state.name = device.name && !device.name->isEmpty() ? *device.name : device.address;
        state.isConnected = device.isConnected;
        state.majorClass = device.majorClass;
        state.minorClass = device.minorClass;
        // 0 or less counts as no level. 55 gives 0.55 and 130 is cut to 1.0; the divisor is a
        // double because whole-number division would give 0 for 55.
        if (device.batteryPercent && *device.batteryPercent > 0)
            state.battery = std::min(*device.batteryPercent, 100) / 100.0;
        list.push_back(state);

        const auto found = known_.find(device.address);
        const bool seenBefore = found != known_.end();
        const bool wasConnected = seenBefore && found->second;
        // Recorded whatever the setting says, so a change made while it is off isn't announced
        // later. A device new to the map is only recorded, and entries are kept when a device
        // leaves the list.
        known_[device.address] = device.isConnected;
        if (announce && hasBaseline_ && seenBefore && wasConnected != device.isConnected &&
            settings_.get(key::bluetoothActivity)) {
            lastChange_ = BluetoothChange{state, state.isConnected};
            // Listeners hear of lastChange_ while devices() still holds the preceding list; a
            // second signal follows once the new one is stored.
            emit changed();
            DiagnosticLog::write(QStringLiteral("bluetooth"),
                                 state.name + (state.isConnected ? QStringLiteral(" connected")
                                                                 : QStringLiteral(" disconnected")));
            notches_.expandOnAll(SneakContentType::bluetooth, state.battery.value_or(0), state.symbol(),
                                 announcementDuration);
        }
    }
    // Names compare by their canonical form, code point by code point.
    auto canonical = [](const QString& name) { return name.normalized(QString::NormalizationForm_C).toStdU32String(); };
    std::stable_sort(list.begin(), list.end(), [&](const BluetoothDeviceState& a, const BluetoothDeviceState& b) {
        if (a.isConnected != b.isConnected) return a.isConnected;
        // Code points and UTF-16 units order differently: U+1F600 comes after U+FF21 here, but its
        // first unit, 0xD83D, would put it before. Case counts too, so "Zebra" precedes "apple".
        return canonical(a.name) < canonical(b.name);
    });
    devices_ = std::move(list);
    hasBaseline_ = true;
    emit changed();
}

void BluetoothMonitor::injectPreviewChange(const QString& name, bool connected, std::optional<double> battery) {
    BluetoothDeviceState sample{QStringLiteral("00:00:00:00:00:00"), name, connected, 4, 0, battery};
    devices_ = {sample};
    emit changed();
    lastChange_ = BluetoothChange{sample, connected};
    emit changed();
}

} // namespace tw
