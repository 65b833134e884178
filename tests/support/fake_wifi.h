/*
 * Holds one interface state for a test to replace. A change is stored before the handler is
 * called, so a handler that reads the state back gets the new one.
 */
#pragma once

#include "platform/wifi.h"

namespace tw::test {

// A Wi-Fi interface the test sets.
class FakeWiFi final : public WiFi {
public:
    std::optional<WiFiInterfaceState> interfaceState() const override {
        ++reads;
        return state;
    }
    void setChangeHandler(std::function<void()> changed) override { handler = std::move(changed); }
    void change(std::optional<WiFiInterfaceState> to) {
        state = std::move(to);
        if (handler) handler();
    }

    std::optional<WiFiInterfaceState> state;
    std::function<void()> handler;
    mutable int reads = 0;
};

} // namespace tw::test
