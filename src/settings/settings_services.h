#pragma once

#include "platform/media_keys.h"
#include "settings/settings_navigation.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <set>

namespace tw {

class BluetoothMonitor;
class CalendarManager;
class Clipboard;
class ClipboardManager;
class DesktopSettings;
class FileOps;
class DiagnosticsReport;
class FocusManager;
class FolderCatcher;
class InstalledApplications;
class MainQueue;
class MediaStatus;
class Screens;
class Settings;
class SettingsPage;
class ShelfManager;
class WebcamManager;

// The HUD's published state as the General page shows it; the HUD manager
// implements it.
class HudStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isIntercepting() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    // The keys another program holds, which the HUD leaves to it.
    virtual std::set<MediaKey> keysLeftOut() const = 0;
    // The keys it holds; none known says nothing of them.
    virtual std::set<MediaKey> keysTaken() const { return {}; }
    virtual bool hasDisplayBrightness() const = 0;
    virtual bool hasKeyboardBacklight() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void changed();
};

// Whether a panel of this desktop shows tray items, as the tray item
// follows it; the shell implements it over the item.
class TrayHostStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isHostAvailable() const = 0;

signals:
    void changed();
};

// What the pages act on besides the store. A missing part leaves its rows in
// their "unknown" state.
struct SettingsServices {
    Settings& settings;
    // The login item's state, and its change returning the state read back.
    std::function<bool()> loginEnabled;
    std::function<bool(bool)> setLoginEnabled;
    // The login item starts an executable inside a build folder.
    bool loginStartsBuild = false;
    HudStatus* hud = nullptr;
    TrayHostStatus* trayHost = nullptr;
    const Screens* screens = nullptr;
    // The services the other pages show and act on; a page whose service is
    // missing shows it as empty.
    ShelfManager* shelf = nullptr;
    // The download and screenshot watchers; none until they run.
    std::function<const FolderCatcher*()> downloadWatcher;
    std::function<const FolderCatcher*()> screenshotWatcher;
    // Where the screenshot folder is looked up, and what tells a folder.
    const DesktopSettings* desktopSettings = nullptr;
    const FileOps* files = nullptr;
    ClipboardManager* clipboard = nullptr;
    FocusManager* focus = nullptr;
    // The desktop applications the Focus page offers to hide.
    const InstalledApplications* applications = nullptr;
    BluetoothMonitor* bluetooth = nullptr;
    // The camera mirror's service, whose permission the Appearance page asks for.
    WebcamManager* camera = nullptr;
    CalendarManager* calendar = nullptr;
    // The playback owner's source and the browsers' page access.
    MediaStatus* media = nullptr;
    // The report the Diagnostics page shows and refreshes, the clipboard it
    // copies the report to, and the queue its confirmation ends on.
    DiagnosticsReport* diagnostics = nullptr;
    Clipboard* systemClipboard = nullptr;
    MainQueue* queue = nullptr;
    // Shows a file selected in the desktop's file manager; none: the
    // standard one.
    std::function<void(const QString& path)> revealFile;
    // The app's own restart (relaunch, then quit) and quit.
    std::function<void()> restart;
    std::function<void()> quit;
};

// The page of a tab, or none for a page this build does not have yet.
SettingsPage* makeSettingsPage(SettingsTab tab, SettingsServices& services);

} // namespace tw
