#pragma once

#include "feeds/feed_observers.h"
#include "platform/main_queue.h"
#include "platform/system_stats.h"

#include <QObject>
#include <QString>
#include <optional>

namespace tw {

// What the statistics readouts show.
struct SystemStatsState {
    double cpuUsage = 0;    // 0..1 over the last interval
    double memoryUsage = 0; // 0..1 of physical memory
    quint64 memoryUsedBytes = 0;
    double diskUsage = 0; // used share of the home volume, 0..1
    qint64 diskFreeBytes = 0;
    bool operator==(const SystemStatsState&) const = default;

    QString cpuText() const;
    QString memoryText() const;
};

// Processor, memory and home-volume figures, sampled every 3 s while at
// least one readout on screen has subscribed.
class SystemStatsManager : public QObject {
    Q_OBJECT
public:
    static constexpr Seconds sampleInterval = 3;

    SystemStatsManager(SystemStats& stats, MainQueue& queue, QObject* parent = nullptr);

    // A readout came on screen / left it. The count never goes below 0.
    void subscribe();
    void unsubscribe();
    // subscribe() now, unsubscribe() when the token goes.
    [[nodiscard]] FeedSubscription subscription();
    int subscribers() const { return subscribers_; }

    const SystemStatsState& state() const { return state_; }
    double cpuUsage() const { return state_.cpuUsage; }
    double memoryUsage() const { return state_.memoryUsage; }
    quint64 memoryUsedBytes() const { return state_.memoryUsedBytes; }
    double diskUsage() const { return state_.diskUsage; }
    qint64 diskFreeBytes() const { return state_.diskFreeBytes; }
    QString cpuText() const { return state_.cpuText(); }
    QString memoryText() const { return state_.memoryText(); }

    // One read each; a failing read changes nothing.
    void readCPU();
    void readMemory();
    void readDisk();

signals:
    // After every publication, changed or not.
    void changed();

private:
    struct Ticks {
        quint64 used;
        quint64 total;
    };
    void sample();

    SystemStats& stats_;
    MainQueue& queue_;
    SystemStatsState state_;
    std::optional<Ticks> previousTicks_;
    int subscribers_ = 0;
    TimerToken timer_;
};

} // namespace tw
