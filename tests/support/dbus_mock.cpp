/*
 * Runs a python-dbusmock template as a child process and shapes its objects by D-Bus calls over a
 * connection of its own. start() points the child at the private bus and returns once the service
 * name is registered there, so calls belong after it. The helpers that set properties, add objects
 * or emit signals all go through call(), which blocks and records a test failure on an error
 * reply. stop() waits for the name to go, so that a later start() does not take the old owner for
 * the new one.
 */
#include "support/dbus_mock.h"

#include "support/child_services.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QProcessEnvironment>
#include <QUuid>
#include <gtest/gtest.h>
#include <iostream>

// Lets a Method travel inside a QVariant; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tw::test::DBusMock::Method)

namespace tw::test {

// The structure makes the four strings one D-Bus value, (ssss), so a list of methods goes out as
// a(ssss). The field order is the wire format.
QDBusArgument& operator<<(QDBusArgument& out, const DBusMock::Method& m) {
    out.beginStructure();
    out << m.name << m.in << m.out << m.code;
    out.endStructure();
    return out;
}
// qDBusRegisterMetaType needs this direction as well; the fields are read in the order they were
// written.
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMock::Method& m) {
    in.beginStructure();
    in >> m.name >> m.in >> m.out >> m.code;
    in.endStructure();
    return in;
}

namespace {
const QString python = QStringLiteral("/usr/bin/python3");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
} // namespace

// Qt keys connections by name and hands back the existing one for a repeated name, whatever the
// address, so each mock gets a fresh UUID.
DBusMock::DBusMock(const QString& busAddress, const QString& templateName, const QString& serviceName,
                   const QString& parametersJson)
    : address_(busAddress), template_(templateName), service_(serviceName), parameters_(parametersJson),
      bus_(QDBusConnection::connectToBus(busAddress, QStringLiteral("mock-") + QUuid::createUuid().toString())) {}

DBusMock::~DBusMock() {
    // stop() asks the bus about the service name, so it must run before the connection is dropped.
    stop();
    QDBusConnection::disconnectFromBus(bus_.name());
}

bool DBusMock::available() {
    if (!QFile::exists(python)) return false;
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    // An interpreter that cannot start, or takes over ten seconds, counts as unavailable too; the
    // exit code means something only after a normal exit.
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

bool DBusMock::start() {
    stop();
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The template picks the system or session bus; both are ours.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), template_};
    if (!parameters_.isEmpty()) arguments << QStringLiteral("-p") << parameters_;
    process_->start(python, arguments);
    if (!process_->waitForStarted(5000)) {
        std::cerr << "dbusmock did not start: " << process_->errorString().toStdString() << "\n";
        return false;
    }
    // A started process has not yet claimed its name, so readiness is judged by the bus and not by
    // the process.
    const bool up = waitFor([this] { return bus_.interface()->isServiceRegistered(service_).value(); }, 15);
    if (!up) std::cerr << "dbusmock template " << template_.toStdString() << " never took its name\n";
    return up;
}

void DBusMock::stop() {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    process_->terminate();
    // The child gets three seconds to end by itself before it is killed.
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(1000);
    }
    waitFor([this] { return !bus_.interface()->isServiceRegistered(service_).value(); }, 5);
}

QDBusMessage DBusMock::call(const QString& path, const QString& interface, const QString& method,
                            const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service_, path, interface, method);
    message.setArguments(arguments);
    // An error or a timeout also comes back as a message; the expectation marks the test failed
    // but lets it run on, so the caller still receives that reply.
    const QDBusMessage reply = bus_.call(message, QDBus::Block, 10000);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
}

void DBusMock::set(const QString& path, const QString& interface, const QString& name, const QVariant& value) {
    // Set takes a variant as its third argument; without the QDBusVariant wrapper a double would
    // be sent as a plain double and the signature would not match.
    call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

void DBusMock::addMethod(const QString& path, const QString& interface, const QString& name, const QString& in,
                         const QString& out, const QString& code) {
    call(path, mockInterface, QStringLiteral("AddMethod"), {interface, name, in, out, code});
}

void DBusMock::addObject(const QString& owner, const QString& path, const QString& interface, const QVariantMap& properties,
                         const QList<Method>& methods) {
    // Both the element and the list need registering before the call marshals them; repeating it
    // for each object does no harm.
    qDBusRegisterMetaType<Method>();
    qDBusRegisterMetaType<QList<Method>>();
    call(owner, mockInterface, QStringLiteral("AddObject"),
         {path, interface, QVariant::fromValue(properties), QVariant::fromValue(methods)});
}

void DBusMock::emitSignal(const QString& path, const QString& interface, const QString& name,
                          const QString& signature, const QVariantList& arguments) {
    QVariantList wrapped;
    for (const QVariant& argument : arguments) wrapped << QVariant::fromValue(QDBusVariant(argument));
    call(path, mockInterface, QStringLiteral("EmitSignal"), {interface, name, signature, wrapped});
}

} // namespace tw::test
