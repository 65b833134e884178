/*
 * Turns kernel text and a statvfs call into CPU, memory and disk figures. cpuTicks() and memory()
 * read their file afresh on each call and hand the text to a static parser, which needs no file. A
 * failed read or unusable text gives nullopt, not zeros. Nothing is cached between calls.
 */
#include "platform/linux/proc_system_stats.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <sys/statvfs.h>

namespace tw {

namespace {

// Both files are small; a cap keeps a wrong path from reading a huge file.
constexpr qint64 readCap = 1 << 20;

std::optional<QByteArray> readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // /proc files report size 0: read until the end.
    QByteArray text = file.read(readCap);
    // read() returns an empty array both at the end and on failure; only error() tells them apart.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return text;
}

std::optional<quint64> number(const QByteArray& field) {
    bool ok = false;
    const quint64 value = field.toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

} // namespace

ProcSystemStats::ProcSystemStats(QString statPath, QString meminfoPath, QString homePath)
    : statPath_(std::move(statPath)), meminfoPath_(std::move(meminfoPath)),
      homePath_(homePath.isEmpty() ? QDir::homePath() : std::move(homePath)) {}

std::optional<CpuTicks> ProcSystemStats::parseStat(const QByteArray& text) {
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // An exact match takes the total over all processors and passes over per-core lines such
        // as "cpu0".
        if (fields.value(0) != "cpu") continue;
        // user nice system idle [iowait irq softirq steal ...]
        std::vector<quint64> values;
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const auto value = number(fields[i]);
            if (!value) return std::nullopt;
            values.push_back(*value);
        }
        if (values.size() < 4) return std::nullopt;
        // Fields after the fourth may be absent and count as 0. "cpu 100 5 30 800 20 1 2 3" gives
        // 100, 30+1+2+3 = 36, 800+20 = 820 and 5. Guest times, further along, are left out because
        // the kernel already includes them in user and nice.
        auto at = [&](size_t i) { return i < values.size() ? values[i] : 0; };
        // Waiting for input is idle time; interrupts and stolen time are not.
        return CpuTicks{at(0), at(2) + at(5) + at(6) + at(7), at(3) + at(4), at(1)};
    }
    return std::nullopt;
}

std::optional<MemoryReading> ProcSystemStats::parseMeminfo(const QByteArray& text) {
    std::optional<quint64> total, available;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2) continue;
        // Values are in kibibytes ("kB").
        if (fields[0] == "MemTotal:") total = number(fields[1]);
        else if (fields[0] == "MemAvailable:") available = number(fields[1]);
    }
    if (!total || !available) return std::nullopt;
    // Unsigned subtraction would wrap to a huge figure if available exceeded total, so that case
    // reads as 0.
    const quint64 used = *total > *available ? *total - *available : 0;
    return MemoryReading{used * 1024, *total * 1024};
}

std::optional<CpuTicks> ProcSystemStats::cpuTicks() const {
    const auto text = readSmallFile(statPath_);
    return text ? parseStat(*text) : std::nullopt;
}

std::optional<MemoryReading> ProcSystemStats::memory() const {
    const auto text = readSmallFile(meminfoPath_);
    return text ? parseMeminfo(*text) : std::nullopt;
}

std::optional<VolumeCapacity> ProcSystemStats::homeVolume() const {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(homePath_).constData(), &info) != 0) return std::nullopt;
    // Block counts are in f_frsize units; f_bsize stands in when that is 0. f_bavail leaves out
    // blocks reserved for root.
    const auto unit = qint64(info.f_frsize ? info.f_frsize : info.f_bsize);
    return VolumeCapacity{qint64(info.f_bavail) * unit, qint64(info.f_blocks) * unit};
}

} // namespace tw
