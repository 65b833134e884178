#include "shell/startup_services.h"

#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "agenda/focus_music_control.h"
#include "core/app_identity.h"
#include "core/settings.h"
#include "notch/fullscreen_media_detector.h"
#include "notch/notch_view_model.h"
#include "platform/unavailable_app_windows.h"
#include "shell/hud_status_adapter.h"
#include "shell/mouse_tracker.h"
#include "shell/monitor_readouts.h"
#include "shell/notch_window_manager.h"
#include "shell/self_test_mode.h"
#include "diagnostics/diagnostics_report.h"
#include "diagnostics/diagnostics_sources.h"
#include "diagnostics/file_access_probe.h"
#include "shell/status_bar_controller.h"
#include "shell/x11_notch_panel.h"
#include "diagnostics/preview_readouts.h"
#include "diagnostics/preview_renderer.h"
#include "game/breakout_game.h"
#include "game/game_view.h"
#include "media/artwork_downloads.h"
#include "media/browser_media_controller.h"
#include "media/browser_script_access.h"
#include "media/media_source_factory.h"
#include "media/apple_script_runner.h"
#include "media/music_manager.h"
#include "monitors/battery_manager.h"
#include "monitors/bluetooth_monitor.h"
#include "monitors/hud_manager.h"
#include "monitors/system_activity_monitor.h"
#include "monitors/system_stats_manager.h"
#include "monitors/weather_manager.h"
#include "monitors/webcam_manager.h"
#include "platform/manual_main_queue.h"
#include "platform/unavailable_accessibility.h"
#include "platform/app_host.h"
#include "platform/x11/x11_app_windows.h"
#include "platform/dbus/linux_apps.h"
#include "platform/artwork_fetch.h"
#include "platform/pulse/pulse_audio_output.h"
#include "platform/dbus/linux_backlight.h"
#include "platform/dbus/bluez_bluetooth.h"
#include "platform/file_bookmarks.h"
#include "platform/unavailable_browser_tabs.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/desktop_settings_panel.h"
#include "platform/local_file_ops.h"
#include "platform/x11/x11_frontmost_app.h"
#include "platform/x11/x11_fullscreen_probe.h"
#include "platform/dbus/geoclue_location.h"
#include "platform/x11/x11_media_keys.h"
#include "platform/unavailable_haptics.h"
#include "platform/calendar_module.h"
#include "platform/camera_module.h"
#include "platform/gio/gio_installed_applications.h"
#include "platform/lazy_calendar_store.h"
#include "platform/module_entry.h"
#include "platform/lazy_camera.h"
#include "platform/lazy_reverse_geocoder.h"
#include "platform/dbus/logind_activity_events.h"
#include "platform/dbus/mpris_now_playing.h"
#include "platform/proc_system_stats.h"
#include "platform/dbus/networkmanager_wifi.h"
#include "platform/qt_http_client.h"
#include "platform/qt_screens.h"
#include "platform/unavailable_script_engine.h"
#include "platform/unavailable_shortcut_runner.h"
#include "platform/dbus/dbus_status_item.h"
#include "platform/freedesktop_thumbnails.h"
#include "platform/dbus/upower_power_sources.h"
#include "platform/gio/linux_workspace.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_private_selection.h"
#include "platform/x11/x11_drag_probe.h"
#include "platform/x11/x11_pointer_events.h"
#include "settings/media_status.h"
#include "settings/settings_services.h"
#include "shelf/clipboard_manager.h"
#include "shelf/download_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "platform/inotify_folder_watch.h"
#include "shelf/shelf_manager.h"
#include "views/calendar/calendar_pane.h"
#include "views/camera_preview.h"
#include "views/clipboard/clipboard_view.h"
#include "views/closed/closed_notch_view.h"
#include "views/closed/live_closed_sources.h"
#include "views/focus/focus_view.h"
#include "views/notch_content_widget.h"
#include "views/open/mirror_pane.h"
#include "views/open/open_notch_view.h"
#include "platform/dbus/dbus_file_previewer.h"
#include "views/shelf/rename_prompt.h"
#include "views/shelf/shelf_pane.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <QDBusConnection>
#include <QDir>

namespace tw {

namespace {
// The preview's game plays the same rally on every run.
constexpr std::uint64_t previewGameSeed = 20260801;

QString modulesFolder() { return moduleFolder(QCoreApplication::applicationDirPath()); }
} // namespace

// Declared in the order they may be made; destroyed the other way round, so
// the windows go before the services their view models follow.
struct StartupServices::Parts {
    UnavailableHaptics haptics;
    std::unique_ptr<UnavailableScriptEngine> scriptEngine;
    // Every script goes through the one runner: media sources, page access, website blocking.
    std::unique_ptr<AppleScriptRunner> scriptRunner;
    UnavailableAccessibility accessibility;
    UnavailableBrowserTabs browserTabs;
    std::unique_ptr<QtScreens> screens;

    std::unique_ptr<MprisNowPlaying> nowPlaying;
    std::unique_ptr<ArtworkFetch> scriptArtworkFetch;
    std::unique_ptr<FetchArtworkDownloads> scriptArtwork;
    std::unique_ptr<SystemMediaSourceFactory> mediaSources;
    std::unique_ptr<LinuxApps> apps;
    std::unique_ptr<MusicManager> music;
    std::unique_ptr<BrowserScriptAccess> browserScriptAccess;

    std::unique_ptr<X11FullscreenProbe> fullscreenProbe;
    std::unique_ptr<FullscreenMediaDetector> fullscreen;

    LinuxWorkspace workspace;
    std::unique_ptr<LazyCalendarStore> calendarStore;
    std::unique_ptr<CalendarManager> calendar;

    LocalFileOps files;
    FileBookmarks bookmarks;
    std::unique_ptr<FreedesktopThumbnails> thumbnails;
    std::unique_ptr<ShelfManager> shelf;
    std::unique_ptr<DBusFilePreviewer> previewer;
    std::unique_ptr<ShelfPane> shelfPane;

    InotifyFolderWatch folderWatch;
    std::unique_ptr<ScreenshotWatcher> screenshots;
    std::unique_ptr<DownloadWatcher> downloads;

    std::unique_ptr<X11Clipboard> clipboard;
    std::unique_ptr<X11FrontmostApp> frontmost;
    std::unique_ptr<ClipboardManager> clipboardHistory;
    std::unique_ptr<DiagnosticsReport> selfTestReport;

    std::unique_ptr<FunctionMusicControl> focusMusic;
    UnavailableShortcutRunner shortcuts;
    std::unique_ptr<XcbAppWindows> appWindows;
    UnavailableAppWindows noAppWindows;
    std::unique_ptr<FocusManager> focus;

    std::unique_ptr<LogindActivityEvents> activityEvents;
    std::unique_ptr<SystemActivityMonitor> activity;
    std::unique_ptr<UPowerPowerSources> powerSources;
    std::unique_ptr<BatteryManager> battery;
    std::unique_ptr<BluezBluetooth> pairedDevices;
    std::unique_ptr<BluetoothMonitor> bluetooth;
    std::unique_ptr<ProcSystemStats> statsSource;
    std::unique_ptr<SystemStatsManager> systemStats;

    std::unique_ptr<QtHttpClient> http;
    std::unique_ptr<GeoClueLocation> location;
    std::unique_ptr<LazyReverseGeocoder> geocoder;
    std::unique_ptr<NetworkManagerWiFi> wifi;
    std::unique_ptr<WeatherManager> weather;

    std::unique_ptr<LazyCamera> camera;
    std::unique_ptr<WebcamManager> webcam;

    std::unique_ptr<ReadoutSources> readouts;
    std::unique_ptr<BreakoutGame> game;
    std::unique_ptr<LiveClosedSources> closedSources;

    std::unique_ptr<X11PointerEvents> pointer;
    std::unique_ptr<X11DragProbe> dragProbe;
    std::unique_ptr<MouseTracker> mouseTracker;

    GioInstalledApplications installedApplications;
    std::unique_ptr<ScriptlessMediaStatus> mediaStatus;
    std::unique_ptr<X11NotchPanelFactory> panels;
    std::unique_ptr<NotchWindowManager> windows;
    // What each panel shows; kept for the preview pictures.
    std::function<QWidget*(NotchViewModel&)> contentFactory;

    std::unique_ptr<DBusStatusItem> statusItem;
    std::unique_ptr<StatusBarController> statusBar;

    std::unique_ptr<PulseAudioOutput> audio;
    std::unique_ptr<X11MediaKeys> mediaKeys;
    std::unique_ptr<LinuxBacklight> backlight;
    std::unique_ptr<HUDManager> hud;
    HudStatusAdapter hudStatus;
};

StartupServices::StartupServices(Settings& settings, NotificationCenter& notifications, MainQueue& queue)
    : settings_(settings), notifications_(notifications), queue_(queue), parts_(std::make_unique<Parts>()) {
    parts_->hudStatus.makeWith([this]() -> HUDManager& { return hud(); });
}

StartupServices::~StartupServices() = default;

LongLivedServices StartupServices::longLived() {
    LongLivedServices services;
    services.systemActivityMonitor = [this] { activity().start(); };
    services.batteryManager = [this] { battery().start(); };
    services.bluetoothMonitor = [this] { bluetooth().start(); };
    services.musicManager = [this] { music().start(); };
    services.calendarManager = [this] {
        Parts& p = *parts_;
        p.calendarStore = std::make_unique<LazyCalendarStore>(queue_, [this]() -> std::unique_ptr<CalendarStore> {
            QString error;
            std::unique_ptr<CalendarStore> store = loadCalendarModule(modulesFolder(), queue_, &error);
            if (!store) qWarning("calendar: the calendar module did not load: %s", qPrintable(error));
            return store;
        });
        p.calendar = std::make_unique<CalendarManager>(*p.calendarStore, p.workspace, settings_, queue_, notifications_);
        p.calendar->start();
    };
    services.fullscreenMediaDetector = [this] {
        Parts& p = *parts_;
        if (!p.screens) p.screens = std::make_unique<QtScreens>();
        p.fullscreenProbe = std::make_unique<X11FullscreenProbe>(X11Connection::shared());
        p.fullscreen = std::make_unique<FullscreenMediaDetector>(
            FullscreenMediaDetector::Dependencies{settings_, queue_, *p.screens, *p.fullscreenProbe, *this, &music()});
        p.fullscreen->start();
    };
    const auto catcherServices = [this] {
        return FolderCatcherServices{settings_, notifications_, queue_, parts_->folderWatch, *this,
                                     [this](const QUrl& url) { return shelf().add(url, false); }};
    };
    services.screenshotWatcher = [this, catcherServices] {
        parts_->screenshots = std::make_unique<ScreenshotWatcher>(catcherServices());
        parts_->screenshots->start();
    };
    services.downloadWatcher = [this, catcherServices] {
        parts_->downloads = std::make_unique<DownloadWatcher>(catcherServices());
        parts_->downloads->start();
    };
    services.clipboardManager = [this] { clipboardHistory().start(); };
    services.notchWindowManager = [this] { windowManager().start(); };
    services.hudManager = [this] { hud().start(); };
    return services;
}

CommandLineModes StartupServices::modes(AppHost& host) {
    CommandLineModes modes;
    modes.checkFile = [this, &host](const QString& path) {
        isolated_ = true;
        const QStringList lines = FileAccessProbe::run(path, shelf(), parts_->bookmarks);
        host.writeOutput(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        host.exit(0);
    };
    modes.selfTest = [this, &host] {
        isolated_ = true;
        if (!parts_->screens) parts_->screens = std::make_unique<QtScreens>();
        runSelfTest({settings_, queue_, host, *parts_->screens,
                     [this](const QString& runFolder) { return startForSelfTest(runFolder); }});
    };
    return modes;
}

SelfTestSubjects StartupServices::startForSelfTest(const QString& runFolder) {
    selfTesting_ = true;
    selfTestFolder_ = runFolder;
    // Without a folder of its own the run's shelf files fail where the
    // folder could not be made, never land in the user's.
    isolatedShelfFolder_ = (runFolder.isEmpty() ? QDir::tempPath() + QStringLiteral("/tarnwick-selftest") : runFolder) +
                           QStringLiteral("/Shelf");
    LongLivedServices services = longLived();
    for (auto* start : {&services.musicManager, &services.batteryManager, &services.calendarManager,
                        &services.screenshotWatcher, &services.clipboardManager, &services.bluetoothMonitor})
        (*start)();
    Parts& p = *parts_;
    // Shows readings, takes no keys: never started here.
    HUDManager& levels = hud();
    NotchWindowManager& windows = windowManager();
    if (!p.game) p.game = std::make_unique<BreakoutGame>(settings_);
    if (!p.selfTestReport)
        p.selfTestReport = std::make_unique<DiagnosticsReport>(diagnostics::builder(diagnosticsServices()), queue_.clock());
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
        .soundServerReached = [audio = p.audio.get()] { return audio && audio->isConnected(); },
        .scriptErrors = scriptRunner().errors(),
        .installedBrowsers = BrowserMediaController::supportedInstalledBrowsers(p.browserTabs, scriptRunner().isAvailable()),
        .locationAuthorization = [this] { return int(weather().authorization()); },
        // Read only: nothing asks for the camera.
        .cameraAuthorization = [this] { return int(webcam().authorizationStatus()); },
        .selectionRoundTrip = [](const QString& selection, const QString& text) -> std::optional<QString> {
            const auto read = x11SelectionRoundTrip(selection.toUtf8(), text.toUtf8());
            return read ? std::optional<QString>(QString::fromUtf8(*read)) : std::nullopt;
        },
    };
}

HudStatus& StartupServices::hudStatus() { return parts_->hudStatus; }

DiagnosticsServices StartupServices::diagnosticsServices() {
    DiagnosticsServices d{.settings = settings_};
    Parts* p = parts_.get();
    d.music = [p] { return p->music.get(); };
    d.calendar = [p] { return p->calendar.get(); };
    // Whether there is a camera is read from the device nodes: no camera starts.
    d.webcam = [this] { return &webcam(); };
    d.weather = [p] { return p->weather.get(); };
    d.activity = [p] { return p->activity.get(); };
    d.focus = [p] { return p->focus.get(); };
    d.hud = [p] { return p->hud.get(); };
    // Reading the levels starts nothing.
    d.backlight = [this] { return &backlight(); };
    d.scriptFailures = [p] {
        std::vector<ScriptFailure> failures;
        if (!p->scriptRunner) return failures;
        for (const ScriptErrors::Failure& f : p->scriptRunner->errors().current())
            failures.push_back({f.application, f.message, QDateTime::fromMSecsSinceEpoch(qint64(f.date * 1000))});
        return failures;
    };
    d.scriptEngineAvailable = [p] { return p->scriptEngine && p->scriptEngine->isAvailable(); };
    return d;
}

bool StartupServices::renderPreview(const QString& folder, QString* error) {
    if (!PreviewRenderer::prepareFolder(folder, error)) return false;
    // 2026-08-01 10:24:11 UTC: every run draws the same clock and agenda day.
    // Nothing advances it: only what is due now runs, on a clock that stands still.
    ManualMainQueue frozen;
    frozen.manualClock().wall = 1785579851.0;
    StartupServices stage(settings_, notifications_, frozen);
    return stage.drawPreview(folder, frozen, error);
}

bool StartupServices::drawPreview(const QString& folder, ManualMainQueue& frozen, QString* error) {
    Parts& p = *parts_;
    auto readouts = std::make_unique<PreviewReadouts>();
    PreviewReadouts& sampleReadouts = *readouts;
    p.readouts = std::move(readouts);
    p.game = std::make_unique<BreakoutGame>(settings_, previewGameSeed);
    // Never started: the shelf neither loads nor expires anything.
    p.thumbnails = std::make_unique<FreedesktopThumbnails>(queue_);
    p.shelf = std::make_unique<ShelfManager>(settings_, queue_, p.files, p.bookmarks, *p.thumbnails);
    // The agenda column shows the sample agenda: no calendar store is asked.
    settings_.set(key::showSampleAgenda, true);
    p.calendarStore = std::make_unique<LazyCalendarStore>(queue_, [] { return std::unique_ptr<CalendarStore>(); });
    p.calendar = std::make_unique<CalendarManager>(*p.calendarStore, p.workspace, settings_, queue_, notifications_);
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
                                                          parts.music.get(), parts.focus.get(), &parts.haptics});
            },
        .makeContent = p.contentFactory,
        .settle = [&frozen] { frozen.runPending(); },
        .now = queue_.clock().now(),
    };
    return PreviewRenderer::render(folder, stage, error);
}

HUDManager& StartupServices::hud() {
    Parts& p = *parts_;
    if (!p.hud) {
        p.audio = std::make_unique<PulseAudioOutput>(queue_);
        p.mediaKeys = std::make_unique<X11MediaKeys>(X11Connection::shared());
        p.hud = std::make_unique<HUDManager>(
            HUDManager::Services{settings_, queue_, *this, *p.mediaKeys, *p.audio, backlight()});
        p.hudStatus.attach(p.hud.get());
    }
    return *p.hud;
}

Backlight& StartupServices::backlight() {
    Parts& p = *parts_;
    if (!p.backlight) p.backlight = std::make_unique<LinuxBacklight>(QDBusConnection::systemBus());
    return *p.backlight;
}

// logind, UPower and BlueZ are found on the system bus, the screensaver on the session bus.
SystemActivityMonitor& StartupServices::activity() {
    Parts& p = *parts_;
    if (!p.activity) {
        p.activityEvents = std::make_unique<LogindActivityEvents>();
        p.activity = std::make_unique<SystemActivityMonitor>(*p.activityEvents);
    }
    return *p.activity;
}

// Both announce on the notches the windows show.
BatteryManager& StartupServices::battery() {
    Parts& p = *parts_;
    if (!p.battery) {
        p.powerSources = std::make_unique<UPowerPowerSources>();
        p.battery = std::make_unique<BatteryManager>(*p.powerSources, settings_, queue_, *this);
    }
    return *p.battery;
}

BluetoothMonitor& StartupServices::bluetooth() {
    Parts& p = *parts_;
    if (!p.bluetooth) {
        p.pairedDevices = std::make_unique<BluezBluetooth>();
        p.bluetooth = std::make_unique<BluetoothMonitor>(*p.pairedDevices, settings_, queue_, *this);
    }
    return *p.bluetooth;
}

SystemStatsManager& StartupServices::systemStats() {
    Parts& p = *parts_;
    if (!p.systemStats) {
        p.statsSource = std::make_unique<ProcSystemStats>();
        p.systemStats = std::make_unique<SystemStatsManager>(*p.statsSource, queue_);
    }
    return *p.systemStats;
}

MusicManager& StartupServices::music() {
    Parts& p = *parts_;
    if (!p.music) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        p.nowPlaying = std::make_unique<MprisNowPlaying>(bus, queue_, std::make_unique<ArtworkFetch>());
        p.mediaSources = std::make_unique<SystemMediaSourceFactory>(*p.nowPlaying, queue_);
        p.scriptArtworkFetch = std::make_unique<ArtworkFetch>();
        p.scriptArtwork = std::make_unique<FetchArtworkDownloads>(*p.scriptArtworkFetch, queue_);
        p.mediaSources->useScripts(ScriptSources{scriptRunner(), p.browserTabs, *p.scriptArtwork,
                                                 [] { return SystemActivityMonitor::isScreenIdle(); }});
        p.apps = std::make_unique<LinuxApps>(bus);
        p.music = std::make_unique<MusicManager>(settings_, queue_, notifications_, *this, *p.mediaSources, *p.apps);
    }
    return *p.music;
}

// Made with its first user, the playback owner.
AppleScriptRunner& StartupServices::scriptRunner() {
    Parts& p = *parts_;
    if (!p.scriptRunner) {
        p.scriptEngine = std::make_unique<UnavailableScriptEngine>(queue_);
        p.scriptRunner = std::make_unique<AppleScriptRunner>(*p.scriptEngine, queue_.clock());
    }
    return *p.scriptRunner;
}

BrowserScriptAccess& StartupServices::browserScriptAccess() {
    Parts& p = *parts_;
    if (!p.browserScriptAccess) {
        p.browserScriptAccess = std::make_unique<BrowserScriptAccess>(BrowserScriptAccess::Services{
            scriptRunner(), p.browserTabs, p.accessibility, queue_, [this] {
                if (MediaController* source = parts_->music ? parts_->music->controller() : nullptr) source->refresh();
            }});
    }
    return *p.browserScriptAccess;
}

ShelfManager& StartupServices::shelf() {
    Parts& p = *parts_;
    if (!p.shelf) {
        p.thumbnails = std::make_unique<FreedesktopThumbnails>(queue_);
        p.shelf = std::make_unique<ShelfManager>(settings_, queue_, p.files, p.bookmarks, *p.thumbnails,
                                                 isolatedShelfFolder_);
        // Expiry deletes the shelf's own files, which the records on disk still name.
        p.shelf->start(isolated_ ? ShelfManager::Expiry::off : ShelfManager::Expiry::follows);
    }
    return *p.shelf;
}

ClipboardManager& StartupServices::clipboardHistory() {
    Parts& p = *parts_;
    if (!p.clipboardHistory) {
        p.clipboard = std::make_unique<X11Clipboard>(queue_);
        p.frontmost = std::make_unique<X11FrontmostApp>();
        p.clipboardHistory = std::make_unique<ClipboardManager>(settings_, queue_, *p.clipboard, *p.frontmost, shelf());
    }
    return *p.clipboardHistory;
}

FocusManager& StartupServices::focus() {
    Parts& p = *parts_;
    if (!p.focus) {
        p.appWindows = std::make_unique<XcbAppWindows>();
        // Looked up when a session asks, so the focus timer never makes the
        // playback owner itself. The self test's sessions leave music alone.
        p.focusMusic = std::make_unique<FunctionMusicControl>(
            [this] { return !selfTesting_ && parts_->music && parts_->music->track().isPlaying; },
            [this] {
                if (!selfTesting_ && parts_->music) parts_->music->togglePlayPause();
            });
        AppWindows& hider = selfTesting_ ? static_cast<AppWindows&>(p.noAppWindows) : *p.appWindows;
        FocusServices services{settings_, queue_, *this, *p.focusMusic, p.shortcuts, hider, scriptRunner(), p.browserTabs};
        if (selfTesting_)
            services.blockedPagePath =
                selfTestFolder_.isEmpty() ? QString() : QDir(selfTestFolder_).filePath(QStringLiteral("blocked.html"));
        p.focus = std::make_unique<FocusManager>(std::move(services));
    }
    return *p.focus;
}

void StartupServices::completeSettingsServices(SettingsServices& pages) {
    Parts& p = *parts_;
    if (!p.mediaStatus) p.mediaStatus = std::make_unique<ScriptlessMediaStatus>(&music());
    pages.shelf = &shelf();
    pages.clipboard = p.clipboardHistory.get();
    pages.focus = &focus();
    pages.applications = &p.installedApplications;
    pages.bluetooth = &bluetooth();
    pages.camera = &webcam();
    pages.calendar = p.calendar.get();
    pages.media = p.mediaStatus.get();
    pages.systemClipboard = p.clipboard.get();
    pages.queue = &queue_;
}

NotchWindowManager& StartupServices::windowManager() {
    Parts& p = *parts_;
    if (!p.windows) {
        if (!p.screens) p.screens = std::make_unique<QtScreens>();
        // One connection for both, so a press is always seen before its drag.
        auto x11 = std::make_shared<X11Connection>();
        p.pointer = std::make_unique<X11PointerEvents>(x11);
        p.dragProbe = std::make_unique<X11DragProbe>(x11);
        p.mouseTracker = std::make_unique<MouseTracker>(*p.pointer, *p.dragProbe, settings_, queue_);
        MusicManager& track = music();
        FocusManager& focusFeed = focus();
        if (!p.readouts)
            p.readouts = std::make_unique<MonitorReadouts>(
                battery(), systemStats(), bluetooth(), weather(), [this] { return parts_->downloads.get(); },
                [this] { return parts_->screenshots.get(); });
        p.closedSources = std::make_unique<LiveClosedSources>(
            track, focusFeed, [this] { return parts_->calendar.get(); }, p.workspace, *p.readouts);
        p.previewer = std::make_unique<DBusFilePreviewer>(QDBusConnection::sessionBus());
        p.shelfPane = std::make_unique<ShelfPane>(ShelfPaneServices{
            shelf(), settings_, queue_, p.workspace, *p.previewer,
            [this]() -> Clipboard& {
                if (!parts_->clipboard) parts_->clipboard = std::make_unique<X11Clipboard>(queue_);
                return *parts_->clipboard;
            },
            &RenamePromptDialog::run, [] { return QGuiApplication::queryKeyboardModifiers(); }});
        auto makeContent = [this, &track, &focusFeed](NotchViewModel& viewModel) -> QWidget* {
            auto* content = new NotchContentWidget(viewModel, settings_, queue_);
            content->follow(parts_->shelf.get());
            content->follow(&track);
            content->followPosition(track);
            content->follow(&focusFeed);
            content->follow(parts_->readouts.get());
            if (parts_->calendar) content->follow(parts_->calendar.get());
            content->setArtworkColor([&track] { return track.artworkColor(); });
            content->setClosedContent(ClosedNotchView::builder(*parts_->closedSources, settings_, queue_));
            OpenNotchParts open;
            open.music = &track;
            open.openSettings = [this] {
                if (showSettings_) showSettings_();
            };
            open.openMediaSettings = open.openSettings;
            // The same readings the collapsed notch shows (samples in the previews).
            open.battery = [this] {
                const BatteryReadoutState s = parts_->readouts->battery();
                return BatteryReading{s.hasBattery,  s.level,          s.isCharging,     s.isPluggedIn,
                                      s.percentageText, s.timeRemainingText, s.indicatorColor};
            };
            open.pages[NotchTab::shelf] = [pane = parts_->shelfPane.get()](ui::BuildContext& context,
                                                                          const NotchEnvironment& env) {
                return pane->view(context, env.viewModel);
            };
            open.pages[NotchTab::focus] = [&focusFeed](ui::BuildContext& context, const NotchEnvironment& env) {
                return env.settings ? FocusView::view(context, focusFeed, *env.settings) : ui::Node();
            };
            // One game for every notch; each showing board steers it with its own pointer observer.
            if (!parts_->game) parts_->game = std::make_unique<BreakoutGame>(settings_);
            open.pages[NotchTab::game] = [game = parts_->game.get(), tracker = parts_->mouseTracker.get(), &focusFeed,
                                          content](ui::BuildContext& context, const NotchEnvironment& env) -> ui::Node {
                if (!env.settings) return {};
                if (focusFeed.isActive())
                    return gameBlockedDuringFocus(context, focusFeed.compactRemainingText(),
                                                  curveOf(animation::notchContent), [vm = env.viewModel] {
                                                      if (vm) vm->setCurrentTab(NotchTab::focus);
                                                  });
                const auto toScreen = [content](QRectF r) { return QRectF(content->mapToGlobal(r.topLeft()), r.size()); };
                return GameView::body({*game, *env.settings, *tracker, toScreen}, context);
            };
            if (ClipboardManager* history = parts_->clipboardHistory.get()) {
                content->follow(history);
                open.pages[NotchTab::clipboard] = [history](ui::BuildContext&, const NotchEnvironment& env) {
                    return env.settings ? ClipboardView::view(*history, *env.settings) : ui::Node();
                };
            }
            if (CalendarManager* calendar = parts_->calendar.get()) {
                open.calendar = [calendar](ui::BuildContext& context, const NotchEnvironment& env) {
                    return env.settings ? CalendarPane::view(context, *calendar, *env.settings) : ui::Node();
                };
            }
            // No camera service yet: the mirror says so.
            WebcamManager& camera = webcam();
            content->follow(&camera);
            repaintOnCameraFrames(camera, content->host());
            open.mirror = [&camera](ui::BuildContext&, const NotchEnvironment& env) {
                if (!env.settings) return ui::Node();
                const MirrorCamera mirror{camera.isRunning(), camera.hasCamera(), [&camera] { return cameraPreview(camera); },
                                          [&camera] { camera.start(); }, [&camera] { camera.stop(); }};
                return MirrorPane::view(mirror, *env.settings);
            };
            content->setOpenContent(OpenNotchView::builder(std::move(open)));
            return content;
        };
        p.contentFactory = makeContent;
        p.panels = std::make_unique<X11NotchPanelFactory>(settings_, queue_, makeContent);
        auto makeViewModel = [this, &track, &focusFeed](const ScreenInfo* screen) {
            Parts& parts = *parts_;
            auto viewModel = std::make_unique<NotchViewModel>(
                screen, NotchViewModel::Dependencies{settings_, queue_, notifications_, *parts.screens, &track,
                                                     &focusFeed, &parts.haptics});
            // A new notch is brought in line with the fullscreen windows.
            if (parts.fullscreen) parts.fullscreen->viewModelsChanged();
            return viewModel;
        };
        auto shelfDrop = [this](const PasteboardSnapshot& contents) { return shelf().addContents(contents); };
        p.windows = std::make_unique<NotchWindowManager>(NotchWindowManager::Dependencies{
            settings_, notifications_, queue_, *p.screens, *p.mouseTracker, *p.panels, makeViewModel, shelfDrop});
    }
    return *p.windows;
}

void StartupServices::makeStatusBar(bool show, AppCommands commands) {
    Parts& p = *parts_;
    StatusBarController::Sources sources;
    sources.track = [this] { return music().track(); };
    sources.batteryLevel = [this] {
        BatteryManager& b = battery();
        return b.hasBattery() ? std::optional<double>(b.level()) : std::nullopt;
    };
    sources.focusIsActive = [this] { return focus().isActive(); };
    sources.focusRemainingText = [this] { return focus().remainingText(); };
    sources.focusCompactRemainingText = [this] { return focus().compactRemainingText(); };
    sources.agenda = [this] { return parts_->calendar ? parts_->calendar->items() : std::vector<AgendaItem>{}; };
    sources.shelfCount = [this] { return int(shelf().items().size()); };
    sources.startFocus = [this](qint64 minutes) { focus().start(minutes); };
    sources.stopFocus = [this] { focus().stop(); };
    sources.clearShelf = [this] { shelf().clear(); };
    sources.openSettings = std::move(commands.openSettings);
    sources.restart = std::move(commands.restart);
    sources.quit = std::move(commands.quit);
    p.statusItem = std::make_unique<DBusStatusItem>(queue_);
    p.statusBar = std::make_unique<StatusBarController>(*p.statusItem, settings_, notifications_, queue_, sources);
    if (show) p.statusBar->start();
}

void StartupServices::stopPointerTracking() {
    if (parts_->mouseTracker) parts_->mouseTracker->stop();
}

WeatherManager& StartupServices::weather() {
    Parts& p = *parts_;
    if (!p.weather) {
        const QDBusConnection bus = QDBusConnection::systemBus();
        p.http = std::make_unique<QtHttpClient>();
        p.location = std::make_unique<GeoClueLocation>(bus, queue_, appId);
        p.geocoder = std::make_unique<LazyReverseGeocoder>([this]() -> std::unique_ptr<ReverseGeocoder> {
            QString error;
            std::unique_ptr<ReverseGeocoder> geocoder = loadGeocodeModule(modulesFolder(), queue_, &error);
            if (!geocoder) qWarning("weather: the geocoding module did not load: %s", qPrintable(error));
            return geocoder;
        });
        p.wifi = std::make_unique<NetworkManagerWiFi>(bus);
        p.weather = std::make_unique<WeatherManager>(WeatherManager::Dependencies{
            queue_, *p.location, *p.geocoder, *p.http, *p.wifi,
            [] { openDesktopSettingsPanel(QStringLiteral("location")); }});
    }
    return *p.weather;
}

WebcamManager& StartupServices::webcam() {
    Parts& p = *parts_;
    if (!p.webcam) {
        p.camera = std::make_unique<LazyCamera>([] {
            QString error;
            std::unique_ptr<Camera> camera = loadCameraModule(modulesFolder(), &error);
            if (!camera) qWarning("camera: the camera module did not load: %s", qPrintable(error));
            return camera;
        });
        p.webcam = std::make_unique<WebcamManager>(*p.camera);
    }
    return *p.webcam;
}

void StartupServices::stopCamera() {
    if (parts_->webcam) parts_->webcam->stopAll();
}

std::vector<NotchViewModel*> StartupServices::viewModels() const {
    return parts_->windows ? parts_->windows->viewModels() : std::vector<NotchViewModel*>{};
}

NotchViewModel* StartupServices::activeViewModel() const {
    return parts_->windows ? parts_->windows->activeViewModel() : nullptr;
}

} // namespace tw
