#pragma once

#include "platform/fullscreen_probe.h"

namespace tw::test {

// The stacking the test sets, topmost first; counts the reads.
class FakeFullscreenProbe final : public FullscreenProbe {
public:
    void start() override { ++starts; }
    std::vector<StackedWindow> stackedWindows() override {
        ++reads;
        return windows;
    }
    void set(std::vector<StackedWindow> stacking) {
        windows = std::move(stacking);
        emit changed();
    }

    std::vector<StackedWindow> windows;
    int starts = 0;
    int reads = 0;
};

} // namespace tw::test
