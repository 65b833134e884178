/*
 * Declares a queue on Qt's event loop and the clock it hands out; the clock is a member, so the
 * reference from clock() is valid only as long as the queue lives.
 */
#pragma once

#include "platform/main_queue.h"

namespace tw {

class SystemClock final : public Clock {
public:
    Seconds now() const override;
    Seconds monotonic() const override;
};

// MainQueue over Qt's event loop; needs a QCoreApplication.
class QtMainQueue final : public MainQueue {
public:
    using MainQueue::post;
    const Clock& clock() const override { return clock_; }
    TimerToken after(Seconds delay, std::function<void()> work) override;
    TimerToken every(Seconds interval, std::function<void()> work) override;
    void post(std::function<void()> work) override;

private:
    TimerToken start(Seconds interval, bool repeating, std::function<void()> work);
    SystemClock clock_;
};

} // namespace tw
