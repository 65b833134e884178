#pragma once

#include "platform/wifi.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <map>
#include <memory>

class QDBusServiceWatcher;

namespace tw {

namespace dbus {
class PropertyWatch;
struct Interface;
}

// The Wi-Fi interface as NetworkManager sees it: the first wireless device,
// powered while wireless is enabled, active while the device is activated,
// named by its active access point's SSID. Everything is followed through
// PropertiesChanged; nothing is polled. Without NetworkManager or a wireless
// device there is no interface.
class NetworkManagerWiFi final : public QObject, public WiFi {
    Q_OBJECT
public:
    explicit NetworkManagerWiFi(QDBusConnection bus, QObject* parent = nullptr);
    ~NetworkManagerWiFi() override;

    std::optional<WiFiInterfaceState> interfaceState() const override { return state_; }
    void setChangeHandler(std::function<void()> changed) override { changed_ = std::move(changed); }

private:
    void connectManager();
    void forgetAll();
    void followDevices();
    // Keeps `slot` watching `path` (nothing for an empty path).
    void follow(std::unique_ptr<dbus::PropertyWatch>& slot, const QString& path, const dbus::Interface& interface);
    void update();

    QDBusConnection bus_;
    QDBusServiceWatcher* service_ = nullptr;
    std::unique_ptr<dbus::PropertyWatch> manager_;
    std::map<QString, std::unique_ptr<dbus::PropertyWatch>> devices_;
    QStringList deviceOrder_;
    std::unique_ptr<dbus::PropertyWatch> wireless_;
    std::unique_ptr<dbus::PropertyWatch> accessPoint_;
    std::optional<WiFiInterfaceState> state_;
    std::function<void()> changed_;
};

} // namespace tw
