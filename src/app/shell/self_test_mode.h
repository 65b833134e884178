#pragma once

#include <QString>
#include <functional>

namespace tw {

class AppHost;
class BatteryManager;
class BluetoothMonitor;
class BreakoutGame;
class ClipboardManager;
class DiagnosticsReport;
class FocusManager;
class HUDManager;
class MainQueue;
class MouseTracker;
class MusicManager;
class NotchWindowManager;
class Screens;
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
    // None while this build has no report.
    DiagnosticsReport* report = nullptr;
};

struct SelfTestEnvironment {
    Settings& settings;
    MainQueue& queue;
    AppHost& host;
    Screens& screens;
    // Starts the services (the notch windows not yet) and hands them over.
    std::function<SelfTestSubjects()> startServices;
    QString temporaryFolder;
};

// "--self-test": prints its lines, then ends the process through the host
// with 0 when every check passed, else 1. Returns once the timed stages are
// scheduled; the environment must outlive the run.
void runSelfTest(SelfTestEnvironment environment);

} // namespace tw
