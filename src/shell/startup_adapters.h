#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

struct xcb_connection_t;

namespace tw {

class Accessibility;
class ActivityEvents;
class AppWindows;
class Apps;
class ArtworkFetch;
class AudioOutput;
class Backlight;
class Bluetooth;
class Bookmarks;
class BrowserTabs;
class CalendarStore;
class Camera;
class Clipboard;
class DesktopSettings;
class DBusStatusItem;
class DragProbe;
class FileOps;
class FilePreviewer;
class FolderWatch;
class FrontmostApp;
class FullscreenProbe;
class Haptics;
class HttpClient;
class InstalledApplications;
class Location;
class MainQueue;
class MediaKeys;
class NotchPanelFactory;
class NotchViewModel;
class NowPlaying;
class PointerEvents;
class PowerSources;
class ReverseGeocoder;
class Screens;
class ScriptEngine;
class Settings;
class ShortcutRunner;
class SystemStats;
class Thumbnails;
class WiFi;
class WindowActivation;
class Workspace;

// The Linux adapters behind the ports the services read: the one place that
// knows which program, bus or library answers each. The run-time modules
// (calendar, geocoding, camera, network, sound, desktop) load on first use
// from beside the executable.
namespace adapters {

// Hands the connection main held while Qt connected (X11Connection's
// DisplayHold) on to the display's watchers, with the atoms and extensions
// they ask for first already asked for.
void keepDisplayForWatchers(std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> held);
std::unique_ptr<Haptics> haptics();
std::unique_ptr<Accessibility> accessibility();
std::unique_ptr<BrowserTabs> browserTabs();
std::unique_ptr<ScriptEngine> scriptEngine(MainQueue& queue);
std::unique_ptr<ShortcutRunner> shortcutRunner();

// The screens with the desktop's top panel as the window manager reports it.
std::unique_ptr<Screens> desktopScreens(MainQueue& queue);
// Whether those screens learn of the room bars take from a compositor's
// answer, after they were first read (sway's, i3's IPC).
bool screensAwaitCompositor();
// The screens as Qt has them, panel or not.
std::unique_ptr<Screens> plainScreens();
std::unique_ptr<FullscreenProbe> fullscreenProbe(MainQueue& queue);

std::unique_ptr<NowPlaying> nowPlaying(MainQueue& queue);
std::unique_ptr<ArtworkFetch> artworkFetch(MainQueue& queue);
std::unique_ptr<Apps> apps();

std::unique_ptr<Workspace> workspace();
std::unique_ptr<CalendarStore> calendarStore(MainQueue& queue);
// A store that never loads one: the preview's agenda is a sample.
std::unique_ptr<CalendarStore> noCalendarStore(MainQueue& queue);
std::unique_ptr<AppWindows> appWindows();
// Hides nothing: the self test's focus sessions.
std::unique_ptr<AppWindows> noAppWindows();

std::unique_ptr<FileOps> files();
std::unique_ptr<Bookmarks> bookmarks();
std::unique_ptr<Thumbnails> thumbnails(MainQueue& queue);
std::unique_ptr<FilePreviewer> filePreviewer();
std::unique_ptr<FolderWatch> folderWatch();
std::unique_ptr<DesktopSettings> desktopSettings();
std::unique_ptr<Clipboard> clipboard(MainQueue& queue);
std::unique_ptr<FrontmostApp> frontmostApp(MainQueue& queue);
void revealFile(const QString& path);
// Puts `text` on the X selection `selection` and reads it back.
std::optional<QByteArray> selectionRoundTrip(const QByteArray& selection, const QByteArray& text);

std::unique_ptr<ActivityEvents> activityEvents(MainQueue& queue);
std::unique_ptr<PowerSources> powerSources(MainQueue& queue);
std::unique_ptr<Bluetooth> pairedDevices(MainQueue& queue);
std::unique_ptr<SystemStats> systemStats();
std::unique_ptr<HttpClient> httpClient(MainQueue& queue);
std::unique_ptr<Location> location(MainQueue& queue);
std::unique_ptr<ReverseGeocoder> reverseGeocoder(MainQueue& queue);
std::unique_ptr<WiFi> wifi();
std::unique_ptr<Camera> camera(MainQueue& queue);

// Loads the sound module then and there: called once the panels are up.
// Without the module no sound server is reached.
std::unique_ptr<AudioOutput> soundOutput(MainQueue& queue);
std::unique_ptr<MediaKeys> mediaKeys(MainQueue& queue);
std::unique_ptr<Backlight> backlight();

// Both on one connection, so a press is always seen before its drag.
struct PointerInput {
    std::unique_ptr<PointerEvents> events;
    std::unique_ptr<DragProbe> drags;
};
PointerInput pointerInput(MainQueue& queue);

std::unique_ptr<NotchPanelFactory> notchPanels(Settings& settings, MainQueue& queue,
                                               std::function<QWidget*(NotchViewModel&)> makeContent);
// The tray item; the self test reads what the desktop's panel shows of it.
std::unique_ptr<DBusStatusItem> statusItem(MainQueue& queue);
std::unique_ptr<InstalledApplications> installedApplications();
std::unique_ptr<WindowActivation> windowActivation();

} // namespace adapters
} // namespace tw
