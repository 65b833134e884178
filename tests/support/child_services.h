#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace tw::test {

// Ends a child politely, then for sure once `graceMs` have passed.
void stop(std::unique_ptr<QProcess>& process, int graceMs = 3000);

// An Xvfb of the test's own, so window tests can run side by side.
class VirtualXServer {
public:
    explicit VirtualXServer(const QString& screen = QStringLiteral("1920x1080x24"));
    ~VirtualXServer();
    bool isRunning() const { return !display_.isEmpty(); }
    // For example ":42".
    const QString& display() const { return display_; }
    // Dies at once, as a crashed X server does; true once it has gone.
    bool crash();

private:
    std::unique_ptr<QProcess> process_;
    QString display_;
};

// The real window managers the window tests run under: openbox (stacking,
// no compositor), xfwm4 with its compositor (no stacking list while it has
// a single client) and i3 (tiling, its own idea of the focus); icewm and
// fluxbox, which frame their clients in override-redirect windows (as i3
// does), for the stacking tests.
enum class WindowManager { openbox, xfwm4, i3, icewm, fluxbox };
const char* nameOf(WindowManager manager);
// For parameterised tests: `INSTANTIATE_TEST_SUITE_P(On, Suite, allWindowManagers, windowManagerName)`.
inline const auto allWindowManagers =
    ::testing::Values(WindowManager::openbox, WindowManager::xfwm4, WindowManager::i3);
inline const auto everyWindowManager = ::testing::Values(WindowManager::openbox, WindowManager::xfwm4, WindowManager::i3,
                                                        WindowManager::icewm, WindowManager::fluxbox);
std::string windowManagerName(const ::testing::TestParamInfo<WindowManager>& info);

class PrivateBus;

// A window manager started on an X server, for tests that need a real EWMH
// one; running once it has taken the screen and manages a window mapped
// then (and, for xfwm4, once its compositor has the screen).
class WindowManagerProcess {
public:
    explicit WindowManagerProcess(const QString& display, WindowManager manager = WindowManager::openbox);
    ~WindowManagerProcess();
    // False (after saying why on standard error) when it did not take the screen.
    bool isRunning() const { return running_; }
    // Restarts it as its users do (`openbox --restart`, `xfwm4 --replace`,
    // `i3-msg restart`, `icewm --replace`; fluxbox ended and started again);
    // true once the new one has taken the screen and manages windows.
    bool restart();
    // Whether the program is installed here.
    static bool isInstalled(const QString& name);

private:
    // Starts the manager with `extra` arguments; true once it is ready.
    bool start(const QStringList& extra);
    bool ready();

    QString display_;
    WindowManager manager_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QTemporaryDir> files_;
    std::unique_ptr<PrivateBus> bus_;
    QProcessEnvironment environment_;
    QStringList arguments_;
    bool running_ = false;
};

// The desktop services the tests meet for real, started on demand by the
// tests' buses: Evolution's, dconf, the accessibility bus and xfwm4's
// settings daemon. No other service of the system is started by a test bus.
extern const QStringList testBusServices;

// Writes into `folder` a session bus configuration whose only service
// folder is its own, holding the system's service files of `services`
// (those installed), and returns the configuration's path.
QString writeSessionBusConfig(const QString& folder, const QStringList& services);

// A private D-Bus session bus of the test's own, which starts only
// `testBusServices`.
class PrivateBus {
public:
    PrivateBus();
    // The services the bus starts run with `servicesHome` as their HOME (and
    // runtime folder), so what they keep stays out of the test's HOME.
    explicit PrivateBus(const QString& servicesHome);
    // A bus that starts only `services` (none when empty), as a session
    // without them installed.
    PrivateBus(const QString& servicesHome, const QStringList& services);
    ~PrivateBus();
    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // Dies at once, as the bus of a session that ended; true once it has gone.
    bool crash();
    // The X display the services it starts from now on are given, as a
    // desktop session hands its bus its own; false when the bus refused.
    bool setServicesDisplay(const QString& display);
    // A service more that the bus starts by name, running `command`; false
    // when the bus did not take it.
    bool addService(const QString& name, const QString& command);

private:
    QTemporaryDir config_;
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
