#pragma once

#include "core/option_types.h"
#include "diagnostics/diagnostics_report.h"
#include "monitors/weather_manager.h"
#include "platform/calendar_store.h"
#include "platform/camera.h"
#include "platform/location.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tw {

// One scripted application's last failure.
struct ScriptFailure {
    QString application;
    QString message;
    QDateTime date;
};

// A running browser of the media source's table, in the table's order.
struct RunningBrowser {
    QString name;
    // True: its page is read; false: only the tab title; none: not read yet.
    std::optional<bool> readsPage;
};

// A folder a watcher follows: where it is, and whether it is still awaited.
struct WatchedFolderFact {
    QString path;
    bool waiting = false;
};

// An optional system service that did not answer since launch.
struct AbsentService {
    // The service and what it serves: "UPower (battery)".
    QString name;
    // There was no system bus to ask it on.
    bool noBus = false;
};

// What a screen reader can reach of this process.
struct AssistiveAccess {
    // The session's accessibility bus runs (its launcher holds its name).
    bool busRuns = false;
    // This process shows its controls on it: an assistive tool asked.
    bool treeExposed = false;
};

// Everything the report says, read from the services at one moment. The
// defaults are what a process that started no service finds.
struct DiagnosticsFacts {
    QString version;
    QString build;
    QString architecture;
    QString systemName;
    QString kernel;
    // The process is on an X display; a report made without one has no
    // panel to speak of.
    bool display = true;

    MediaControllerType mediaSetting = MediaControllerType::browser;
    std::optional<MediaControllerType> activeController;
    QString trackTitle;
    QString trackArtist;
    double trackDuration = 0;
    std::vector<RunningBrowser> runningBrowsers;
    // Any browser's read mode recorded, running or not.
    bool anyReadModeRecorded = false;

    // In any order; the report sorts them.
    std::vector<ScriptFailure> scriptFailures;
    // Scripts can run here at all (never on Linux).
    bool scriptEngine = false;

    // None until the calendar store answered.
    std::optional<CalendarAccess> calendarAccess;
    std::optional<CalendarAccess> reminderAccess;
    CameraAuthorization camera = CameraAuthorization::notDetermined;
    // A capture device is there (read from the device nodes).
    bool hasCamera = true;
    LocationAuthorization location = LocationAuthorization::notDetermined;
    // None where nobody asked (no session bus to ask on).
    std::optional<AssistiveAccess> assistiveAccess;
    // A forecast arrived since launch; what the last try ran into.
    bool forecastArrived = false;
    std::optional<WeatherManager::Failure> weatherFailure;

    // None where no activity monitor runs in this process.
    std::optional<bool> isIdle;
    // The session's compact remaining time while one runs.
    std::optional<QString> focusRemaining;
    bool hudEnabled = true;
    // The HUD was started in this process (and not stopped).
    bool hudStarted = false;
    bool hudIntercepting = false;
    std::optional<QString> hudLastError;
    // The names of the keys another program holds, "" for none.
    QString hudKeysLeftOut;
    // "the volume and brightness keys": what the grab holds.
    QString hudKeysTaken;
    // The names of the keys given back to the desktop after a refused change.
    QString hudKeysGivenBack;
    bool displayBrightness = false;
    bool keyboardBacklight = false;
    // In the order the report lists them; empty when all answered.
    std::vector<AbsentService> absentServices;
    // None while the watcher is not running (or off).
    std::optional<WatchedFolderFact> downloadsFolder;
    std::optional<WatchedFolderFact> screenshotFolder;
    // "menubarIcon", and whether a panel shows tray items: none where this
    // process made no tray item.
    bool menubarIcon = true;
    std::optional<bool> trayHost;
    // Whether that panel can draw the icon the item offers it.
    bool trayIconDrawn = true;
    QString logFile;
    // Where the settings are written, and why the last write failed while
    // changes wait for one that succeeds.
    QString settingsFile;
    std::optional<QString> saveFailure;
    // The log's last bytes as text.
    QString logTail;
};

namespace diagnostics {

inline constexpr qint64 logTailBytes = 65536;
inline constexpr int recentLogLines = 40;

// The five sections and the recent log.
DiagnosticsReport::Content build(const DiagnosticsFacts& facts);
// The non-empty lines of `tail`, the last `recentLogLines` of them.
QStringList recentLines(const QString& tail);
// The remedy for a script failure's message, if one is known.
std::optional<QString> scriptRemedy(const QString& message);

} // namespace diagnostics
} // namespace tw
