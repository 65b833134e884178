#pragma once

#include <QProcess>
#include <QString>
#include <functional>
#include <memory>

namespace tw::test {

// An Xvfb of the test's own, so window tests can run side by side.
class VirtualXServer {
public:
    explicit VirtualXServer(const QString& screen = QStringLiteral("1920x1080x24"));
    ~VirtualXServer();
    bool isRunning() const { return !display_.isEmpty(); }
    // For example ":42".
    const QString& display() const { return display_; }

private:
    std::unique_ptr<QProcess> process_;
    QString display_;
};

// A private D-Bus session bus of the test's own.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }

private:
    std::unique_ptr<QProcess> process_;
    QString address_;
};

// Waits for `condition`, spinning the event loop, until `seconds` pass.
bool waitFor(const std::function<bool()>& condition, double seconds = 5.0);

} // namespace tw::test
