/*
 * Builds the Bluetooth form: a toggle for announcements and a list of the paired devices. The
 * list's callback reads the monitor's devices and makes one line for each, with symbol, name,
 * battery if known and connection state. The monitor may be null, and its changes refresh the page
 * only while it is visible.
 */
#include "settings/devices_page.h"

#include "core/number_text.h"
#include "monitors/bluetooth_monitor.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

namespace tw {

// A missing level and one of 0 or below both give an empty string, which the list takes as no
// battery to show. The 1e-9 guards the truncation: 0.58 * 100 is 57.99999999999999 in a double and
// would otherwise read as 57.
QString DevicesPage::batteryText(std::optional<double> level) {
    if (!level || *level <= 0) return {};
    // Truncated: a level of 0.999 is not yet 100%.
    return percentText(qint64(std::floor(*level * 100 + 1e-9)));
}

DevicesPage::DevicesPage(SettingsServices& services) : FormPage(services.settings), services_(services) {
    auto* bluetooth = section(QStringLiteral("Bluetooth"));
    bluetooth->toggle(QStringLiteral("Announce devices connecting and disconnecting"), key::bluetoothActivity);

    auto* paired = section(QStringLiteral("Paired devices"));
    paired->add(new ListRow([this](ListRow& list) {
        // A named local, so that `devices` can refer to it until the callback returns; a null
        // monitor thus ends in the empty case below.
        const std::vector<BluetoothDeviceState> none;
        const auto& devices = services_.bluetooth ? services_.bluetooth->devices() : none;
        const QColor primary = palette().color(QPalette::WindowText);
        const QColor secondary = secondaryColor(this);
        if (devices.empty()) {
            auto* empty = textLabel(QStringLiteral("No paired devices found."), secondary, nullptr);
            empty->setContentsMargins(0, 4, 0, 4);
            list.addWidget(empty, empty->text());
            return;
        }
        for (const auto& device : devices) {
            auto* item = new QWidget;
            auto* row = new QHBoxLayout(item);
            row->setContentsMargins(0, 4, 0, 4);
            row->setSpacing(8);
            // The connection sets the ink of symbol and name only; battery and state stay in the
            // secondary colour either way.
            const QColor ink = device.isConnected ? primary : secondary;
            auto* symbol = symbolLabel(device.symbol(), 16, ink, item);
            symbol->setObjectName(QStringLiteral("symbol"));
            // One width for all symbols keeps the names aligned from line to line.
            symbol->setFixedWidth(20);
            symbol->setAlignment(Qt::AlignCenter);
            row->addWidget(symbol);
            auto* name = textLabel(device.name, ink, item);
            name->setObjectName(QStringLiteral("name"));
            row->addWidget(name, 1);
            const QString battery = batteryText(device.battery);
            // No label is added without a text, since even an empty one would bring the row's
            // spacing of 8 with it.
            if (!battery.isEmpty()) {
                auto* level = textLabel(battery, secondary, item);
                level->setObjectName(QStringLiteral("battery"));
                level->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                row->addWidget(level);
            }
            auto* state = textLabel(
                device.isConnected ? QStringLiteral("Connected") : QStringLiteral("Not connected"), secondary, item);
            state->setObjectName(QStringLiteral("state"));
            state->setFont(captionFont());
            row->addWidget(state);
            list.addWidget(item, device.name);
        }
    }));

    if (services_.bluetooth) connect(services_.bluetooth, &BluetoothMonitor::changed, this, [this] {
            if (isVisible()) refresh();
        });
}

} // namespace tw
