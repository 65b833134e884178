#pragma once

#include "core/settings.h"

#include <QObject>
#include <functional>

namespace tw::test {

// Calls `act` after every settings change for as long as `receiver` lives,
// as the panels and the settings window follow the store.
inline void onSettingsChange(Settings& settings, QObject& receiver, std::function<void()> act) {
    struct Watch : QObject {
        using QObject::QObject;
        NotificationCenter::Subscription subscription;
    };
    auto* watch = new Watch(&receiver);
    watch->subscription = settings.notifications().observe(
        notice::settingsChanged, [act = std::move(act)](const Notification&) { act(); });
}

} // namespace tw::test
