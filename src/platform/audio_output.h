#pragma once

#include <functional>
#include <optional>

namespace tw {

// The default output device's volume and mute state. Reads answer from a
// cache that follows the sound server, so they never wait.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // A share of the normal volume, 0 upwards: the desktop may raise a
    // device above 1 (150 %). None when no default device can be read.
    virtual std::optional<double> volume() const = 0;
    virtual std::optional<bool> muted() const = 0;
    // False when the change could not be sent to the device.
    virtual bool setVolume(double volume) = 0;
    virtual bool setMuted(bool muted) = 0;
    // Called on the main thread when the device appears, goes or changes.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
    // Called on the main thread when the server refused a change that was
    // sent; the cached level goes back to the device's own.
    virtual void setFailureHandler(std::function<void()> handler) = 0;
    // Whether the sound server took the connection; it may have no device.
    virtual bool serverReached() const = 0;
};

} // namespace tw
