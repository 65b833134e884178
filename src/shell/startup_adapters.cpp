/*
 * Chooses the concrete adapter behind each port and returns it as a unique_ptr to the interface,
 * so callers never name an X11, D-Bus or module class. Adapters that live in a run-time module are
 * mostly wrapped in a Lazy class holding a loader closure; a loader that fails warns and returns
 * null to that wrapper. The sound module is the exception and loads inside its factory. Several
 * X11 adapters draw on X11Connection::shared, which keepDisplayForWatchers supplies with the
 * already open connection, so that call belongs before theirs.
 */
#include "shell/startup_adapters.h"

#include "core/app_identity.h"
#include "platform/calendar_module.h"
#include "platform/camera_module.h"
#include "platform/dbus/bluez_bluetooth.h"
#include "platform/dbus/dbus_file_previewer.h"
#include "platform/dbus/dbus_status_item.h"
#include "platform/dbus/file_reveal.h"
#include "platform/dbus/geoclue_location.h"
#include "platform/dbus/linux_apps.h"
#include "platform/dbus/linux_backlight.h"
#include "platform/dbus/logind_activity_events.h"
#include "platform/dbus/mpris_now_playing.h"
#include "platform/dbus/networkmanager_wifi.h"
#include "platform/dbus/upower_power_sources.h"
#include "platform/gio_module.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/freedesktop_thumbnails.h"
#include "platform/linux/inotify_folder_watch.h"
#include "platform/linux/local_file_ops.h"
#include "platform/linux/proc_system_stats.h"
#include "platform/module_entry.h"
#include "platform/network_module.h"
#include "platform/qt/compositor_work_areas.h"
#include "platform/qt/lazy_calendar_store.h"
#include "platform/qt/lazy_camera.h"
#include "platform/qt/lazy_desktop_adapters.h"
#include "platform/qt/lazy_http_client.h"
#include "platform/qt/lazy_reverse_geocoder.h"
#include "platform/qt/qt_artwork_fetch.h"
#include "platform/qt/qt_screens.h"
#include "platform/sound_module.h"
#include "platform/unavailable/unavailable_accessibility.h"
#include "platform/unavailable/unavailable_app_windows.h"
#include "platform/unavailable/unavailable_audio_output.h"
#include "platform/unavailable/unavailable_browser_tabs.h"
#include "platform/unavailable/unavailable_haptics.h"
#include "platform/unavailable/unavailable_script_engine.h"
#include "platform/unavailable/unavailable_shortcut_runner.h"
#include "platform/x11/x11_app_windows.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_drag_probe.h"
#include "platform/x11/x11_frontmost_app.h"
#include "platform/x11/x11_fullscreen_probe.h"
#include "platform/x11/x11_media_keys.h"
#include "platform/x11/x11_panel_screens.h"
#include "platform/x11/x11_pointer_events.h"
#include "platform/x11/x11_private_selection.h"
#include "platform/x11/x11_window_activation.h"
#include "shell/x11_notch_panel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <utility>
#include <xcb/xfixes.h>

namespace tw::adapters {

namespace {
// Worked out at each load rather than kept. applicationDirPath needs a living QCoreApplication, so
// no loader may run before one exists.
QString modulesFolder() { return moduleFolder(QCoreApplication::applicationDirPath()); }

// Each call makes a separate client with its own size limit: the covers pass QtArtworkFetch's
// limit, httpClient the default one. The limit is captured by value because the loader runs after
// this function has returned.
std::unique_ptr<HttpClient> webClient(MainQueue& queue, qint64 maximumBytes) {
    return std::make_unique<LazyHttpClient>(
        queue, QStringLiteral("the network module did not load"), [maximumBytes]() -> std::unique_ptr<HttpClient> {
            QString error;
            std::unique_ptr<HttpClient> client =
                loadNetworkModule(modulesFolder(), defaultHttpTimeoutMs, maximumBytes, &error);
            // Said once, though the weather and the covers each ask.
            static bool told = false;
            // The && stops before the exchange when a client was made, so a success leaves the
            // flag alone. On the first failure exchange returns false and sets true, so the
            // warning prints; on later ones it returns true and nothing prints.
            if (!client && !std::exchange(told, true))
                qWarning("network: the network module did not load: %s", qPrintable(error));
            return client;
        });
}

std::unique_ptr<ArtworkFetch> webArtworkFetch(MainQueue& queue) {
    return std::make_unique<QtArtworkFetch>(webClient(queue, QtArtworkFetch::defaultMaximumBytes));
}

// The desktop's three adapters share the GIO module: a failed load is said once.
void gioModuleFailed(const QString& error) {
    // The flag sits in this plain function because a static inside the template below would exist
    // once per Port, and one missing module could then be reported three times.
    static bool told = false;
    if (!std::exchange(told, true)) qWarning("desktop: the GIO module did not load: %s", qPrintable(error));
}

// Port is deduced from the loader's return type, so passing &loadGioWorkspace yields a factory for
// Workspace. The closure holds just the function pointer, which keeps it copyable as std::function
// demands. A null result is passed on after the warning, and every call of the closure tries the
// load again.
template <typename Port>
std::function<std::unique_ptr<Port>()> fromGioModule(std::unique_ptr<Port> (*load)(const QString&, QString*)) {
    return [load] {
        QString error;
        std::unique_ptr<Port> made = load(modulesFolder(), &error);
        if (!made) gioModuleFailed(error);
        return made;
    };
}
} // namespace

// These five factories return an Unavailable adapter instead of null, so a service can hold and
// call the port without checking for it.
std::unique_ptr<Haptics> haptics() { return std::make_unique<UnavailableHaptics>(); }
std::unique_ptr<Accessibility> accessibility() { return std::make_unique<UnavailableAccessibility>(); }
std::unique_ptr<BrowserTabs> browserTabs() { return std::make_unique<UnavailableBrowserTabs>(); }
std::unique_ptr<ScriptEngine> scriptEngine(MainQueue& queue) { return std::make_unique<UnavailableScriptEngine>(queue); }
std::unique_ptr<ShortcutRunner> shortcutRunner() { return std::make_unique<UnavailableShortcutRunner>(); }

// Takes ownership of the connection. The requests are sent first and the connection handed on
// last, because moving it away leaves `held` empty and held.get() would then give null.
void keepDisplayForWatchers(X11Connection::DisplayHold held) {
    // Without a connection there is nothing to prefetch on or to hand over, and the xcb calls
    // below need a real one.
    if (!held) return;
    // Each answer waited for alone is a round trip before the first panel.
    xcb_prefetch_extension_data(held.get(), &xcb_xfixes_id);
    prefetchXWaylandCheck(held.get());
    std::vector<QByteArray> names = X11PanelScreens::atomNames();
    // The names of all three users go into one list, so they can be asked for together. A watcher
    // that gains an atom needs no change here as long as its atomNames lists it.
    for (const auto& more : {X11DragProbe::atomNames(), X11NotchPanel::atomNames()})
        names.insert(names.end(), more.begin(), more.end());
    X11Connection::keepForShared(std::move(held), names);
}

// Layers three sources: Qt's own screens, the shared X connection, and the compositor socket named
// by the environment. The socket path may be empty, which screensAwaitCompositor reads as no
// compositor to wait for.
std::unique_ptr<Screens> desktopScreens(MainQueue& queue) {
    return std::make_unique<X11PanelScreens>(std::make_unique<QtScreens>(), X11Connection::shared(queue),
                                             CompositorWorkAreas::socketFromEnvironment());
}

std::unique_ptr<Screens> plainScreens() { return std::make_unique<QtScreens>(); }

std::unique_ptr<FullscreenProbe> fullscreenProbe(MainQueue& queue) {
    return std::make_unique<X11FullscreenProbe>(X11Connection::shared(queue));
}

// The player source gets its own artwork fetch, and with it its own lazy web client, independent
// of the one artworkFetch hands out.
std::unique_ptr<NowPlaying> nowPlaying(MainQueue& queue) {
    return std::make_unique<MprisNowPlaying>(QDBusConnection::sessionBus(), queue, webArtworkFetch(queue));
}

std::unique_ptr<ArtworkFetch> artworkFetch(MainQueue& queue) { return webArtworkFetch(queue); }
std::unique_ptr<Apps> apps() { return std::make_unique<LinuxApps>(QDBusConnection::sessionBus()); }

// Nothing is loaded here; the wrapper receives a closure that loads the GIO module when called.
// desktopSettings and installedApplications work the same way.
std::unique_ptr<Workspace> workspace() { return std::make_unique<LazyWorkspace>(fromGioModule(&loadGioWorkspace)); }

// The loader keeps a reference to the queue and may run long after this returns, so the queue must
// outlive the store. The same holds for the geocoder and the camera below.
std::unique_ptr<CalendarStore> calendarStore(MainQueue& queue) {
    return std::make_unique<LazyCalendarStore>(queue, [&queue]() -> std::unique_ptr<CalendarStore> {
        QString error;
        std::unique_ptr<CalendarStore> store = loadCalendarModule(modulesFolder(), queue, &error);
        if (!store) qWarning("calendar: the calendar module did not load: %s", qPrintable(error));
        return store;
    });
}

// The loader's constant null takes the same path through LazyCalendarStore as a failed load, but
// without the warning, since here it is intended.
std::unique_ptr<CalendarStore> noCalendarStore(MainQueue& queue) {
    return std::make_unique<LazyCalendarStore>(queue, [] { return std::unique_ptr<CalendarStore>(); });
}

std::unique_ptr<AppWindows> appWindows() { return std::make_unique<X11AppWindows>(); }
std::unique_ptr<AppWindows> noAppWindows() { return std::make_unique<UnavailableAppWindows>(); }

std::unique_ptr<FileOps> files() { return std::make_unique<LocalFileOps>(); }
std::unique_ptr<Bookmarks> bookmarks() { return std::make_unique<FileBookmarks>(); }
std::unique_ptr<Thumbnails> thumbnails(MainQueue& queue) { return std::make_unique<FreedesktopThumbnails>(queue); }

std::unique_ptr<FilePreviewer> filePreviewer() {
    return std::make_unique<DBusFilePreviewer>(QDBusConnection::sessionBus());
}

std::unique_ptr<FolderWatch> folderWatch() { return std::make_unique<InotifyFolderWatch>(); }
std::unique_ptr<DesktopSettings> desktopSettings() {
    return std::make_unique<LazyDesktopSettings>(fromGioModule(&loadGioDesktopSettings));
}
std::unique_ptr<Clipboard> clipboard(MainQueue& queue) { return std::make_unique<X11Clipboard>(queue); }
std::unique_ptr<FrontmostApp> frontmostApp(MainQueue& queue) { return std::make_unique<X11FrontmostApp>(queue); }
void revealFile(const QString& path) { revealInFileManager(path); }

std::optional<QByteArray> selectionRoundTrip(const QByteArray& selection, const QByteArray& text) {
    return x11SelectionRoundTrip(selection, text);
}

// logind, UPower and BlueZ are found on the system bus, the screensaver on the session bus.
std::unique_ptr<ActivityEvents> activityEvents(MainQueue& queue) {
    return std::make_unique<LogindActivityEvents>(queue);
}
std::unique_ptr<PowerSources> powerSources(MainQueue& queue) { return std::make_unique<UPowerPowerSources>(queue); }
std::unique_ptr<Bluetooth> pairedDevices(MainQueue& queue) { return std::make_unique<BluezBluetooth>(queue); }
std::unique_ptr<SystemStats> systemStats() { return std::make_unique<ProcSystemStats>(); }
std::unique_ptr<HttpClient> httpClient(MainQueue& queue) { return webClient(queue, defaultHttpMaximumBytes); }

// GeoClue identifies its clients by desktop id, which is why the application's id goes along with
// the system bus connection.
std::unique_ptr<Location> location(MainQueue& queue) {
    return std::make_unique<GeoClueLocation>(QDBusConnection::systemBus(), queue, appId);
}

// The wrapper itself is not given the queue, unlike the calendar's and the camera's; just the
// loader passes it to the module.
std::unique_ptr<ReverseGeocoder> reverseGeocoder(MainQueue& queue) {
    return std::make_unique<LazyReverseGeocoder>([&queue]() -> std::unique_ptr<ReverseGeocoder> {
        QString error;
        std::unique_ptr<ReverseGeocoder> geocoder = loadGeocodeModule(modulesFolder(), queue, &error);
        if (!geocoder) qWarning("weather: the geocoding module did not load: %s", qPrintable(error));
        return geocoder;
    });
}

std::unique_ptr<WiFi> wifi() { return std::make_unique<NetworkManagerWiFi>(QDBusConnection::systemBus()); }

std::unique_ptr<Camera> camera(MainQueue& queue) {
    return std::make_unique<LazyCamera>(queue, [&queue] {
        QString error;
        std::unique_ptr<Camera> camera = loadCameraModule(modulesFolder(), queue, &error);
        if (!camera) qWarning("camera: the camera module did not load: %s", qPrintable(error));
        return camera;
    });
}

// The result is never null: if the module fails to load, the error is logged and an
// UnavailableAudioOutput takes its place. No flag limits this warning, so every failed call logs
// again.
std::unique_ptr<AudioOutput> soundOutput(MainQueue& queue) {
    QString error;
    if (std::unique_ptr<AudioOutput> output = loadSoundModule(modulesFolder(), queue, &error)) return output;
    qWarning("sound: the sound module did not load: %s", qPrintable(error));
    return std::make_unique<UnavailableAudioOutput>();
}

std::unique_ptr<MediaKeys> mediaKeys(MainQueue& queue) {
    return std::make_unique<X11MediaKeys>(X11Connection::shared(queue));
}
std::unique_ptr<Backlight> backlight() { return std::make_unique<LinuxBacklight>(QDBusConnection::systemBus()); }

// The connection is looked up once and given to both, so they cannot end up on different ones. A
// braced list is evaluated left to right, so the event source is constructed before the drag
// probe.
PointerInput pointerInput(MainQueue& queue) {
    auto x11 = X11Connection::shared(queue);
    return {std::make_unique<X11PointerEvents>(x11), std::make_unique<X11DragProbe>(x11)};
}

// The content builder is moved into the factory, so whatever it captures by reference has to stay
// alive for as long as panels may be built.
std::unique_ptr<NotchPanelFactory> notchPanels(Settings& settings, MainQueue& queue,
                                               std::function<QWidget*(NotchViewModel&)> makeContent) {
    return std::make_unique<X11NotchPanelFactory>(settings, queue, std::move(makeContent));
}

// Uses the same lookup as desktopScreens, so the answer matches the socket those screens were
// given. Change both together, or a caller could wait for an answer that no one asked for.
bool screensAwaitCompositor() { return !CompositorWorkAreas::socketFromEnvironment().isEmpty(); }

std::unique_ptr<DBusStatusItem> statusItem(MainQueue& queue) { return std::make_unique<DBusStatusItem>(queue); }
std::unique_ptr<InstalledApplications> installedApplications() {
    return std::make_unique<LazyInstalledApplications>(fromGioModule(&loadGioInstalledApplications));
}
std::unique_ptr<WindowActivation> windowActivation() { return std::make_unique<X11WindowActivation>(); }

} // namespace tw::adapters
