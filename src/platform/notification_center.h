#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tw {

// The in-process notification names of the system.
namespace notice {
inline const QString settingsChanged = QStringLiteral("tarnwick.settingsChanged");
inline const QString notchGeometryChanged = QStringLiteral("tarnwick.notchGeometryChanged");
inline const QString mediaControllerChanged = QStringLiteral("tarnwick.mediaControllerChanged");
inline const QString openNotchRequested = QStringLiteral("tarnwick.openNotchRequested");
inline const QString closeNotchRequested = QStringLiteral("tarnwick.closeNotchRequested");
// The settings store's save failure began, changed or ended.
inline const QString saveFailureChanged = QStringLiteral("tarnwick.saveFailureChanged");
} // namespace notice

struct Notification {
    QString name;
    // The settings key for "tarnwick.settingsChanged"; none after a reset.
    std::optional<QString> key;

    // True when an observer that cares about `wanted` should act: its key, or
    // no key at all (a reset changed every key).
    bool concerns(const QString& wanted) const { return !key || *key == wanted; }
};

// Synchronous, main-thread notification centre.
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    // Removes its observer when destroyed.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept {
            reset();
            remove_ = std::move(other.remove_);
            return *this;
        }
        ~Subscription() { reset(); }
        void reset() {
            if (remove_) std::exchange(remove_, nullptr)();
        }

    private:
        friend class NotificationCenter;
        explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
        std::function<void()> remove_;
    };

    NotificationCenter();
    [[nodiscard]] Subscription observe(const QString& name, Observer observer);
    void post(const QString& name, std::optional<QString> key = std::nullopt);

private:
    struct Registry {
        std::map<long, std::pair<QString, std::shared_ptr<Observer>>> observers;
        long next = 0;
    };
    std::shared_ptr<Registry> registry_;
};

} // namespace tw
