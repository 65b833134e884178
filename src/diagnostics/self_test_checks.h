#pragma once

#include "platform/main_queue.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tw {

class Bluetooth;
class BatteryManager;
class BluetoothMonitor;
class BreakoutGame;
class ClipboardManager;
class DesktopSettings;
class FileOps;
class DiagnosticsReport;
class FocusManager;
class HUDManager;
class MusicManager;
class PowerSources;
class ScriptErrors;
class SelfTest;
class Settings;
class ShelfManager;
class StatusItem;
class SystemStatsManager;

// The self test's groups that need only the services, not the notch
// windows. Each leaves what it touched as it found it.
namespace SelfTestChecks {

// Whether a service has given its first answer, for the plan's waits. The
// monitors follow their port a turn of the queue later, so both must agree.
bool batteryAnswered(const BatteryManager& battery, const PowerSources& sources);
bool bluetoothAnswered(const BluetoothMonitor& bluetooth, const Bluetooth& devices);
bool volumeAnswered(const HUDManager& hud);
// "… did not answer within 5 s": why a group that waited skips.
QString noAnswer(const QString& service, Seconds waited);

void usageDescriptions(SelfTest& test);
void battery(SelfTest& test, const BatteryManager& battery, const PowerSources& sources, Seconds waited);
// `cameraAuthorization` is the camera's status as a number.
void mediaBackends(SelfTest& test, const MusicManager& music, const Settings& settings, int cameraAuthorization);
void shelfRoundTrip(SelfTest& test, ShelfManager& shelf, const QString& temporaryFolder);
void websiteBlocklist(SelfTest& test, const FocusManager& focus);
void focusSession(SelfTest& test, FocusManager& focus, Settings& settings);
void screenshotFolder(SelfTest& test, const DesktopSettings& desktop, const FileOps& files);
// Puts a text on the named selection and reads it back as another program
// would; none when nothing came back.
using SelectionRoundTrip = std::function<std::optional<QString>(const QString& selection, const QString& text)>;
void clipboard(SelfTest& test, ClipboardManager& clipboard, const SelectionRoundTrip& roundTrip);
void bluetoothDevices(SelfTest& test, const BluetoothMonitor& bluetooth, const Bluetooth& devices, Seconds waited);
// `locationAuthorization` is the weather service's status as a number.
void statistics(SelfTest& test, SystemStatsManager& stats, double now, int locationAuthorization);
void meetingLinks(SelfTest& test);
// `installedBrowsers`: the media source's browsers that are installed.
void browserMedia(SelfTest& test, const QStringList& installedBrowsers);
// `soundServerReached`: the sound server took the connection.
void displayControls(SelfTest& test, const HUDManager& hud, bool soundServerReached, Seconds waited);
void hud(SelfTest& test, HUDManager& hud, Settings& settings);
// The app's tray item as the menu bar check drives it.
struct TrayReadout {
    // None where the run made no item.
    StatusItem* item = nullptr;
    // Whether a tray host has the item and draws it.
    std::function<bool()> shown;
    // The text beside the icon, as hosts read it from the item.
    std::function<QString()> readout;
    // Whether the host's answers are in, for the group's wait.
    std::function<bool()> settled;
};
void menuBarReadout(SelfTest& test, const TrayReadout& tray);
void sampleAgenda(SelfTest& test);
void shelfSharing(SelfTest& test, ShelfManager& shelf);
// `errors` are the records the report's Scripting section reads.
void diagnosticsReport(SelfTest& test, DiagnosticsReport& report, ScriptErrors& errors);
void pageAccess(SelfTest& test, const QStringList& installedBrowsers, Settings& settings);
void themes(SelfTest& test);
void game(SelfTest& test, BreakoutGame& game, Settings& settings);

} // namespace SelfTestChecks
} // namespace tw
