#pragma once

#include <QtGlobal>
#include <optional>

namespace tw {

// Processor time since boot, in ticks.
struct CpuTicks {
    quint64 user = 0;
    quint64 system = 0;
    quint64 idle = 0;
    quint64 nice = 0;
};

struct MemoryReading {
    quint64 usedBytes = 0;
    quint64 physicalBytes = 0;
};

// Capacities of the home folder's volume, in bytes; each may be unknown.
struct VolumeCapacity {
    std::optional<qint64> availableBytes;
    std::optional<qint64> totalBytes;
};

// Processor, memory and home-volume figures; each read may fail (none).
class SystemStats {
public:
    virtual ~SystemStats() = default;
    virtual std::optional<CpuTicks> cpuTicks() const = 0;
    virtual std::optional<MemoryReading> memory() const = 0;
    virtual std::optional<VolumeCapacity> homeVolume() const = 0;
};

} // namespace tw
