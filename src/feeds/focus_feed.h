#pragma once

#include "feeds/feed_observers.h"

#include <functional>

namespace tw {

// Whether a focus session runs; every assignment is delivered on the main thread.
class FocusFeed {
public:
    virtual ~FocusFeed() = default;
    virtual bool isActive() const = 0;
    [[nodiscard]] virtual FeedSubscription observeActive(std::function<void(const bool&)> observer) = 0;
};

} // namespace tw
