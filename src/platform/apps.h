#pragma once

#include "platform/notification_center.h"

#include <QIcon>
#include <QString>
#include <functional>

namespace tw {

// Running applications, as far as the playback owner needs them.
class Apps {
public:
    virtual ~Apps() = default;
    // `onChange` runs on the main thread whenever an application starts or quits.
    [[nodiscard]] virtual NotificationCenter::Subscription observeLaunchesAndQuits(std::function<void()> onChange) = 0;
    // Brings up the application with that identifier; false when none is known.
    virtual bool openApplication(const QString& bundleIdentifier) = 0;
    // Its icon; a null icon when the application is not known.
    virtual QIcon applicationIcon(const QString& bundleIdentifier) const = 0;
};

} // namespace tw
