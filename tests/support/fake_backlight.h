/*
 * Holds a display and a keyboard level in memory. The setters store what they are given without
 * clamping, and run no handler: a test reports an outside change with changed() and a late refusal
 * with refuseLater(). With failWrites set they return none and leave the level alone.
 */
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
        // The assignment's result is the answer: setting 0.8 stores and returns 0.8, even if the
        // level was none before.
        return display = level;
    }
    std::optional<double> setKeyboardBrightness(double level) override {
        if (failWrites) return std::nullopt;
        return keyboard = level;
    }
    void setChangeHandler(std::function<void()> h) override { handler = std::move(h); }
    void setFailureHandler(std::function<void(Level)> h) override { failureHandler = std::move(h); }
    void changed() {
        if (handler) handler();
    }
    // The device refuses a change it had taken: the level goes back.
    void refuseLater(Level which, double realLevel) {
        (which == Level::display ? display : keyboard) = realLevel;
        if (failureHandler) failureHandler(which);
    }

    std::optional<double> display = 0.5;
    std::optional<double> keyboard = 0.5;
    bool failWrites = false;
    std::function<void()> handler;
    std::function<void(Level)> failureHandler;
};

} // namespace tw::test
