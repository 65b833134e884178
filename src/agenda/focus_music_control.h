#pragma once

#include <functional>

namespace tw {

// What a focus session needs of the playback owner: it pauses music, never
// resumes it.
class MusicControl {
public:
    virtual ~MusicControl() = default;
    virtual bool isPlaying() const = 0;
    virtual void togglePlayPause() = 0;
};

// Wires the session to a playback owner without this folder knowing its type.
class FunctionMusicControl final : public MusicControl {
public:
    FunctionMusicControl(std::function<bool()> isPlaying, std::function<void()> togglePlayPause)
        : isPlaying_(std::move(isPlaying)), toggle_(std::move(togglePlayPause)) {}
    bool isPlaying() const override { return isPlaying_ && isPlaying_(); }
    void togglePlayPause() override {
        if (toggle_) toggle_();
    }

private:
    std::function<bool()> isPlaying_;
    std::function<void()> toggle_;
};

} // namespace tw
