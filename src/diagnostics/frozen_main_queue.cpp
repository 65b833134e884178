/*
 * Holds posted work until drain() runs it on the calling thread, in posting order. after() with a
 * delay of zero or less goes through post(); a positive delay, like every(), returns a token and
 * drops the work.
 */
#include "diagnostics/frozen_main_queue.h"

namespace tw {

FrozenMainQueue::FrozenMainQueue(Seconds wallTime, Seconds monotonicTime) {
    clock_.wall = wallTime;
    clock_.mono = monotonicTime;
}

TimerToken FrozenMainQueue::after(Seconds delay, std::function<void()> work) {
    auto state = std::make_shared<detail::TimerState>();
    // Work for "now" still runs, in posting order.
    if (delay <= 0)
        post([state, work = std::move(work)] {
            // Checked when the work runs, so cancelling between after() and drain() still takes
            // effect.
            if (!state->cancelled) work();
        });
    return TimerToken(state);
}

TimerToken FrozenMainQueue::every(Seconds, std::function<void()>) {
    return TimerToken(std::make_shared<detail::TimerState>());
}

void FrozenMainQueue::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
}

void FrozenMainQueue::drain() {
    // Work that keeps posting itself would never empty the queue; after 10000 items the rest stays
    // queued.
    for (int round = 0; round < 10000; ++round) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return;
            work = std::move(posted_.front());
            posted_.pop_front();
        }
        // Called without the lock, since the work may call post(), which takes the same mutex.
        work();
    }
}

} // namespace tw
