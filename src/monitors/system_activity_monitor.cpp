/*
 * Reduces the screen, sleep and lock events of one source to a single idle flag, kept per monitor
 * and for the whole process, and signals and logs it only when it flips.
 */
#include "monitors/system_activity_monitor.h"

#include "core/diagnostic_log.h"
#include "platform/activity_events.h"

namespace tw {

SystemActivityMonitor::SystemActivityMonitor(ActivityEvents& events, QObject* parent)
    : QObject(parent), events_(events) {}

SystemActivityMonitor::~SystemActivityMonitor() { disconnect(connection_); }

void SystemActivityMonitor::start() {
    if (connection_) return;
    connection_ = connect(&events_, &ActivityEvents::occurred, this, [this](ActivityEvent event) { take(event); });
}

void SystemActivityMonitor::take(ActivityEvent event) {
    bool idle = false;
    switch (event) {
    case ActivityEvent::screensDidSleep:
    case ActivityEvent::willSleep:
    case ActivityEvent::screenLocked:
        idle = true;
        break;
    case ActivityEvent::screensDidWake:
    case ActivityEvent::didWake:
    case ActivityEvent::screenUnlocked:
        idle = false;
        break;
    }
    // Locking and then sleeping gives idle twice; the second event ends here, with no signal and
    // no log line.
    if (idle == isIdle_) return;
    isIdle_ = idle;
    // Set before the signal, so a slot reads the same answer from both flags.
    screenIdle_ = idle;
    emit changed();
    DiagnosticLog::write(QStringLiteral("power"),
                         idle ? QStringLiteral("screen off, backing off polling") : QStringLiteral("screen on, resuming"));
}

} // namespace tw
