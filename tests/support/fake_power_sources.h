#pragma once

#include "platform/power_sources.h"

namespace tw::test {

// Power sources a test sets; `change()` says so like the system would.
class FakePowerSources final : public PowerSources {
public:
    std::optional<std::vector<Description>> powerSources() const override {
        ++reads;
        return sources;
    }
    bool isLowPowerModeEnabled() const override { return lowPower; }
    bool signalsChanges() const override { return signalling; }

    void change() { emit changed(); }
    void setLowPower(bool on) {
        lowPower = on;
        emit lowPowerModeChanged();
    }

    std::optional<std::vector<Description>> sources;
    bool lowPower = false;
    bool signalling = true;
    mutable int reads = 0;
};

} // namespace tw::test
