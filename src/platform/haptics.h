#pragma once

namespace tw {

// Haptic feedback of a trackpad. Linux has no such device, so the only
// adapter is the unavailable one and the feedback step is skipped.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual bool isAvailable() const = 0;
    // The "alignment" pattern, performed now.
    virtual void performAlignment() = 0;
};

} // namespace tw
