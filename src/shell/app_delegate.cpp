/*
 * Takes a launch from its arguments to a running notch. A command-line mode or a lost claim on the
 * session ends the sequence early; otherwise the services start, and the tray item, login item and
 * first-launch greeting follow. Work put off to later sits in two timer tokens, which termination
 * cancels before it stops pointer tracking and the camera. The hooks in `deps_` may be empty, so
 * each is tested before it is called.
 */
#include "shell/app_delegate.h"

#include "core/app_identity.h"
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "notch/view_model_directory.h"
#include "platform/app_host.h"
#include "platform/freed_memory.h"
#include "platform/single_instance.h"
#include "shell/login_item_manager.h"

namespace tw {

namespace {
const QString logCategory = QStringLiteral("app");
}

AppDelegate::AppDelegate(Dependencies dependencies) : deps_(std::move(dependencies)) {}

void AppDelegate::applicationDidFinishLaunching(const QStringList& arguments) {
    // Modes come before the claim, so one can run while another instance holds the session.
    if (runCommandLineMode(CommandLine::dispatch(arguments))) return;
    if (!claimSession()) return;

    longLivedServiceSequence(deps_.services).run();

    if (deps_.makeStatusBar) deps_.makeStatusBar(deps_.settings.get(key::menubarIcon));
    reconcileLoginItem();
    completeFirstLaunch();
    startupSettled_ = deps_.queue.after(startupSettleDelay, [] { returnFreedMemory(); });
}

bool AppDelegate::runCommandLineMode(const LaunchRequest& request) {
    const CommandLineModes& modes = deps_.modes;
    switch (request.mode) {
    case LaunchMode::normal:
        return false;
    case LaunchMode::renderPreview:
        if (modes.renderPreview) modes.renderPreview(request.argument);
        else reportUnavailable(CommandLine::renderPreview, request.mode);
        return true;
    case LaunchMode::checkFile:
        if (modes.checkFile) modes.checkFile(request.argument);
        else reportUnavailable(CommandLine::checkFile, request.mode);
        return true;
    case LaunchMode::selfTest:
        if (modes.selfTest) modes.selfTest();
        else reportUnavailable(CommandLine::selfTest, request.mode);
        return true;
    case LaunchMode::diagnostics:
        // The other modes' bodies end the process themselves; this one only returns text, so
        // printing and exiting are done here.
        if (!modes.diagnosticsReport) {
            reportUnavailable(CommandLine::diagnostics, request.mode);
            return true;
        }
        deps_.host.writeOutput(modes.diagnosticsReport() + QLatin1Char('\n'));
        deps_.host.exit(0);
        return true;
    }
    return false;
}

// A missing self test gives 1, so a script cannot take it for a pass, while a missing report gives
// 0.
int AppDelegate::unavailableModeStatus(LaunchMode mode) {
    switch (mode) {
    case LaunchMode::renderPreview:
    case LaunchMode::selfTest:
        return 1;
    // Both always end with 0, whatever they found.
    case LaunchMode::checkFile:
    case LaunchMode::diagnostics:
    case LaunchMode::normal:
        return 0;
    }
    // Reached only by a value outside the enum, which counts as a failure.
    return 1;
}

void AppDelegate::reportUnavailable(const QString& option, LaunchMode mode) {
    deps_.host.writeError(QStringLiteral("%1: %2 is not available in this build\n").arg(productName, option));
    deps_.host.exit(unavailableModeStatus(mode));
}

// Without a session bus the launch goes on as if it had won, but no reopen handler is set. Only a
// claim held elsewhere leads to false, which keeps the caller from starting services even if
// exit() returns.
bool AppDelegate::claimSession() {
    switch (deps_.instance.acquire()) {
    case SingleInstance::Claim::acquired:
        deps_.instance.onReopen = [this] { applicationShouldHandleReopen(); };
        return true;
    case SingleInstance::Claim::unavailable:
        DiagnosticLog::write(logCategory, QStringLiteral("no session bus; a second launch cannot find this one"));
        return true;
    case SingleInstance::Claim::heldElsewhere:
        break;
    }
    // A holder that answers has taken over this launch, so the status is 0; one that stays silent
    // gives an error and 1.
    if (deps_.instance.askToReopen()) {
        deps_.host.exit(0);
        return false;
    }
    deps_.host.writeError(
        QStringLiteral("%1: another instance holds %2 but does not answer\n").arg(productName, appId));
    deps_.host.exit(1);
    return false;
}

void AppDelegate::reconcileLoginItem() {
    const bool wanted = deps_.settings.get(key::launchAtLogin);
    // The stored setting wins over the system's state, and nothing is written when the two already
    // agree.
    if (deps_.loginItems.isEnabled() != wanted) deps_.loginItems.setEnabled(wanted);
}

void AppDelegate::completeFirstLaunch() {
    if (deps_.settings.get(key::hasCompletedOnboarding)) return;
    // Stored before the timer starts, so quitting within the one-second delay still uses up the
    // first launch.
    deps_.settings.set(key::hasCompletedOnboarding, true);
    firstLaunchOpen_ = deps_.queue.after(firstLaunchOpenDelay, [this] {
        // Looked up when the timer fires, not when it is set; with no active view model nothing
        // opens.
        if (NotchViewModel* viewModel = deps_.notches.activeViewModel()) viewModel->open();
    });
}

void AppDelegate::applicationWillTerminate() {
    // Cancelled first, so neither timer can fire while the rest is being stopped.
    firstLaunchOpen_.cancel();
    startupSettled_.cancel();
    if (deps_.stopPointerTracking) deps_.stopPointerTracking();
    if (deps_.stopCamera) deps_.stopCamera();
}

// Also reached through `onReopen` when a second launch asks this instance to show itself. The
// result is true even with no window to show.
bool AppDelegate::applicationShouldHandleReopen() {
    if (deps_.showSettings) {
        DiagnosticLog::write(logCategory, QStringLiteral("asked to reopen; showing the settings window"));
        deps_.showSettings();
    } else {
        DiagnosticLog::write(logCategory, QStringLiteral("asked to reopen; this build has no settings window yet"));
    }
    return true;
}

} // namespace tw
