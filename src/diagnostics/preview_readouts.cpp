/*
 * Returns constant battery, system and weather states, and keeps two values that a scene can set:
 * the Bluetooth change and the screenshot path. Both setters emit changed() after storing, so a
 * listener reads the new value.
 */
#include "diagnostics/preview_readouts.h"

#include "core/number_text.h"

namespace tw {

BatteryReadoutState PreviewReadouts::battery() const {
    BatteryReadoutState s;
    s.hasBattery = true;
    // The level is a fraction and the text a percentage, so 0.8 and 80 must be changed together.
    s.level = 0.8;
    s.isCharging = true;
    s.isPluggedIn = true;
    s.symbolName = QStringLiteral("battery.100.bolt");
    s.indicatorColor = QColor(0x34, 0xc7, 0x59);
    s.percentageText = percentText(80);
    return s;
}

StatsReadoutState PreviewReadouts::stats() const {
    StatsReadoutState s;
    s.cpuUsage = 0.23;
    s.memoryUsage = 0.41;
    s.diskUsage = 0.62;
    // The qint64 comes first so that the product, 182,000,000,000, is not computed in int, which
    // it would overflow.
    s.diskFreeBytes = qint64(182) * 1000 * 1000 * 1000;
    s.cpuText = percentText(23);
    s.memoryText = percentText(41);
    return s;
}

WeatherReadoutState PreviewReadouts::weather() const {
    WeatherReadoutState s;
    s.symbolName = QStringLiteral("cloud.sun.fill");
    s.temperatureText = localNumber(21) + QChar(0x00B0);
    s.placeName = QStringLiteral("Lisbon");
    s.wifiNetwork = QStringLiteral("Home");
    s.isWiFiConnected = true;
    s.isLocationAuthorized = true;
    return s;
}

void PreviewReadouts::setBluetoothChange(std::optional<BluetoothReadoutChange> change) {
    bluetooth_ = std::move(change);
    emit changed();
}

void PreviewReadouts::setLastScreenshot(const QString& path) {
    screenshot_ = path;
    emit changed();
}

} // namespace tw
