#include "platform/dbus/early_session_bus.h"

#include "platform/dbus/dbus.h"

#include <QDBusConnection>
#include <QString>
#include <QThread>

namespace tw {

namespace {
// The name Qt keeps its own session bus connection under: a connection
// made by that name is the one QDBusConnection::sessionBus() returns.
const char* const sessionBusName = "qt_default_session_bus";
} // namespace

EarlySessionBus::EarlySessionBus() {
    // Before any connection, this one or the system bus's.
    dbus::keepRunningWhenABusGoes();
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) return;
    // Qt's main thread is the first one it hears of: this one, not the bus's.
    QThread::currentThread();
    thread_ = std::thread([address] { QDBusConnection::connectToBus(address, QString::fromLatin1(sessionBusName)); });
}

EarlySessionBus::~EarlySessionBus() { finish(); }

void EarlySessionBus::finish() {
    if (thread_.joinable()) thread_.join();
}

} // namespace tw
