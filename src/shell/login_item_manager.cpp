/*
 * Turns the login item on or off and restarts the program, writing failures to a log. The restart
 * hands the single-instance claim over before the new process begins.
 */
#include "shell/login_item_manager.h"

#include "core/app_identity.h"
#include "core/diagnostic_log.h"
#include "platform/app_host.h"
#include "platform/login_item.h"
#include "platform/main_queue.h"
#include "platform/single_instance.h"
#include "platform/system_log.h"

namespace tw {

LoginItemManager::LoginItemManager(LoginItem& item, SystemLog& systemLog, SingleInstance& instance, AppHost& host,
                                   MainQueue& queue)
    : item_(item), systemLog_(systemLog), instance_(instance), host_(host), queue_(queue) {}

bool LoginItemManager::isEnabled() const { return item_.isEnabled(); }

bool LoginItemManager::setEnabled(bool enabled) {
    // No write happens when the state already matches, so repeating a request is harmless.
    if (item_.isEnabled() == enabled) return enabled;
    if (const auto error = item_.setEnabled(enabled))
        systemLog_.write(productName + QStringLiteral(": could not update login item — ") + *error);
    return item_.isEnabled();
}

void LoginItemManager::relaunch() {
    // The new instance must find the name free, or it would only ask us to
    // reopen and leave.
    instance_.release();
    QString error;
    if (host_.startDetached(host_.executablePath(), {}, &error)) {
        // The quit is queued, so relaunch() returns first; the lambda holds the host, not this
        // object.
        queue_.post([&host = host_] { host.quit(); });
        return;
    }
    // The claim was given up before the failed start, so it is taken back here.
    instance_.acquire();
    DiagnosticLog::write(QStringLiteral("app"),
                         QStringLiteral("could not start a new instance (%1); this one keeps running").arg(error));
}

} // namespace tw
