#pragma once

#include "platform/bluetooth.h"

namespace tw::test {

// Paired devices a test sets; `change()` says so like the system would.
class FakeBluetooth final : public Bluetooth {
public:
    std::optional<std::vector<PairedDevice>> pairedDevices() const override {
        ++reads;
        return devices;
    }
    bool signalsChanges() const override { return signalling; }
    void change() { emit changed(); }

    std::optional<std::vector<PairedDevice>> devices = std::vector<PairedDevice>{};
    bool signalling = true;
    mutable int reads = 0;
};

} // namespace tw::test
