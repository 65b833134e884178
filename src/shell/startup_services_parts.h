#pragma once

// What the running application is made of, for the files that wire it.

#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "agenda/focus_music_control.h"
#include "diagnostics/diagnostics_report.h"
#include "game/breakout_game.h"
#include "media/apple_script_runner.h"
#include "media/artwork_downloads.h"
#include "media/browser_script_access.h"
#include "media/media_source_factory.h"
#include "media/music_manager.h"
#include "monitors/battery_manager.h"
#include "monitors/bluetooth_monitor.h"
#include "monitors/hud_manager.h"
#include "monitors/system_activity_monitor.h"
#include "monitors/system_stats_manager.h"
#include "monitors/weather_manager.h"
#include "monitors/webcam_manager.h"
#include "notch/fullscreen_media_detector.h"
#include "platform/accessibility.h"
#include "platform/app_windows.h"
#include "platform/artwork_fetch.h"
#include "platform/bookmarks.h"
#include "platform/browser_tabs.h"
#include "platform/dbus/bluez_bluetooth.h"
#include "platform/dbus/dbus_file_previewer.h"
#include "platform/dbus/dbus_status_item.h"
#include "platform/dbus/geoclue_location.h"
#include "platform/dbus/linux_apps.h"
#include "platform/dbus/linux_backlight.h"
#include "platform/dbus/logind_activity_events.h"
#include "platform/dbus/mpris_now_playing.h"
#include "platform/dbus/networkmanager_wifi.h"
#include "platform/dbus/upower_power_sources.h"
#include "platform/file_bookmarks.h"
#include "platform/file_ops.h"
#include "platform/folder_watch.h"
#include "platform/freedesktop_thumbnails.h"
#include "platform/gio/gio_desktop_settings.h"
#include "platform/gio/gio_installed_applications.h"
#include "platform/gio/linux_workspace.h"
#include "platform/haptics.h"
#include "platform/inotify_folder_watch.h"
#include "platform/installed_applications.h"
#include "platform/lazy_calendar_store.h"
#include "platform/lazy_camera.h"
#include "platform/lazy_reverse_geocoder.h"
#include "platform/local_file_ops.h"
#include "platform/proc_system_stats.h"
#include "platform/pulse/pulse_audio_output.h"
#include "platform/qt_http_client.h"
#include "platform/qt_screens.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_panel_screens.h"
#include "platform/script_engine.h"
#include "platform/shortcut_runner.h"
#include "platform/thumbnails.h"
#include "platform/unavailable_accessibility.h"
#include "platform/unavailable_app_windows.h"
#include "platform/unavailable_browser_tabs.h"
#include "platform/unavailable_haptics.h"
#include "platform/unavailable_script_engine.h"
#include "platform/unavailable_shortcut_runner.h"
#include "platform/x11/x11_app_windows.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_drag_probe.h"
#include "platform/x11/x11_frontmost_app.h"
#include "platform/x11/x11_fullscreen_probe.h"
#include "platform/x11/x11_media_keys.h"
#include "platform/x11/x11_pointer_events.h"
#include "platform/x11/x11_window_activation.h"
#include "settings/media_status.h"
#include "settings/settings_navigation.h"
#include "settings/settings_services.h"
#include "settings/settings_window.h"
#include "shelf/clipboard_manager.h"
#include "shelf/download_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/shelf_manager.h"
#include "shell/hud_status_adapter.h"
#include "shell/tray_host_status_adapter.h"
#include "shell/mouse_tracker.h"
#include "shell/notch_window_manager.h"
#include "shell/startup_services.h"
#include "shell/status_bar_controller.h"
#include "shell/x11_notch_panel.h"
#include "views/closed/live_closed_sources.h"
#include "views/shelf/shelf_pane.h"

namespace tw {

// Where the loaded modules are, beside the executable.
QString modulesFolder();

// Declared in the order they may be made; destroyed the other way round, so
// the windows go before the services their view models follow.
// The screens with the desktop's top panel as the window manager reports it.
inline std::unique_ptr<Screens> desktopScreens() {
    return std::make_unique<X11PanelScreens>(std::make_unique<QtScreens>(), X11Connection::shared());
}

struct StartupServices::Parts {
    UnavailableHaptics haptics;
    std::unique_ptr<UnavailableScriptEngine> scriptEngine;
    // Every script goes through the one runner: media sources, page access, website blocking.
    std::unique_ptr<AppleScriptRunner> scriptRunner;
    UnavailableAccessibility accessibility;
    UnavailableBrowserTabs browserTabs;
    std::unique_ptr<Screens> screens;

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
    GioDesktopSettings desktopSettings;
    std::unique_ptr<ScreenshotWatcher> screenshots;
    std::unique_ptr<DownloadWatcher> downloads;

    std::unique_ptr<X11Clipboard> clipboard;
    std::unique_ptr<X11FrontmostApp> frontmost;
    std::unique_ptr<ClipboardManager> clipboardHistory;
    std::unique_ptr<DiagnosticsReport> selfTestReport;

    std::unique_ptr<FunctionMusicControl> focusMusic;
    UnavailableShortcutRunner shortcuts;
    std::unique_ptr<X11AppWindows> appWindows;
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
    TrayHostStatusAdapter trayHost;

    std::unique_ptr<PulseAudioOutput> audio;
    std::unique_ptr<X11MediaKeys> mediaKeys;
    std::unique_ptr<LinuxBacklight> backlight;
    std::unique_ptr<HUDManager> hud;
    HudStatusAdapter hudStatus;

    // One report for the settings page, "--diagnostics" and a later launch
    // that asks this instance for it.
    std::unique_ptr<DiagnosticsReport> diagnosticsReport;
    // The settings window, made unshown with the app's controls.
    std::unique_ptr<QtScreens> settingsScreens;
    std::unique_ptr<SettingsServices> settingsPages;
    std::unique_ptr<SettingsNavigation> settingsNavigation;
    std::unique_ptr<X11WindowActivation> windowActivation;
    std::unique_ptr<SettingsWindowController> settingsWindow;
};

} // namespace tw
