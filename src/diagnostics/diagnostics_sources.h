#pragma once

#include "diagnostics/diagnostics_facts.h"

#include <functional>

namespace tw {

class Backlight;
class CalendarManager;
class FocusManager;
class FolderCatcher;
class HUDManager;
class MusicManager;
class Settings;
class SystemActivityMonitor;
class WeatherManager;
class WebcamManager;

// Where the report reads from. Each getter gives the service when it has
// been made and null otherwise; a missing service reads as one that was
// never started.
struct DiagnosticsServices {
    Settings& settings;
    // Whether the process is on an X display; none reads as on one.
    std::function<bool()> display;
    std::function<const MusicManager*()> music;
    std::function<const CalendarManager*()> calendar;
    std::function<const WebcamManager*()> webcam;
    std::function<const WeatherManager*()> weather;
    std::function<const SystemActivityMonitor*()> activity;
    std::function<const FocusManager*()> focus;
    std::function<const HUDManager*()> hud;
    // The HUD's levels; read even when the HUD was not made.
    std::function<const Backlight*()> backlight;
    // The script failure records and the running browsers of the media
    // table with their read modes; empty where there is no script engine.
    std::function<std::vector<ScriptFailure>()> scriptFailures;
    std::function<std::vector<RunningBrowser>()> runningBrowsers;
    std::function<bool()> anyReadModeRecorded;
    // The download and screenshot watchers.
    std::function<const FolderCatcher*()> downloads;
    std::function<const FolderCatcher*()> screenshots;
    // Whether a panel shows tray items, as the tray item follows it; none
    // (or a none answer) where no tray item was made.
    std::function<std::optional<bool>()> trayHost;
    // Whether that panel can draw the item's icon in the form it is offered.
    std::function<bool()> trayIconDrawn;
    // The optional system services that did not answer so far.
    std::function<std::vector<AbsentService>()> absentServices;
    // What screen readers reach; none where there is no session bus.
    std::function<std::optional<AssistiveAccess>()> assistiveAccess;
    // Whether scripts can run at all; none reads as no engine.
    std::function<bool()> scriptEngineAvailable;
    // The file the settings store keeps its values in.
    QString settingsFile;
};

namespace diagnostics {
// Reads every fact now; changes nothing.
DiagnosticsFacts gather(const DiagnosticsServices& services);
// A report builder over `services`.
DiagnosticsReport::Builder builder(DiagnosticsServices services);
} // namespace diagnostics

} // namespace tw
