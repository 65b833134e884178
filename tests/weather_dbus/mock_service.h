#pragma once

#include "support/child_services.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

namespace tw::test {

// A system-bus service mocked by python3-dbusmock on a private bus: the
// adapter under test is handed `bus()` instead of the system bus.
class MockedSystemService {
public:
    // `later`: only the bus now, the service at `start()`.
    MockedSystemService(const QString& busName, const QString& templateName, const QString& parameters = {},
                        bool later = false)
        : busName_(busName), templateName_(templateName), parameters_(parameters) {
        if (!bus_.isRunning()) return;
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("mock-%1").arg(++count())));
        if (!later) start();
    }
    ~MockedSystemService() { stop(); }

    // Starts the mocked service; true once it has its name on the bus.
    bool start() {
        if (!connection_) return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus_.address());
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), templateName_};
        if (!parameters_.isEmpty()) arguments << QStringLiteral("--parameters") << parameters_;
        process_.start(QStringLiteral("/usr/bin/python3"), arguments);
        ready_ = process_.waitForStarted(5000) &&
                 waitFor([&] { return connection_->interface()->isServiceRegistered(busName_).value(); }, 15);
        return ready_;
    }

    bool isReady() const { return ready_; }
    bool hasBus() const { return connection_ != nullptr; }
    QDBusConnection bus() const { return *connection_; }

    // Ends the mocked service (the bus stays).
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }

    // A blocking call to the mock, for setting the scene.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return connection_->call(message, QDBus::Block, 5000);
    }

private:
    static int& count() {
        static int n = 0;
        return n;
    }
    QString busName_, templateName_, parameters_;
    PrivateBus bus_;
    std::unique_ptr<QDBusConnection> connection_;
    QProcess process_;
    bool ready_ = false;
};

} // namespace tw::test
