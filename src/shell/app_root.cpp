#include "shell/app_root.h"

#include "core/app_identity.h"
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/app_host.h"
#include "platform/dbus/dbus.h"
#include "platform/dbus/dbus_single_instance.h"
#include "platform/linux/syslog.h"
#include "platform/linux/xdg_autostart_login_item.h"
#include "platform/login_item.h"
#include "platform/notification_center.h"
#include "platform/overlay_defaults_store.h"
#include "platform/qt/qt_app_host.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/single_instance.h"
#include "platform/system_log.h"
#include "shell/app_delegate.h"
#include "shell/app_ending.h"
#include "shell/login_item_manager.h"
#include "shell/startup_services.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTemporaryDir>
#include <csignal>

namespace tw {

namespace {

QString signalName(int signal) {
    switch (signal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    }
    return QStringLiteral("signal %1").arg(signal);
}

std::unique_ptr<QTemporaryDir> logApartIfAsked(LaunchMode mode) {
    if (!CommandLine::logsApart(mode)) return nullptr;
    auto folder = std::make_unique<QTemporaryDir>();
    if (folder->isValid()) DiagnosticLog::useFile(folder->filePath(QStringLiteral("tarnwick.log")));
    return folder;
}

} // namespace

// Declared in the order they are made.
struct AppRoot::Parts {
    Parts(LaunchMode mode, std::unique_ptr<JsonDefaultsStore::ReadAhead> settingsReadAhead);
    AppDelegate::Dependencies delegateDependencies();

    // The modes that leave no trace log into a folder of their own.
    std::unique_ptr<QTemporaryDir> runLog;
    QtMainQueue queue;
    QtAppHost host;
    JsonDefaultsStore store;
    NotificationCenter notifications;
    // The preview pictures, the file probe, the self test and the report
    // work on the real services but never change what the user stored,
    // however they end.
    OverlayDefaultsStore overlay;
    Settings settings;
    Syslog systemLog;
    XdgAutostartLoginItem loginItem;
    DBusSingleInstance instance;
    LoginItemManager loginItems;
    StartupServices services;
    std::unique_ptr<AppDelegate> delegate;
    // What the services hold back first, then the store.
    AppEnding ending{[this] {
        services.flushPendingWrites();
        store.flush();
    }};
};

AppRoot::Parts::Parts(LaunchMode mode, std::unique_ptr<JsonDefaultsStore::ReadAhead> settingsReadAhead)
    : runLog(logApartIfAsked(mode)), host(&DiagnosticLog::flush, queue),
      // On Linux there is no other utility's domain to take over.
      store(JsonDefaultsStore::standardPath(), &queue,
            [](const QString& message) { DiagnosticLog::write(QStringLiteral("defaults"), message); },
            std::move(settingsReadAhead)),
      overlay(store),
      settings(CommandLine::isolatesSettings(mode) ? static_cast<DefaultsStore&>(overlay) : store, notifications),
      loginItem(XdgAutostartLoginItem::standardFolder(), appId, host.executablePath()),
      instance(QDBusConnection::sessionBus(), appId), loginItems(loginItem, systemLog, instance, host, queue),
      services(settings, notifications, queue, CommandLine::runProfile(mode)) {
    // Services this machine lacks are said once in the log, not at each call.
    dbus::setAbsenceLog([](const QString& category, const QString& line) { DiagnosticLog::write(category, line); });
    store.observeSaveFailure([this] { notifications.post(notice::saveFailureChanged); });
    QtAppHost::quitOnTerminationSignals([this](int signal) { ending.end(QStringLiteral("received ") + signalName(signal)); });
    services.attach({
        .host = host,
        .instance = instance,
        .loginItems = loginItems,
        .loginStartsBuild = loginItem.startsABuild(),
        .openSettings = [this] { delegate->applicationShouldHandleReopen(); },
    });
    delegate = std::make_unique<AppDelegate>(delegateDependencies());
    if (mode != LaunchMode::normal) ending.keepQuiet();
    ending.watch();
}

AppDelegate::Dependencies AppRoot::Parts::delegateDependencies() {
    return {
        .settings = settings,
        .queue = queue,
        .host = host,
        .instance = instance,
        .loginItems = loginItems,
        .notches = services,
        .modes = services.modes(),
        .services = services.longLived(),
        .makeStatusBar = [this](bool show) { services.makeStatusBar(show); },
        .showSettings = [this] { services.showSettingsWindow(); },
        .stopPointerTracking = [this] { services.stopPointerTracking(); },
        .stopCamera = [this] { services.stopCamera(); },
    };
}

AppRoot::AppRoot(LaunchMode mode, std::unique_ptr<JsonDefaultsStore::ReadAhead> settingsReadAhead)
    : parts_(std::make_unique<Parts>(mode, std::move(settingsReadAhead))) {}

AppRoot::~AppRoot() = default;

int AppRoot::run(const QStringList& arguments) {
    Parts& p = *parts_;
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication* app = QCoreApplication::instance();
    QObject::connect(app, &QCoreApplication::aboutToQuit, [&p] { p.delegate->applicationWillTerminate(); });
    // After the delegate, which may still store something on its way out;
    // an end seen before (a signal, the bus) has logged its own reason.
    QObject::connect(app, &QCoreApplication::aboutToQuit, [&p] { p.ending.end(QStringLiteral("asked to quit")); });
    // Before the loop's first turn, where Qt brings up its accessibility
    // bridge: the first panel is up before the bridge's questions to the bus.
    p.delegate->applicationDidFinishLaunching(arguments);
    const int status = QApplication::exec();
    p.host.flushAll();
    return status;
}

} // namespace tw
