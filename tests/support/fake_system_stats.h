/*
 * Returns the figures a test has set, each empty until then. All three reads share one counter, so
 * it gives their total and not which figure was asked for.
 */
#pragma once

#include "platform/system_stats.h"

namespace tw::test {

// Figures a test sets; each read is counted.
class FakeSystemStats final : public SystemStats {
public:
    std::optional<CpuTicks> cpuTicks() const override {
        ++reads;
        return cpu;
    }
    std::optional<MemoryReading> memory() const override {
        ++reads;
        return mem;
    }
    std::optional<VolumeCapacity> homeVolume() const override {
        ++reads;
        return volume;
    }

    std::optional<CpuTicks> cpu;
    std::optional<MemoryReading> mem;
    std::optional<VolumeCapacity> volume;
    mutable int reads = 0;
};

} // namespace tw::test
