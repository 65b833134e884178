#pragma once

#include "platform/main_queue.h"
#include "shell/command_line.h"
#include "shell/startup_sequence.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tw {

class AppHost;
class LoginItemManager;
class Settings;
class SingleInstance;
class ViewModelDirectory;

// The bodies of the command-line modes; empty for a mode this build lacks.
struct CommandLineModes {
    // Renders into the folder and ends the application when done.
    std::function<void(const QString& folder)> renderPreview;
    // Prints the probe and ends the process.
    std::function<void(const QString& path)> checkFile;
    // Starts what it checks and ends the process itself, later.
    std::function<void()> selfTest;
    // The refreshed report as plain text.
    std::function<QString()> diagnosticsReport;
};

// What happens between the application object being ready and the event
// loop running the notch: the command-line modes, the claim on the session,
// the long-lived services in their order, the menu bar item, the login item
// and the first launch. Also the reopen and termination handlers.
class AppDelegate {
public:
    static constexpr Seconds firstLaunchOpenDelay = 1.0;
    // By then the services have made their first reads and the first frames
    // are drawn: what start-up freed can go back to the system.
    static constexpr Seconds startupSettleDelay = 10.0;

    struct Dependencies {
        // Built before the delegate: creating it takes over another
        // utility's settings, which must happen before anything reads one.
        Settings& settings;
        MainQueue& queue;
        AppHost& host;
        SingleInstance& instance;
        LoginItemManager& loginItems;
        ViewModelDirectory& notches;
        CommandLineModes modes;
        LongLivedServices services;
        // Makes the menu bar item, installing it when `show` is on.
        std::function<void(bool show)> makeStatusBar;
        std::function<void()> showSettings;
        std::function<void()> stopPointerTracking;
        std::function<void()> stopCamera;
    };

    explicit AppDelegate(Dependencies dependencies);
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // `arguments` without the program name.
    void applicationDidFinishLaunching(const QStringList& arguments);
    void applicationWillTerminate();
    bool applicationShouldHandleReopen();

    // The status for a mode this build cannot run: what that mode ends with
    // when it fails.
    static int unavailableModeStatus(LaunchMode mode);

private:
    // True when a mode took over.
    bool runCommandLineMode(const LaunchRequest& request);
    // True when this instance may go on; false when it has handed over.
    bool claimSession();
    void reconcileLoginItem();
    void completeFirstLaunch();
    void reportUnavailable(const QString& option, LaunchMode mode);

    Dependencies deps_;
    TimerToken firstLaunchOpen_;
    TimerToken startupSettled_;
};

} // namespace tw
