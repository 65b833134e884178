/*
 * Samples processor, memory and disk figures on a repeating timer that is set up for the first
 * subscriber and cancelled with the last. Each reader turns raw numbers into a share from 0 to 1,
 * stores it in the common state and emits changed() itself, so one sample can signal up to three
 * times. Processor use needs two samples, because it is the difference between tick totals.
 */
#include "monitors/system_stats_manager.h"

#include "core/number_text.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tw {

namespace {
QString percent(double fraction) { return percentText(std::lround(fraction * 100)); }
double unitRange(double value) { return value <= 0 ? 0 : std::min(value, 1.0); }
} // namespace

QString SystemStatsState::cpuText() const { return percent(cpuUsage); }
QString SystemStatsState::memoryText() const { return percent(memoryUsage); }

SystemStatsManager::SystemStatsManager(SystemStats& stats, MainQueue& queue, QObject* parent)
    : QObject(parent), stats_(stats), queue_(queue) {}

void SystemStatsManager::subscribe() {
    ++subscribers_;
    if (subscribers_ == 1 && !timer_.isPending()) {
        sample();
        timer_ = queue_.every(sampleInterval, [this] { sample(); });
    }
}

void SystemStatsManager::unsubscribe() {
    subscribers_ = std::max(subscribers_ - 1, 0);
    if (subscribers_ == 0) {
        timer_.cancel();
        // Dropped so that the next subscriber starts a fresh interval instead of averaging over
        // the time nobody watched. The old cpuUsage stays until a second sample.
        previousTicks_.reset();
    }
}

FeedSubscription SystemStatsManager::subscription() {
    subscribe();
    return FeedSubscription([self = QPointer<SystemStatsManager>(this)] {
        if (self) self->unsubscribe();
    });
}

void SystemStatsManager::sample() {
    readCPU();
    readMemory();
    readDisk();
}

void SystemStatsManager::readCPU() {
    const auto ticks = stats_.cpuTicks();
    if (!ticks) return;
    const quint64 used = ticks->user + ticks->system + ticks->nice;
    const quint64 total = used + ticks->idle;
    // Equal totals would divide by zero. If used goes from 100 to 130 and total from 400 to 500,
    // usage is 30 / 100 = 0.3.
    if (previousTicks_ && total != previousTicks_->total) {
        // Unsigned differences, so a counter that wrapped still counts forward.
        const double usage = double(used - previousTicks_->used) / double(total - previousTicks_->total);
        state_.cpuUsage = unitRange(usage);
        emit changed();
    }
    previousTicks_ = Ticks{used, total};
}

void SystemStatsManager::readMemory() {
    const auto memory = stats_.memory();
    if (!memory || memory->physicalBytes == 0) return;
    state_.memoryUsedBytes = memory->usedBytes;
    state_.memoryUsage = unitRange(double(memory->usedBytes) / double(memory->physicalBytes));
    emit changed();
}

void SystemStatsManager::readDisk() {
    const auto volume = stats_.homeVolume();
    if (!volume || !volume->totalBytes || *volume->totalBytes <= 0) return;
    // A volume that does not report its available bytes counts as full.
    const qint64 available = volume->availableBytes.value_or(0);
    state_.diskFreeBytes = available;
    state_.diskUsage = unitRange(double(*volume->totalBytes - available) / double(*volume->totalBytes));
    emit changed();
}

} // namespace tw
