#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "core/app_identity.h"
#include "core/settings.h"
#include "diagnostics/diagnostics_report.h"
#include "diagnostics/diagnostics_sources.h"
#include "diagnostics/file_access_probe.h"
#include "diagnostics/preview_readouts.h"
#include "diagnostics/preview_renderer.h"
#include "feeds/reporting_workspace.h"
#include "game/breakout_game.h"
#include "media/apple_script_runner.h"
#include "media/browser_media_controller.h"
#include "media/music_manager.h"
#include "monitors/battery_manager.h"
#include "monitors/bluetooth_monitor.h"
#include "monitors/hud_manager.h"
#include "monitors/weather_manager.h"
#include "monitors/webcam_manager.h"
#include "notch/notch_view_model.h"
#include "platform/app_host.h"
#include "platform/calendar_store.h"
#include "platform/dbus/accessibility_bus.h"
#include "platform/dbus/dbus.h"
#include "platform/dbus/dbus_status_item.h"
#include "platform/linux/json_defaults_store.h"
#include "platform/manual_main_queue.h"
#include "platform/script_engine.h"
#include "platform/single_instance.h"
#include "platform/thumbnails.h"
#include "shelf/clipboard_manager.h"
#include "shelf/download_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/shelf_manager.h"
#include "shell/notch_window_manager.h"
#include "shell/self_test_mode.h"
#include "shell/startup_adapters.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>

// The command-line modes that run on the services: the file probe, the self
// test, the preview pictures and the diagnostics report.

namespace tw {

namespace {
// The preview's game plays the same rally on every run.
constexpr std::uint64_t previewGameSeed = 20260801;
} // namespace

CommandLineModes StartupServices::modes() {
    AppHost& host = controls_->host;
    CommandLineModes modes;
    modes.checkFile = [this, &host](const QString& path) {
        const QStringList lines = FileAccessProbe::run(path, shelf(), *parts_->bookmarks);
        host.writeOutput(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        host.exit(0);
    };
    modes.selfTest = [this, &host] {
        if (!parts_->screens) parts_->screens = adapters::desktopScreens(queue_);
        runSelfTest({settings_, queue_, host, *parts_->screens,
                     [this](const QString& runFolder) { return startForSelfTest(runFolder); },
                     adapters::screensAwaitCompositor()});
    };
    modes.renderPreview = [this, &host](const QString& folder) {
        QString error;
        const bool written = renderPreview(folder, &error);
        if (!written) host.writeError(QStringLiteral("%1: %2\n").arg(productName, error));
        host.exit(written ? 0 : 1);
    };
    modes.diagnosticsReport = [report = parts_->diagnosticsReport.get(), &instance = controls_->instance] {
        if (const auto live = instance.askForDiagnostics(); live && !live->isEmpty()) return *live;
        report->refresh();
        return QStringLiteral("(no running instance: services were not started)\n") + report->plainText();
    };
    return modes;
}

SelfTestSubjects StartupServices::startForSelfTest(const QString& runFolder) {
    selfTestFolder_ = runFolder;
    LongLivedServices services = longLived();
    for (auto* start : {&services.musicManager, &services.batteryManager, &services.calendarManager,
                        &services.screenshotWatcher, &services.clipboardManager, &services.bluetoothMonitor})
        (*start)();
    Parts& p = *parts_;
    // Shows readings, takes no keys: never started here.
    HUDManager& levels = hud();
    NotchWindowManager& windows = windowManager();
    if (!p.game) p.game = std::make_unique<BreakoutGame>(settings_);
    // The tray item the desktop's panel shows, as a launch makes it.
    if (!p.statusBar) makeStatusBar(settings_.get(key::menubarIcon));
    DBusStatusItem* tray = p.statusItem.get();
    if (!p.selfTestReport)
        p.selfTestReport =
            std::make_unique<DiagnosticsReport>(diagnostics::builder(diagnosticsServices()), queue_.clock());
    return {
        .shelf = shelf(),
        .focus = focus(),
        .clipboard = *p.clipboardHistory,
        .game = *p.game,
        .battery = battery(),
        .bluetooth = bluetooth(),
        .stats = systemStats(),
        .hud = levels,
        .music = music(),
        .windows = windows,
        .mouse = *p.mouseTracker,
        .report = *p.selfTestReport,
        .powerSources = *p.powerSources,
        .pairedDevices = *p.pairedDevices,
        .desktopSettings = *p.desktopSettings,
        .files = *p.files,
        .soundOutput = *p.audio,
        .scriptErrors = scriptRunner().errors(),
        .installedBrowsers =
            BrowserMediaController::supportedInstalledBrowsers(*p.browserTabs, scriptRunner().isAvailable()),
        .locationAuthorization = [this] { return int(weather().authorization()); },
        // Read only: nothing asks for the camera.
        .cameraAuthorization = [this] { return int(webcam().authorizationStatus()); },
        .selectionRoundTrip = [](const QString& selection, const QString& text) -> std::optional<QString> {
            const auto read = adapters::selectionRoundTrip(selection.toUtf8(), text.toUtf8());
            return read ? std::optional<QString>(QString::fromUtf8(*read)) : std::nullopt;
        },
        .tray = {.item = tray,
                 .shown = [tray] { return tray->isShown(); },
                 .readout = [tray] { return tray->label().trimmed(); },
                 .settled = [tray] { return tray->isSettled(); }},
    };
}

namespace {
// The optional system services, by the logging category of the adapter that
// asks them, in the order the report names them.
std::vector<AbsentService> absentSystemServices() {
    static const std::pair<const char*, const char*> known[] = {
        {"tarnwick.dbus.upower", "UPower (battery)"},
        {"tarnwick.dbus.bluez", "BlueZ (Bluetooth)"},
        {"tarnwick.dbus.networkmanager", "NetworkManager (Wi-Fi)"},
        {"tarnwick.dbus.backlight", "the backlight service (brightness)"},
        {"tarnwick.dbus.logind", "logind (screen lock and sleep)"},
    };
    const std::vector<dbus::Absence> said = dbus::absences();
    std::vector<AbsentService> absent;
    for (const auto& [category, name] : known)
        for (const dbus::Absence& a : said)
            if (a.category == QLatin1String(category)) absent.push_back({QString::fromUtf8(name), a.noBus});
    return absent;
}
} // namespace

DiagnosticsServices StartupServices::diagnosticsServices() {
    DiagnosticsServices d{.settings = settings_};
    // The modes that draw nothing run offscreen, without opening a display.
    d.display = [] { return QGuiApplication::platformName() == QLatin1String("xcb"); };
    Parts* p = parts_.get();
    d.music = [p] { return p->music.get(); };
    d.calendar = [p] { return p->calendar.get(); };
    // Whether there is a camera is read from the device nodes: no camera starts.
    d.webcam = [this] { return &webcam(); };
    d.weather = [p] { return p->weather.get(); };
    d.activity = [p] { return p->activity.get(); };
    d.focus = [p] { return p->focus.get(); };
    d.hud = [p] { return p->hud.get(); };
    d.downloads = [p]() -> const FolderCatcher* { return p->downloads.get(); };
    d.screenshots = [p]() -> const FolderCatcher* { return p->screenshots.get(); };
    // Reading the levels starts nothing.
    d.backlight = [this] { return &backlight(); };
    d.scriptFailures = [p] {
        std::vector<ScriptFailure> failures;
        if (!p->scriptRunner) return failures;
        for (const ScriptErrors::Failure& f : p->scriptRunner->errors().current())
            failures.push_back({f.application, f.message, QDateTime::fromMSecsSinceEpoch(qint64(f.date * 1000))});
        return failures;
    };
    d.absentServices = absentSystemServices;
    d.scriptEngineAvailable = [p] { return p->scriptEngine && p->scriptEngine->isAvailable(); };
    d.settingsFile = JsonDefaultsStore::standardPath();
    d.trayHost = [p]() -> std::optional<bool> {
        if (!p->statusItem) return std::nullopt;
        return p->statusItem->isHostAvailable();
    };
    d.trayIconDrawn = [p] { return !p->statusItem || p->statusItem->hostDrawsIcon(); };
    d.assistiveAccess = []() -> std::optional<AssistiveAccess> {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return std::nullopt;
        // Qt's bridge goes active once a reader asked for the controls.
        return AssistiveAccess{dbus::accessibilityBusRuns(bus), QAccessible::isActive()};
    };
    return d;
}

bool StartupServices::renderPreview(const QString& folder, QString* error) {
    if (!PreviewRenderer::prepareFolder(folder, error)) return false;
    // 2026-08-01 10:24:11 UTC: every run draws the same clock and agenda day.
    // Nothing advances it: only what is due now runs, on a clock that stands still.
    ManualMainQueue frozen;
    frozen.manualClock().wall = 1785579851.0;
    // Its shelf is never started, nothing of the user's expires.
    StartupServices stage(settings_, notifications_, frozen, RunProfile::isolated);
    return stage.drawPreview(folder, frozen, error);
}

bool StartupServices::drawPreview(const QString& folder, ManualMainQueue& frozen, QString* error) {
    Parts& p = *parts_;
    auto readouts = std::make_unique<PreviewReadouts>();
    PreviewReadouts& sampleReadouts = *readouts;
    p.readouts = std::move(readouts);
    p.game = std::make_unique<BreakoutGame>(settings_, previewGameSeed);
    // Never started: the shelf neither loads nor expires anything.
    p.thumbnails = adapters::thumbnails(queue_);
    p.shelf = std::make_unique<ShelfManager>(settings_, queue_, *p.files, *p.bookmarks, *p.thumbnails);
    // The agenda column shows the sample agenda: no calendar store is asked.
    settings_.set(key::showSampleAgenda, true);
    p.calendarStore = adapters::noCalendarStore(queue_);
    p.calendar = std::make_unique<CalendarManager>(*p.calendarStore, *p.workspace, settings_, queue_, notifications_);
    p.calendar->start();
    windowManager();
    PreviewStage stage{
        .settings = settings_,
        .music = music(),
        .focus = focus(),
        .clipboard = clipboardHistory(),
        .game = *p.game,
        .readouts = sampleReadouts,
        .makeViewModel =
            [this] {
                Parts& parts = *parts_;
                return std::make_unique<NotchViewModel>(
                    nullptr, NotchViewModel::Dependencies{settings_, queue_, notifications_, *parts.screens,
                                                          parts.music.get(), parts.focus.get(), parts.haptics.get()});
            },
        .makeContent = p.contentFactory,
        .settle = [&frozen] { frozen.runPending(); },
        .now = queue_.clock().now(),
    };
    return PreviewRenderer::render(folder, stage, error);
}

QString StartupServices::selfTestPath(const QString& name) const {
    const QString folder =
        selfTestFolder_.isEmpty() ? QDir::tempPath() + QStringLiteral("/tarnwick-selftest") : selfTestFolder_;
    return folder + QLatin1Char('/') + name;
}

} // namespace tw
