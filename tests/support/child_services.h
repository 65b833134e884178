#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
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

// A real EWMH window manager on an X server, by its program's name:
// "openbox", or "i3" (on a configuration of its own: no bar, focus by
// click only, as openbox's). Ready once it manages windows.
class WindowManagerProcess {
public:
    explicit WindowManagerProcess(const QString& display, const QString& name = QStringLiteral("openbox"));
    ~WindowManagerProcess();
    // False (after saying why on standard error) when it did not take the screen.
    bool isRunning() const { return running_; }
    // Whether the program is installed here.
    static bool isInstalled(const QString& name);

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QProcess> process_;
    bool running_ = false;
};

// A private D-Bus session bus of the test's own.
class PrivateBus {
public:
    PrivateBus();
    // The services the bus starts run with `servicesHome` as their HOME (and
    // runtime folder), so what they keep stays out of the test's HOME.
    explicit PrivateBus(const QString& servicesHome);
    ~PrivateBus();
    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }

private:
    std::unique_ptr<QProcess> process_;
    QString address_;
};

// Points this process at an X server of its own with the xcb platform; make
// it before the QApplication and keep it for the whole test run.
class OwnXDisplay {
public:
    OwnXDisplay();
    // False (after saying why on standard error) when the server did not start.
    bool isReady() const { return server_.isRunning(); }
    const QString& display() const { return server_.display(); }

private:
    VirtualXServer server_;
};

// Waits for `condition`, spinning the event loop, until `seconds` pass.
bool waitFor(const std::function<bool()>& condition, double seconds = 15.0);

} // namespace tw::test
