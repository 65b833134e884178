#include "core/app_identity.h"
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "shell/app_delegate.h"
#include "shell/command_line.h"
#include "shell/self_test_mode.h"
#include "shell/login_item_manager.h"
#include "shell/startup_services.h"
#include "diagnostics/diagnostics_report.h"
#include "platform/qt_app_host.h"
#include "platform/json_defaults_store.h"
#include "platform/dbus/file_reveal.h"
#include "platform/freed_memory.h"
#include "platform/xdg_autostart_login_item.h"
#include "platform/notification_center.h"
#include "platform/overlay_defaults_store.h"
#include "platform/qt_main_queue.h"
#include "platform/qt_screens.h"
#include "platform/dbus/dbus_single_instance.h"
#include "platform/syslog.h"
#include "platform/x11/x11_window_activation.h"
#include "settings/settings_services.h"
#include "settings/settings_window.h"
#include "platform/x11/x11_connection.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

QStringList argumentsAfterProgram(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void explainMissingDisplay() {
    std::fputs("Tarnwick needs an X display (DISPLAY is unset or cannot be opened); run it under a virtual one with "
               "`xvfb-run -a tarnwick`, or use `tarnwick --render-preview <folder>`, which renders without one.\n",
               stderr);
}

} // namespace

int main(int argc, char** argv) {
    const QStringList arguments = argumentsAfterProgram(argc, argv);
    // Answered before anything starts: no display, bus name or file.
    if (const auto early = tw::CommandLine::earlyExit(arguments)) {
        std::fputs(early->output.toUtf8().constData(), stdout);
        std::fputs(early->error.toUtf8().constData(), stderr);
        return early->status;
    }
    tw::configureAllocatorForLongRun();
    const tw::LaunchMode mode = tw::CommandLine::dispatch(arguments).mode;
    // The windows are X11 panels (XWayland under Wayland); the modes that
    // draw nothing on screen get by without a display.
    const bool needsDisplay = tw::CommandLine::needsDisplay(mode);
    const auto sayTheDisplayIsMissing = [mode] {
        // The self test's readers take its lines from standard output.
        if (mode == tw::LaunchMode::selfTest) std::fputs(tw::selfTestWithoutDisplay().toUtf8().constData(), stdout);
        else explainMissingDisplay();
    };
    tw::X11Connection::DisplayHold display = needsDisplay ? tw::X11Connection::holdDisplay()
                                                          : tw::X11Connection::DisplayHold(nullptr, nullptr);
    if (needsDisplay && !display) {
        sayTheDisplayIsMissing();
        return 1;
    }
    // Should Qt still fail to connect, it falls back to offscreen instead of
    // aborting, and the check below says what is wrong.
    qputenv("QT_QPA_PLATFORM", needsDisplay ? "xcb;offscreen" : "offscreen");
    // The panels repaint small areas often (a playing spectrum, 30 times a
    // second). Qt's shared-memory flush waits on the server after each one;
    // a plain image upload does not, and costs no more even for a whole
    // open panel. Qt reads this when it connects, so the programs we start
    // keep their default; a value the user set is left as it is.
    const bool shmChosen = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!shmChosen) qputenv("QT_XCB_NO_MITSHM", "1");

    QApplication app(argc, argv);
    if (!shmChosen) qunsetenv("QT_XCB_NO_MITSHM");
    display.reset();
    if (needsDisplay && QGuiApplication::platformName() != QLatin1String("xcb")) {
        sayTheDisplayIsMissing();
        return 1;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    std::optional<QTemporaryDir> runLog;
    if (tw::CommandLine::logsApart(mode) && runLog.emplace().isValid())
        tw::DiagnosticLog::useFile(runLog->filePath(QStringLiteral("tarnwick.log")));
    tw::QtAppHost host(&tw::DiagnosticLog::flush);
    tw::QtAppHost::quitOnTerminationSignals();

    tw::QtMainQueue queue;
    // On Linux there is no other utility's domain to take over.
    tw::JsonDefaultsStore store(tw::JsonDefaultsStore::standardPath(), &queue,
                                [](const QString& message) { tw::DiagnosticLog::write(QStringLiteral("defaults"), message); });
    tw::NotificationCenter notifications;
    // The preview pictures, the file probe, the self test and the report work
    // on the real services but never change what the user stored, however they end.
    tw::OverlayDefaultsStore overlay(store);
    tw::Settings settings(tw::CommandLine::isolatesSettings(mode) ? static_cast<tw::DefaultsStore&>(overlay) : store,
                          notifications);

    tw::Syslog systemLog;
    tw::XdgAutostartLoginItem loginItem(tw::XdgAutostartLoginItem::standardFolder(), tw::appId,
                                        host.executablePath());
    tw::DBusSingleInstance instance(QDBusConnection::sessionBus(), tw::appId);
    tw::LoginItemManager loginItems(loginItem, systemLog, instance, host, queue);
    tw::StartupServices services(settings, notifications, queue);

    // One report for the settings page, "--diagnostics" and a later launch
    // that asks this instance for it.
    tw::DiagnosticsReport diagnosticsReport(tw::diagnostics::builder(services.diagnosticsServices()), queue.clock());
    instance.onDiagnostics = [&diagnosticsReport] {
        diagnosticsReport.refresh();
        return diagnosticsReport.plainText();
    };
    tw::CommandLineModes modes = services.modes(host);
    modes.renderPreview = [&services, &host](const QString& folder) {
        QString error;
        const bool written = services.renderPreview(folder, &error);
        if (!written) host.writeError(QStringLiteral("%1: %2\n").arg(tw::productName, error));
        host.exit(written ? 0 : 1);
    };
    modes.diagnosticsReport = [&diagnosticsReport, &instance] {
        if (const auto live = instance.askForDiagnostics(); live && !live->isEmpty()) return *live;
        diagnosticsReport.refresh();
        return QStringLiteral("(no running instance: services were not started)\n") + diagnosticsReport.plainText();
    };

    tw::QtScreens settingsScreens;
    tw::SettingsServices settingsServices{
        .settings = settings,
        .loginEnabled = [&loginItems] { return loginItems.isEnabled(); },
        .setLoginEnabled = [&loginItems](bool on) { return loginItems.setEnabled(on); },
        .loginStartsBuild = loginItem.startsABuild(),
        .hud = &services.hudStatus(),
        .screens = &settingsScreens,
    };
    tw::SettingsNavigation settingsNavigation;
    settingsServices.restart = [&loginItems] { loginItems.relaunch(); };
    settingsServices.quit = [&host] { host.quit(); };
    settingsServices.diagnostics = &diagnosticsReport;
    settingsServices.revealFile = [](const QString& path) { tw::revealInFileManager(path); };
    tw::X11WindowActivation windowActivation;
    tw::SettingsWindowController settingsWindow(
        settings, settingsNavigation,
        [&settingsServices, &services, completed = false](tw::SettingsTab tab) mutable {
            if (!std::exchange(completed, true)) services.completeSettingsServices(settingsServices);
            return tw::makeSettingsPage(tab, settingsServices);
        },
        &windowActivation);

    tw::AppDelegate delegate({
        .settings = settings,
        .queue = queue,
        .host = host,
        .instance = instance,
        .loginItems = loginItems,
        .notches = services,
        .modes = modes,
        .services = services.longLived(),
        .makeStatusBar =
            [&](bool show) {
                services.makeStatusBar(show, {.openSettings = [&delegate] { delegate.applicationShouldHandleReopen(); },
                                              .restart = [&loginItems] { loginItems.relaunch(); },
                                              .quit = [&host] { host.quit(); }});
            },
        .showSettings = [&settingsWindow] { settingsWindow.show(); },
        .stopPointerTracking = [&services] { services.stopPointerTracking(); },
        .stopCamera = [&services] { services.stopCamera(); },
    });
    services.setShowSettings([&delegate] { delegate.applicationShouldHandleReopen(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate] { delegate.applicationWillTerminate(); });
    // After the delegate, which may still store something on its way out.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&store] { store.flush(); });
    QTimer::singleShot(0, &app, [&delegate, &arguments] { delegate.applicationDidFinishLaunching(arguments); });

    const int status = QApplication::exec();
    host.flushAll();
    return status;
}
