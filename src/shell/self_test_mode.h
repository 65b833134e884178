#pragma once

#include "diagnostics/self_test_checks.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tw {

class AppHost;
class AudioOutput;
class BatteryManager;
class Bluetooth;
class BluetoothMonitor;
class BreakoutGame;
class ClipboardManager;
class DesktopSettings;
class FileOps;
class DiagnosticsReport;
class FocusManager;
class HUDManager;
class MainQueue;
class MouseTracker;
class MusicManager;
class NotchWindowManager;
class PowerSources;
class Screens;
class ScriptErrors;
class Settings;
class ShelfManager;
class SystemStatsManager;

// The live services the self test runs against, started as it needs them.
struct SelfTestSubjects {
    ShelfManager& shelf;
    FocusManager& focus;
    ClipboardManager& clipboard;
    BreakoutGame& game;
    BatteryManager& battery;
    BluetoothMonitor& bluetooth;
    SystemStatsManager& stats;
    HUDManager& hud;
    MusicManager& music;
    NotchWindowManager& windows;
    MouseTracker& mouse;
    DiagnosticsReport& report;
    // What the services above read, for the groups that wait for an answer.
    const PowerSources& powerSources;
    const Bluetooth& pairedDevices;
    // Where the screenshot folder is looked up, and what tells a folder.
    const DesktopSettings& desktopSettings;
    const FileOps& files;
    const AudioOutput& soundOutput;
    // The script runner's failure records, which the report shows.
    ScriptErrors& scriptErrors;
    // The media source's browsers that are installed (none without a script engine).
    QStringList installedBrowsers;
    std::function<int()> locationAuthorization;
    std::function<int()> cameraAuthorization;
    // Puts a text on an X selection of the given name and reads it back.
    std::function<std::optional<QString>(const QString& selection, const QString& text)> selectionRoundTrip;
    // The app's tray item, installed as "menubarIcon" says.
    SelfTestChecks::TrayReadout tray;
};

struct SelfTestEnvironment {
    Settings& settings;
    MainQueue& queue;
    AppHost& host;
    Screens& screens;
    // Starts the services (the notch windows not yet) and hands them over;
    // what they write for the run goes into its own folder.
    std::function<SelfTestSubjects(const QString& runFolder)> startServices;
    // The screens learn of the bars' room from a compositor's first answer,
    // told as a change: the panel's placement waits for it.
    bool screensAwaitCompositor = false;
};

// "--self-test": prints its lines, then ends the process through the host
// with 0 when every check passed, else 1. Returns once the groups wait or
// the timed stages are scheduled; the environment must outlive the run. Its
// files go into a folder of its own, removed at the end.
void runSelfTest(SelfTestEnvironment environment);

// What "--self-test" prints where there is no X display to test on; the
// process then ends with status 1.
QString selfTestWithoutDisplay();

} // namespace tw
