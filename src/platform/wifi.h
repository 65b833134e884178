#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace tw {

// The Wi-Fi interface as last seen.
struct WiFiInterfaceState {
    bool powered = false;
    // Associated with a network.
    bool serviceActive = false;
    std::optional<QString> ssid;
    bool operator==(const WiFiInterfaceState&) const = default;
};

class WiFi {
public:
    virtual ~WiFi() = default;
    // None when the machine has no Wi-Fi interface (or it cannot be read).
    virtual std::optional<WiFiInterfaceState> interfaceState() const = 0;
    // Called on the main thread whenever what `interfaceState` says changed.
    virtual void setChangeHandler(std::function<void()> changed) = 0;
};

// An SSID's bytes as text safe to show: invalid UTF-8 becomes U+FFFD and
// control characters become U+FFFD too. Empty bytes give none.
std::optional<QString> ssidText(const QByteArray& bytes);

} // namespace tw
