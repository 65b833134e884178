/*
 * Turns signals from logind and two screensaver services into ActivityEvent values sent out
 * through occurred(). The constructor only queues subscribe(), which makes the proxies and looks
 * for the logind session to follow. Once it is found, followSession() watches its LockedHint for
 * locking and unlocking. Sleep and screensaver signals do not depend on that search, so they still
 * arrive when no session is found.
 */
#include "platform/dbus/logind_activity_events.h"

#include "platform/dbus/dbus.h"
#include "platform/dbus/org.freedesktop.ScreenSaver.h"
#include "platform/dbus/org.freedesktop.login1.Manager.h"
#include "platform/dbus/org.freedesktop.login1.Session.h"
#include "platform/dbus/org.gnome.ScreenSaver.h"

#include <unistd.h>

Q_LOGGING_CATEGORY(logindLog, "tarnwick.dbus.logind")

namespace tw {

namespace {
const QString logindService = QStringLiteral("org.freedesktop.login1");
}

LogindActivityEvents::LogindActivityEvents(MainQueue& queue, const QDBusConnection& systemBus,
                                           const QDBusConnection& sessionBus, QObject* parent)
    : ActivityEvents(parent), systemBus_(systemBus), sessionBus_(sessionBus) {
    // A proxy for a well-known name asks the bus for its owner and waits:
    // round trips, taken after the start instead of before the first panel.
    queue.post(lifetime_, [this] { subscribe(); });
}

void LogindActivityEvents::subscribe() {
    auto* manager = new OrgFreedesktopLogin1ManagerInterface(logindService, QStringLiteral("/org/freedesktop/login1"),
                                                             systemBus_, this);
    // logind sends true just before the machine sleeps and false after it wakes.
    connect(manager, &OrgFreedesktopLogin1ManagerInterface::PrepareForSleep, this,
            [this](bool start) { emit occurred(start ? ActivityEvent::willSleep : ActivityEvent::didWake); });
    // A process started outside a session scope (some terminals, a service)
    // has no session of its own: logind's "auto" is then the user's display
    // session; XDG_SESSION_ID is the last resort.
    const auto follow = [this](const QDBusObjectPath& session) { followSession(session.path()); };
    const auto bySessionId = [this, manager, follow](const QDBusError&) {
        const QString id = qEnvironmentVariable("XDG_SESSION_ID");
        // With no id set, or an id logind does not know, the search ends and no lock events are
        // sent.
        if (!id.isEmpty()) dbus::onReply(manager->GetSession(id), this, logindLog(), follow);
    };
    dbus::onReply(manager->GetSessionByPID(uint(::getpid())), this, logindLog(), follow,
                  [this, manager, follow, bySessionId](const QDBusError&) {
                      dbus::onReply(manager->GetSession(QStringLiteral("auto")), this, logindLog(), follow,
                                    bySessionId);
                  });

    // Desktops differ in which of the two screensaver names they serve, so both are listened to
    // and lead to the same method.
    auto* freedesktop = new OrgFreedesktopScreenSaverInterface(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"), sessionBus_, this);
    connect(freedesktop, &OrgFreedesktopScreenSaverInterface::ActiveChanged, this,
            [this](bool active) { screensaverActive(active); });
    auto* gnome = new OrgGnomeScreenSaverInterface(QStringLiteral("org.gnome.ScreenSaver"),
                                                   QStringLiteral("/org/gnome/ScreenSaver"), sessionBus_, this);
    connect(gnome, &OrgGnomeScreenSaverInterface::ActiveChanged, this, [this](bool active) { screensaverActive(active); });
}

LogindActivityEvents::~LogindActivityEvents() = default;

bool LogindActivityEvents::followsSession() const {
    // Having a session is not enough: until the watch holds a LockedHint, the lock state is
    // unknown and this stays false. Before subscribe() has run there is no watch at all.
    return session_ && session_->has(QStringLiteral("LockedHint"));
}

void LogindActivityEvents::followSession(const QString& path) {
    session_ = new dbus::PropertyWatch(
        systemBus_, logindService, path,
        dbus::interface<OrgFreedesktopLogin1SessionInterface>({{QStringLiteral("Class"), QMetaType::fromType<QString>()}}),
        logindLog(), this);
    // Connected before refresh() below, so that no change it brings is missed.
    connect(session_, &dbus::PropertyWatch::changed, this, [this](const QStringList& names) {
        if (!names.contains(QStringLiteral("LockedHint"))) return;
        const auto locked = session_->get<bool>(QStringLiteral("LockedHint"));
        // An unreadable value leaves the known state alone, and a repeated one sends nothing, so
        // lock and unlock events alternate.
        if (!locked || *locked == locked_) return;
        locked_ = *locked;
        emit occurred(locked_ ? ActivityEvent::screenLocked : ActivityEvent::screenUnlocked);
    });
    session_->refresh();
}

// Keeps no state, unlike the lock handling: a repeated signal, or the same change from both
// services, is passed on each time.
void LogindActivityEvents::screensaverActive(bool active) {
    emit occurred(active ? ActivityEvent::screensDidSleep : ActivityEvent::screensDidWake);
}

} // namespace tw
