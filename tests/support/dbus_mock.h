#pragma once

#include "support/child_services.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <memory>

namespace tw::test {

// One python3-dbusmock template serving on a private bus, driven through
// its org.freedesktop.DBus.Mock interface. Debian's own interpreter runs it,
// so a python3 earlier on PATH that lacks the module does not matter.
class DBusMock {
public:
    DBusMock(const QString& busAddress, const QString& templateName, const QString& serviceName,
             const QString& parametersJson = {});
    ~DBusMock();

    // Starts the template; false (after saying why) when it did not come up.
    bool start();
    // Ends it, so its name leaves the bus.
    void stop();
    // Whether Debian's interpreter has the module (else the tests fail).
    static bool available();

    QDBusConnection bus() const { return bus_; }
    // A blocking call for the test's own set-up; fails the test on an error.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    // org.freedesktop.DBus.Properties.Set, which emits PropertiesChanged.
    void set(const QString& path, const QString& interface, const QString& name, const QVariant& value);
    // One method of an object the test adds.
    struct Method {
        QString name, in, out, code;
    };
    // Adds an object with its methods and properties (services a template
    // lacks), asking the template's object at `owner`.
    void addObject(const QString& owner, const QString& path, const QString& interface, const QVariantMap& properties,
                   const QList<Method>& methods);
    // Adds a method to an object (template gaps).
    void addMethod(const QString& path, const QString& interface, const QString& name, const QString& in,
                   const QString& out, const QString& code);
    // Emits a signal from an object.
    void emitSignal(const QString& path, const QString& interface, const QString& name, const QString& signature,
                    const QVariantList& arguments);

private:
    QString address_, template_, service_, parameters_;
    QDBusConnection bus_;
    std::unique_ptr<QProcess> process_;
};

// A system-bus service mocked on a private bus of its own: the adapter under
// test is handed `bus()` instead of the system bus.
class MockedSystemService {
public:
    // `later`: only the bus now, the service at `start()`.
    MockedSystemService(const QString& busName, const QString& templateName, const QString& parameters = {},
                        bool later = false) {
        if (!bus_.isRunning()) return;
        mock_ = std::make_unique<DBusMock>(bus_.address(), templateName, busName, parameters);
        if (!later) start();
    }

    // Starts the mocked service; true once it has its name on the bus.
    bool start() {
        ready_ = mock_ && mock_->start();
        return ready_;
    }
    bool isReady() const { return ready_; }
    bool hasBus() const { return mock_ != nullptr; }
    // Without a bus, a connection that is not connected: the test fails on
    // `hasBus()` instead of crashing as its fixture is made.
    QDBusConnection bus() const { return mock_ ? mock_->bus() : QDBusConnection(QStringLiteral("no private bus")); }
    // Ends the mocked service (the bus stays).
    void stop() {
        if (mock_) mock_->stop();
    }

    // A blocking call to the mock, for setting the scene; the reply is the
    // caller's to judge.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return bus().call(message, QDBus::Block, 5000);
    }

private:
    PrivateBus bus_;
    std::unique_ptr<DBusMock> mock_;
    bool ready_ = false;
};

} // namespace tw::test
