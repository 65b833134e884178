#pragma once

// What the running application is made of, for the files that wire it: each
// includes the headers of what it makes or reads. The adapters behind the
// ports come from startup_adapters.h.

#include "shell/hud_status_adapter.h"
#include "shell/startup_adapters.h"
#include "shell/startup_services.h"
#include "shell/tray_host_status_adapter.h"

#include <functional>
#include <memory>

namespace tw {

class BreakoutGame;
class CalendarManager;
class DownloadWatcher;
class FetchArtworkDownloads;
class FullscreenMediaDetector;
class FunctionMusicControl;
class LiveClosedSources;
class MouseTracker;
class ReadoutSources;
class ReportingWorkspace;
class ScreenshotWatcher;
class ScriptlessMediaStatus;
class SettingsNavigation;
class SettingsWindowController;
class ShelfPane;
class StatusBarController;
class SystemMediaSourceFactory;

// Declared in the order they may be made; destroyed the other way round, so
// the windows go before the services their view models follow. The ports
// made with the services are there from the start.
struct StartupServices::Parts {
    // Failures to open are announced on `notches`.
    explicit Parts(const NotchAnnouncements& notches);
    ~Parts();

    const std::unique_ptr<Haptics> haptics;
    std::unique_ptr<ScriptEngine> scriptEngine;
    // Every script goes through the one runner: media sources, page access, website blocking.
    std::unique_ptr<AppleScriptRunner> scriptRunner;
    const std::unique_ptr<Accessibility> accessibility;
    const std::unique_ptr<BrowserTabs> browserTabs;
    std::unique_ptr<Screens> screens;

    std::unique_ptr<NowPlaying> nowPlaying;
    std::unique_ptr<ArtworkFetch> scriptArtworkFetch;
    std::unique_ptr<FetchArtworkDownloads> scriptArtwork;
    std::unique_ptr<SystemMediaSourceFactory> mediaSources;
    std::unique_ptr<Apps> apps;
    std::unique_ptr<MusicManager> music;
    std::unique_ptr<BrowserScriptAccess> browserScriptAccess;

    std::unique_ptr<FullscreenProbe> fullscreenProbe;
    std::unique_ptr<FullscreenMediaDetector> fullscreen;

    // The desktop's own, and what every part opens through.
    const std::unique_ptr<Workspace> desktopWorkspace;
    const std::unique_ptr<ReportingWorkspace> workspace;
    std::unique_ptr<CalendarStore> calendarStore;
    std::unique_ptr<CalendarManager> calendar;

    const std::unique_ptr<FileOps> files;
    const std::unique_ptr<Bookmarks> bookmarks;
    std::unique_ptr<Thumbnails> thumbnails;
    std::unique_ptr<ShelfManager> shelf;
    std::unique_ptr<FilePreviewer> previewer;
    std::unique_ptr<ShelfPane> shelfPane;

    const std::unique_ptr<FolderWatch> folderWatch;
    const std::unique_ptr<DesktopSettings> desktopSettings;
    std::unique_ptr<ScreenshotWatcher> screenshots;
    std::unique_ptr<DownloadWatcher> downloads;

    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<FrontmostApp> frontmost;
    std::unique_ptr<ClipboardManager> clipboardHistory;
    std::unique_ptr<DiagnosticsReport> selfTestReport;

    std::unique_ptr<FunctionMusicControl> focusMusic;
    const std::unique_ptr<ShortcutRunner> shortcuts;
    std::unique_ptr<AppWindows> appWindows;
    std::unique_ptr<FocusManager> focus;

    std::unique_ptr<ActivityEvents> activityEvents;
    std::unique_ptr<SystemActivityMonitor> activity;
    std::unique_ptr<PowerSources> powerSources;
    std::unique_ptr<BatteryManager> battery;
    std::unique_ptr<Bluetooth> pairedDevices;
    std::unique_ptr<BluetoothMonitor> bluetooth;
    std::unique_ptr<SystemStats> statsSource;
    std::unique_ptr<SystemStatsManager> systemStats;

    std::unique_ptr<HttpClient> http;
    std::unique_ptr<Location> location;
    std::unique_ptr<ReverseGeocoder> geocoder;
    std::unique_ptr<WiFi> wifi;
    std::unique_ptr<WeatherManager> weather;

    std::unique_ptr<Camera> camera;
    std::unique_ptr<WebcamManager> webcam;

    std::unique_ptr<ReadoutSources> readouts;
    std::unique_ptr<BreakoutGame> game;
    std::unique_ptr<LiveClosedSources> closedSources;

    std::unique_ptr<PointerEvents> pointer;
    std::unique_ptr<DragProbe> dragProbe;
    std::unique_ptr<MouseTracker> mouseTracker;

    const std::unique_ptr<InstalledApplications> installedApplications;
    std::unique_ptr<ScriptlessMediaStatus> mediaStatus;
    std::unique_ptr<NotchPanelFactory> panels;
    std::unique_ptr<NotchWindowManager> windows;
    // What each panel shows; kept for the preview pictures.
    std::function<QWidget*(NotchViewModel&)> contentFactory;

    std::unique_ptr<DBusStatusItem> statusItem;
    std::unique_ptr<StatusBarController> statusBar;
    TrayHostStatusAdapter trayHost;

    std::unique_ptr<AudioOutput> audio;
    std::unique_ptr<MediaKeys> mediaKeys;
    std::unique_ptr<Backlight> backlight;
    std::unique_ptr<HUDManager> hud;
    HudStatusAdapter hudStatus;

    // One report for the settings page, "--diagnostics" and a later launch
    // that asks this instance for it.
    std::unique_ptr<DiagnosticsReport> diagnosticsReport;
    // The settings window, made unshown with the app's controls.
    std::unique_ptr<Screens> settingsScreens;
    std::unique_ptr<SettingsServices> settingsPages;
    std::unique_ptr<SettingsNavigation> settingsNavigation;
    std::unique_ptr<WindowActivation> windowActivation;
    std::unique_ptr<SettingsWindowController> settingsWindow;
};

} // namespace tw
