#pragma once

#include "platform/main_queue.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tw {

class ManualClock final : public Clock {
public:
    Seconds now() const override { return wall; }
    Seconds monotonic() const override { return mono; }
    // 2026-01-31T08:05:09Z: a fixed, ordinary starting point.
    Seconds wall = 1769846709.0;
    Seconds mono = 1000.0;
};

// A main queue on virtual time: nothing runs until its owner advances it.
// The tests and the view bench step it; the preview draws on it with the
// clock standing still, running only what is due now.
class ManualMainQueue final : public MainQueue {
public:
    using MainQueue::post;
    const Clock& clock() const override { return clock_; }
    ManualClock& manualClock() { return clock_; }
    TimerToken after(Seconds delay, std::function<void()> work) override;
    TimerToken every(Seconds interval, std::function<void()> work) override;
    // Runs at the current time on the next advance (or runPending); work
    // posted from another thread joins the queue there.
    void post(std::function<void()> work) override;

    // Moves both clocks forward, running everything that falls due, in order.
    void advance(Seconds dt);
    // Runs what is due now.
    void runPending() { advance(0); }
    // A suspend: wall time moves on, timers do not notice.
    void jump(Seconds dt) { clock_.wall += dt; }
    // Work still scheduled (cancelled work does not count).
    int pendingCount() const;

private:
    struct Entry {
        std::shared_ptr<detail::TimerState> state;
        std::shared_ptr<std::function<void()>> work;
        Seconds interval = 0;
        bool repeating = false;
    };
    TimerToken schedule(Seconds delay, Seconds interval, bool repeating, std::function<void()> work);
    // Moves posted work into the queue, in posting order.
    void takePosted();

    ManualClock clock_;
    // Keyed by (due time, sequence) so that equal times run in posting order.
    std::multimap<std::pair<Seconds, long>, Entry> timers_;
    long sequence_ = 0;
    mutable std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
};

} // namespace tw
