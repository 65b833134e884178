/*
 * Keeps timers and posted work in one map ordered by due time and runs them on the caller's thread
 * as advance moves a virtual clock. Work from post waits in a separate list under a mutex until
 * schedule or advance moves it into the map through takePosted. The map and the clock have no
 * lock, so scheduling and advancing belong on one thread. A token and its entry share one state,
 * which is how a cancel reaches a queued entry.
 */
#include "platform/manual_main_queue.h"

#include <algorithm>

namespace tw {

TimerToken ManualMainQueue::schedule(Seconds delay, Seconds interval, bool repeating, std::function<void()> work) {
    // Posted before this was scheduled, so it comes first among equal times.
    takePosted();
    auto state = std::make_shared<detail::TimerState>();
    Entry entry{state, std::make_shared<std::function<void()>>(std::move(work)), interval, repeating};
    timers_.emplace(std::make_pair(clock_.mono + std::max(0.0, delay), sequence_++), std::move(entry));
    return TimerToken(state);
}

TimerToken ManualMainQueue::after(Seconds delay, std::function<void()> work) {
    return schedule(delay, 0, false, std::move(work));
}

TimerToken ManualMainQueue::every(Seconds interval, std::function<void()> work) {
    return schedule(interval, interval, true, std::move(work));
}

void ManualMainQueue::post(std::function<void()> work) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(work));
}

void ManualMainQueue::takePosted() {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(postedMutex_);
        posted.swap(posted_);
    }
    // Posted work has no token: it always runs.
    for (auto& work : posted)
        timers_.emplace(std::make_pair(clock_.mono, sequence_++),
                        Entry{std::make_shared<detail::TimerState>(),
                              std::make_shared<std::function<void()>>(std::move(work)), 0, false});
}

void ManualMainQueue::advance(Seconds dt) {
    const Seconds target = clock_.mono + std::max(0.0, dt);
    for (;;) {
        takePosted();
        auto it = timers_.begin();
        while (it != timers_.end() && it->second.state->cancelled) it = timers_.erase(it);
        // The 1e-9 absorbs rounding in summed steps, so ten advances of 0.1 still reach a timer
        // set for 1.0.
        if (it == timers_.end() || it->first.first > target + 1e-9) break;
        const Seconds due = std::max(it->first.first, clock_.mono);
        Entry entry = std::move(it->second);
        timers_.erase(it);
        clock_.wall += due - clock_.mono;
        clock_.mono = due;
        // Queued again before its work runs, so the work can cancel its own repeat. The floor of
        // 1e-6 moves a timer with interval 0 past the target; without it this loop would not end.
        if (entry.repeating) {
            timers_.emplace(std::make_pair(due + std::max(entry.interval, 1e-6), sequence_++), entry);
        } else {
            entry.state->cancelled = true;
        }
        (*entry.work)();
    }
    clock_.wall += target - clock_.mono;
    clock_.mono = target;
}

int ManualMainQueue::pendingCount() const {
    std::lock_guard lock(postedMutex_);
    return static_cast<int>(posted_.size()) + static_cast<int>(std::count_if(timers_.begin(), timers_.end(),
                                          [](const auto& t) { return !t.second.state->cancelled; }));
}

} // namespace tw
