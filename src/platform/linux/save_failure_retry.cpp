/*
 * Records a failure and spaces its retries: retryLater() arms nothing until failed() has stored a
 * reason, and succeeded() restarts the delays.
 */
#include "platform/linux/save_failure_retry.h"

#include <algorithm>

namespace tw {

bool SaveFailureRetry::failed(const QString& reason) {
    const bool changed = reason_ != reason;
    reason_ = reason;
    return changed;
}

bool SaveFailureRetry::succeeded() {
    delay_ = first_;
    if (!reason_) return false;
    reason_.reset();
    return true;
}

void SaveFailureRetry::retryLater(MainQueue& queue, std::function<void()> retry) {
    // Never more often than the delay says.
    if (!reason_ || timer_.isPending()) return;
    // With first 1 and last 5, successive delays are 1, 2, 4, 5.
    timer_ = queue.after(delay_, std::move(retry));
    delay_ = std::min(delay_ * 2, last_);
}

} // namespace tw
