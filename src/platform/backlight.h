#pragma once

#include <functional>
#include <optional>

namespace tw {

// The main display's brightness and the keyboard backlight, each 0…1.
class Backlight {
public:
    enum class Level { display, keyboard };

    virtual ~Backlight() = default;
    // None when the level cannot be read on this computer.
    virtual std::optional<double> displayBrightness() const = 0;
    virtual std::optional<double> keyboardBrightness() const = 0;
    // The level actually set (a device with few steps moves at least one),
    // or none when the change could not be made.
    virtual std::optional<double> setDisplayBrightness(double level) = 0;
    virtual std::optional<double> setKeyboardBrightness(double level) = 0;
    // Called on the main thread when a level becomes readable or goes away.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
    // Called on the main thread when a change that was sent is refused
    // later (logind, UPower); the cached level goes back to the device's own.
    virtual void setFailureHandler(std::function<void(Level level)> handler) = 0;
};

} // namespace tw
