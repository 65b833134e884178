#pragma once

#include "platform/main_queue.h"

#include <QString>

#include <functional>
#include <optional>

namespace tw {

// Why the last write failed, while what changed waits for one that
// succeeds, and the timer that tries again: after the first delay, then
// after twice as long each time, up to the last.
class SaveFailureRetry {
public:
    SaveFailureRetry(Seconds first, Seconds last) : first_(first), last_(last), delay_(first) {}
    // True when the reason is a new one.
    bool failed(const QString& reason);
    // True when it ends a failure; the timer is the caller's to cancel,
    // on the thread it belongs to.
    bool succeeded();
    const std::optional<QString>& reason() const { return reason_; }
    // Arms `retry`, unless it is armed already.
    void retryLater(MainQueue& queue, std::function<void()> retry);
    void cancel() { timer_.cancel(); }

private:
    const Seconds first_;
    const Seconds last_;
    Seconds delay_;
    std::optional<QString> reason_;
    TimerToken timer_;
};

} // namespace tw
