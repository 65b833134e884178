#pragma once

#include "platform/main_queue.h"

#include <deque>
#include <mutex>

namespace tw {

// A main queue whose clock stands still: delayed and repeating work never
// comes due, posted work runs when drained. Pictures taken on it are the
// same on every run.
class FrozenMainQueue final : public MainQueue {
public:
    explicit FrozenMainQueue(Seconds wallTime, Seconds monotonicTime = 1000);

    const Clock& clock() const override { return clock_; }
    TimerToken after(Seconds delay, std::function<void()> work) override;
    TimerToken every(Seconds interval, std::function<void()> work) override;
    // Any thread.
    void post(std::function<void()> work) override;
    // Runs the posted work and what it posts in turn, up to a bound.
    void drain();

private:
    class FixedClock final : public Clock {
    public:
        Seconds now() const override { return wall; }
        Seconds monotonic() const override { return mono; }
        Seconds wall = 0, mono = 0;
    };
    FixedClock clock_;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

} // namespace tw
