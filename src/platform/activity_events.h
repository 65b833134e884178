#pragma once

#include <QObject>

namespace tw {

// What the desktop tells about screens, sleep and the lock.
enum class ActivityEvent { screensDidSleep, screensDidWake, willSleep, didWake, screenLocked, screenUnlocked };

class ActivityEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ActivityEvents() override = default;

signals:
    void occurred(tw::ActivityEvent event);
};

} // namespace tw
