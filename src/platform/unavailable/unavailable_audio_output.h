#pragma once

#include "platform/audio_output.h"

namespace tw {

// Where no sound server can be reached: nothing is readable.
class UnavailableAudioOutput final : public AudioOutput {
public:
    std::optional<double> volume() const override { return std::nullopt; }
    std::optional<bool> muted() const override { return std::nullopt; }
    bool setVolume(double) override { return false; }
    bool setMuted(bool) override { return false; }
    void setChangeHandler(std::function<void()>) override {}
    void setFailureHandler(std::function<void()>) override {}
    bool serverReached() const override { return false; }
};

} // namespace tw
