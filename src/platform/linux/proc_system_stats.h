#pragma once

#include "platform/system_stats.h"

#include <QString>

namespace tw {

// Figures from the kernel's text files and statvfs of the home folder.
class ProcSystemStats final : public SystemStats {
public:
    explicit ProcSystemStats(QString statPath = QStringLiteral("/proc/stat"),
                             QString meminfoPath = QStringLiteral("/proc/meminfo"), QString homePath = {});

    std::optional<CpuTicks> cpuTicks() const override;
    std::optional<MemoryReading> memory() const override;
    std::optional<VolumeCapacity> homeVolume() const override;

    // The first "cpu" line of a /proc/stat text.
    static std::optional<CpuTicks> parseStat(const QByteArray& text);
    // MemTotal − MemAvailable of a /proc/meminfo text.
    static std::optional<MemoryReading> parseMeminfo(const QByteArray& text);

private:
    QString statPath_, meminfoPath_, homePath_;
};

} // namespace tw
