/*
 * Delivers a feed's values to a changing set of callbacks. `add` files a callback under a fresh id
 * and returns a move-only handle that erases the entry when reset or destroyed; `notify` walks a
 * copy of the list and checks each entry against the live one. Handles hold the list weakly, so
 * cancelling after it is gone does nothing. No lock guards the list, so calls must not overlap
 * across threads.
 */
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tw {

// Stops its observer when destroyed; safe to outlive the feed.
class FeedSubscription {
public:
    FeedSubscription() = default;
    explicit FeedSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    FeedSubscription(FeedSubscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    FeedSubscription& operator=(FeedSubscription&& other) noexcept {
        if (this != &other) {
            // Ends the observation this handle already holds before taking over the other's.
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    FeedSubscription(const FeedSubscription&) = delete;
    FeedSubscription& operator=(const FeedSubscription&) = delete;
    ~FeedSubscription() { reset(); }

    void reset() {
        // Emptied before the call, so a repeated or re-entered reset does nothing.
        if (cancel_) std::exchange(cancel_, nullptr)();
    }

private:
    std::function<void()> cancel_;
};

// The observer list a feed keeps. Observers added or removed while a value
// is delivered are honoured: a removed observer is not called again.
template <typename T> class FeedObservers {
public:
    using Observer = std::function<void(const T&)>;

    [[nodiscard]] FeedSubscription add(Observer observer) {
        const quint64 id = nextId_++;
        entries_->push_back({id, std::make_shared<Observer>(std::move(observer))});
        std::weak_ptr<std::vector<Entry>> weak = entries_;
        return FeedSubscription([weak, id] {
            if (auto entries = weak.lock())
                std::erase_if(*entries, [id](const Entry& e) { return e.id == id; });
        });
    }

    void notify(const T& value) const {
        // The copy keeps iteration valid while callbacks add or erase entries, and its shared
        // pointers keep an observer alive while it removes itself.
        const std::vector<Entry> snapshot = *entries_;
        for (const Entry& entry : snapshot) {
            const bool stillThere = std::any_of(entries_->begin(), entries_->end(),
                                                [&](const Entry& e) { return e.id == entry.id; });
            if (stillThere) (*entry.observer)(value);
        }
    }

private:
    struct Entry {
        quint64 id;
        std::shared_ptr<Observer> observer;
    };
    std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
    quint64 nextId_ = 0;
};

} // namespace tw
