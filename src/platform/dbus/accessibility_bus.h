#pragma once

#include <QDBusConnection>

namespace tw::dbus {

// Whether the session's accessibility bus runs: its launcher holds its name
// on `bus`. Asks the bus daemon alone, which starts nothing and answers at
// once.
bool accessibilityBusRuns(const QDBusConnection& bus);

} // namespace tw::dbus
