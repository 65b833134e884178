#pragma once

#include "platform/activity_events.h"
#include "platform/lifetime.h"
#include "platform/main_queue.h"

#include <QDBusConnection>

namespace tw {

namespace dbus {
class PropertyWatch;
}

// Sleep from logind's PrepareForSleep, the lock from our own session's
// LockedHint (the session of this process, else the user's display session), screens asleep from the screensaver's ActiveChanged (the
// freedesktop and the GNOME names). logind is on the system bus, the
// screensaver on the session bus.
class LogindActivityEvents final : public ActivityEvents {
    Q_OBJECT
public:
    // Subscribes on the queue's next turn.
    explicit LogindActivityEvents(MainQueue& queue, const QDBusConnection& systemBus = QDBusConnection::systemBus(),
                                  const QDBusConnection& sessionBus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    ~LogindActivityEvents() override;

    // True once our session's lock state has been read.
    bool followsSession() const;

private:
    void subscribe();
    void followSession(const QString& path);
    void screensaverActive(bool active);

    QDBusConnection systemBus_, sessionBus_;
    dbus::PropertyWatch* session_ = nullptr;
    // A session found locked at start counts as locking it.
    bool locked_ = false;
    Lifetime lifetime_;
};

} // namespace tw
