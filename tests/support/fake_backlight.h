#pragma once

#include "platform/backlight.h"

namespace tw::test {

// Both backlights in memory; none = not readable.
class FakeBacklight final : public Backlight {
public:
    std::optional<double> displayBrightness() const override { return display; }
    std::optional<double> keyboardBrightness() const override { return keyboard; }
    std::optional<double> setDisplayBrightness(double level) override {
        if (failWrites) return std::nullopt;
        return display = level;
    }
    std::optional<double> setKeyboardBrightness(double level) override {
        if (failWrites) return std::nullopt;
        return keyboard = level;
    }
    void setChangeHandler(std::function<void()> h) override { handler = std::move(h); }
    void changed() {
        if (handler) handler();
    }

    std::optional<double> display = 0.5;
    std::optional<double> keyboard = 0.5;
    bool failWrites = false;
    std::function<void()> handler;
};

} // namespace tw::test
