/*
 * Asks the bus daemon who holds the launcher's name; a disconnected bus or a failed query reads as
 * false.
 */
#include "platform/dbus/accessibility_bus.h"

#include <QDBusConnectionInterface>

namespace tw::dbus {

bool accessibilityBusRuns(const QDBusConnection& bus) {
    const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    return daemon && daemon->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value();
}

} // namespace tw::dbus
