/*
 * Lets one running copy own a well-known bus name and lets a later launch talk to that owner.
 * acquire exports this object and claims the name; a launch told heldElsewhere can then use
 * askToReopen or askForDiagnostics, which block until the owner answers or the timeout ends. In
 * the owner those calls arrive at the Reopen and Diagnostics slots, which run the matching
 * callback if one is set.
 */
#include "platform/dbus/dbus_single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace tw {

namespace {
constexpr int reopenTimeoutMs = 3000;
// Building the report reads the services and the log's tail.
constexpr int diagnosticsTimeoutMs = 10000;
}

DBusSingleInstance::DBusSingleInstance(QDBusConnection bus, QString serviceName)
    : bus_(std::move(bus)), serviceName_(std::move(serviceName)) {}

DBusSingleInstance::~DBusSingleInstance() {
    release();
    if (exported_) bus_.unregisterObject(objectPath);
}

SingleInstance::Claim DBusSingleInstance::acquire() {
    if (holds_) return Claim::acquired;
    if (!bus_.isConnected() || !bus_.interface()) return Claim::unavailable;
    // Export first, so a launch that sees the name can always reach Reopen.
    if (!exported_) exported_ = bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    // With no queueing, a taken name is refused at once rather than handed over later; with no
    // replacement, another launch cannot take it from this one.
    const auto reply = bus_.interface()->registerService(serviceName_, QDBusConnectionInterface::DontQueueService,
                                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) return Claim::unavailable;
    holds_ = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return holds_ ? Claim::acquired : Claim::heldElsewhere;
}

// Gives up the name but leaves the object exported, so a later acquire skips the export. The
// destructor takes the object off the bus.
void DBusSingleInstance::release() {
    if (!holds_) return;
    holds_ = false;
    if (bus_.isConnected() && bus_.interface()) bus_.interface()->unregisterService(serviceName_);
}

bool DBusSingleInstance::askToReopen() {
    if (!bus_.isConnected()) return false;
    const auto call = QDBusMessage::createMethodCall(serviceName_, objectPath, interfaceName, QStringLiteral("Reopen"));
    const QDBusMessage reply = bus_.call(call, QDBus::Block, reopenTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

std::optional<QString> DBusSingleInstance::askForDiagnostics() {
    if (!bus_.isConnected()) return std::nullopt;
    const auto call =
        QDBusMessage::createMethodCall(serviceName_, objectPath, interfaceName, QStringLiteral("Diagnostics"));
    const QDBusMessage reply = bus_.call(call, QDBus::Block, diagnosticsTimeoutMs);
    // An error, a timeout or anything but a single string gives nullopt.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    const QVariant text = reply.arguments().front();
    if (text.typeId() != QMetaType::QString) return std::nullopt;
    return text.toString();
}

QString DBusSingleInstance::Diagnostics() { return onDiagnostics ? onDiagnostics() : QString(); }

void DBusSingleInstance::Reopen() {
    if (onReopen) onReopen();
}

} // namespace tw
