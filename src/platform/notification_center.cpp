/*
 * Delivers named notifications synchronously to observers in a shared registry, which
 * subscriptions hold only weakly, so a subscription may outlive the centre.
 */
#include "platform/notification_center.h"

#include <vector>

namespace tw {

NotificationCenter::NotificationCenter() : registry_(std::make_shared<Registry>()) {}

NotificationCenter::Subscription NotificationCenter::observe(const QString& name, Observer observer) {
    const long id = registry_->next++;
    registry_->observers.emplace(id, std::make_pair(name, std::make_shared<Observer>(std::move(observer))));
    std::weak_ptr<Registry> weak = registry_;
    return Subscription([weak, id] {
        if (auto registry = weak.lock()) registry->observers.erase(id);
    });
}

void NotificationCenter::post(const QString& name, std::optional<QString> key) {
    // A snapshot, so observers may subscribe or unsubscribe while being called.
    std::vector<std::pair<long, std::shared_ptr<Observer>>> targets;
    // Ids grow with each subscription and order the map, so observers run in the order they
    // subscribed.
    for (const auto& [id, entry] : registry_->observers)
        if (entry.first == name) targets.emplace_back(id, entry.second);
    const Notification notification{name, std::move(key)};
    // An observer removed earlier in this round is skipped; the snapshot's shared pointer keeps
    // one alive that unsubscribes itself while running.
    for (const auto& [id, observer] : targets)
        if (registry_->observers.count(id)) (*observer)(notification);
}

} // namespace tw
