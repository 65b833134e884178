/*
 * Reports haptics as unavailable and ignores every request for alignment feedback.
 */
#pragma once

#include "platform/haptics.h"

namespace tw {

class UnavailableHaptics final : public Haptics {
public:
    bool isAvailable() const override { return false; }
    void performAlignment() override {}
};

} // namespace tw
