#pragma once

#include <memory>
#include <utility>

namespace tw {

// How long an owner lasts, for work that may come back after it is gone: a
// queued job, a reply, a callback from another thread. The owner keeps one
// as a member (last, so it ends before the rest goes, or ended at the top of
// its destructor when that destructor sets off callbacks); work it hands out
// through `guard` or `MainQueue::post(lifetime, …)` does nothing once it ended.
// Ending it and checking it belong to the owner's thread; taking a watch or a
// guard is fine from any thread while the owner stands.
class Lifetime {
public:
    // Outlives the owner and says whether it still stands.
    class Watch {
    public:
        Watch() = default;
        bool alive() const { return !alive_.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<void> alive) : alive_(std::move(alive)) {}
        std::weak_ptr<void> alive_;
    };

    Lifetime() = default;
    // Handed-out work names its owner, so the token never moves with a copy.
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Watch watch() const { return Watch(alive_); }
    void end() { alive_.reset(); }

    // `work`, called with whatever its caller passes, while this lasts.
    template <typename Work> auto guard(Work work) const {
        return [watch = watch(), work = std::move(work)](auto&&... args) {
            if (watch.alive()) work(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<void> alive_ = std::make_shared<char>();
};

} // namespace tw
