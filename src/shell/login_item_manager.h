#pragma once

#include <QString>

namespace tw {

class AppHost;
class LoginItem;
class MainQueue;
class SingleInstance;
class SystemLog;

// The login item and the relaunch, as the menu and the settings window ask
// for them.
class LoginItemManager {
public:
    LoginItemManager(LoginItem& item, SystemLog& systemLog, SingleInstance& instance, AppHost& host, MainQueue& queue);

    // Registers or unregisters when the item's state differs from `enabled`;
    // a failure goes to the system log. Returns the state read back, which is
    // what a switch should show.
    bool setEnabled(bool enabled);
    bool isEnabled() const;

    // Starts a new instance and then ends this one. When the new one cannot
    // be started, this one keeps running (and its claim) and logs why.
    void relaunch();

private:
    LoginItem& item_;
    SystemLog& systemLog_;
    SingleInstance& instance_;
    AppHost& host_;
    MainQueue& queue_;
};

} // namespace tw
