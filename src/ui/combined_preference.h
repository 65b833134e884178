#pragma once

#include "platform/main_queue.h"

#include <algorithm>
#include <functional>
#include <map>

namespace tw::ui {

// Values that views publish from layout callbacks (the width of a row, …),
// one per key. Values published for the same key before the next delivery
// are merged keeping the larger; the whole map, with the last value of every
// key, is handed over once on the next turn of the main queue, so several
// publishers in one layout pass make a single delivery.
template <typename Key> class CombinedPreference {
public:
    using Map = std::map<Key, double>;

    CombinedPreference(MainQueue& queue, std::function<void(const Map&)> deliver)
        : queue_(queue), deliver_(std::move(deliver)) {}
    CombinedPreference(const CombinedPreference&) = delete;
    CombinedPreference& operator=(const CombinedPreference&) = delete;

    void publish(Key key, double value) {
        auto [it, inserted] = pending_.try_emplace(key, value);
        if (!inserted) it->second = std::max(it->second, value);
        if (posted_) return;
        posted_ = true;
        queue_.post(lifetime_, [this] {
            posted_ = false;
            for (const auto& [k, v] : pending_) current_[k] = v;
            pending_.clear();
            if (deliver_) deliver_(current_);
        });
    }

    const Map& current() const { return current_; }

private:
    MainQueue& queue_;
    std::function<void(const Map&)> deliver_;
    Map pending_, current_;
    bool posted_ = false;
    Lifetime lifetime_;
};

} // namespace tw::ui
