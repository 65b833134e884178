#pragma once

#include "platform/lifetime.h"

#include <functional>
#include <memory>

namespace tw {

// Seconds, as doubles, everywhere above the adapters.
using Seconds = double;

// "Now" for the whole program. Wall time survives a suspend; monotonic time
// is what timers run on and does not advance while the machine sleeps.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the Unix epoch.
    virtual Seconds now() const = 0;
    // Seconds since an arbitrary start; never goes back.
    virtual Seconds monotonic() const = 0;
};

namespace detail {
struct TimerState {
    bool cancelled = false;
    std::function<void()> onCancel;
};
} // namespace detail

// Handle of delayed or repeating work. Destroying it cancels the work, so an
// owner that keeps its tokens as members never gets a call after it is gone.
class TimerToken {
public:
    TimerToken() = default;
    explicit TimerToken(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}
    TimerToken(TimerToken&& other) noexcept : state_(std::move(other.state_)) {}
    TimerToken& operator=(TimerToken&& other) noexcept;
    TimerToken(const TimerToken&) = delete;
    TimerToken& operator=(const TimerToken&) = delete;
    ~TimerToken() { cancel(); }

    void cancel();
    // True while the work is still due (a one-shot that ran is no longer due).
    bool isPending() const { return state_ && !state_->cancelled; }

private:
    std::shared_ptr<detail::TimerState> state_;
};

// The one seam for all delayed and repeating work on the main thread.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual const Clock& clock() const = 0;
    // Runs `work` once after `delay` seconds.
    [[nodiscard]] virtual TimerToken after(Seconds delay, std::function<void()> work) = 0;
    // Runs `work` every `interval` seconds until the token goes.
    [[nodiscard]] virtual TimerToken every(Seconds interval, std::function<void()> work) = 0;
    // Runs `work` on the main thread soon; callable from any thread.
    virtual void post(std::function<void()> work) = 0;
    // The same, skipped when `owner` has ended by the job's turn.
    void post(const Lifetime& owner, std::function<void()> work) { post(owner.guard(std::move(work))); }
};

// Runs its action once, `delay` after the last trigger.
class Debouncer {
public:
    Debouncer(MainQueue& queue, Seconds delay, std::function<void()> action)
        : queue_(queue), delay_(delay), action_(std::move(action)) {}
    void trigger();
    void cancel() { pending_.cancel(); }
    bool isPending() const { return pending_.isPending(); }

private:
    MainQueue& queue_;
    Seconds delay_;
    std::function<void()> action_;
    TimerToken pending_;
};

} // namespace tw
