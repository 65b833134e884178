#pragma once

#include "platform/audio_output.h"

namespace tw::test {

// A default output device in memory; `volume` none = no device.
class FakeAudioOutput final : public AudioOutput {
public:
    std::optional<double> volume() const override { return level; }
    std::optional<bool> muted() const override { return mute; }
    bool setVolume(double v) override {
        if (failWrites || !level) return false;
        level = v;
        return true;
    }
    bool setMuted(bool m) override {
        if (failWrites || !level) return false;
        mute = m;
        return true;
    }
    void setChangeHandler(std::function<void()> h) override { handler = std::move(h); }
    void setFailureHandler(std::function<void()> h) override { failureHandler = std::move(h); }
    bool serverReached() const override { return true; }
    void changed() {
        if (handler) handler();
    }
    // The server refuses a change it had taken: the level goes back.
    void refuseLater(double realLevel) {
        level = realLevel;
        if (failureHandler) failureHandler();
    }

    std::optional<double> level = 0.5;
    std::optional<bool> mute = false;
    bool failWrites = false;
    std::function<void()> handler;
    std::function<void()> failureHandler;
};

} // namespace tw::test
