/*
 * Cancels delayed work through a shared flag; each new trigger replaces the debouncer's token,
 * which cancels the earlier run.
 */
#include "platform/main_queue.h"

namespace tw {

TimerToken& TimerToken::operator=(TimerToken&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

void TimerToken::cancel() {
    if (!state_) return;
    // Emptied first, so a cancel() from within onCancel returns at once.
    auto state = std::move(state_);
    if (!state->cancelled) {
        state->cancelled = true;
        if (state->onCancel) state->onCancel();
    }
}

void Debouncer::trigger() {
    pending_ = queue_.after(delay_, [this] { action_(); });
}

} // namespace tw
