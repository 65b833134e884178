#pragma once

#include <QString>

namespace tw {

class BatteryManager;
class BluetoothMonitor;
class BreakoutGame;
class CalendarManager;
class ClipboardManager;
class DiagnosticsReport;
class FocusManager;
class HUDManager;
class MusicManager;
class SelfTest;
class Settings;
class ShelfManager;
class SystemStatsManager;

// The self test's groups that need only the services, not the notch
// windows. Each leaves what it touched as it found it.
namespace SelfTestChecks {

void battery(SelfTest& test, const BatteryManager& battery);
void shelfRoundTrip(SelfTest& test, ShelfManager& shelf, const QString& temporaryFolder);
void websiteBlocklist(SelfTest& test, const FocusManager& focus);
void focusSession(SelfTest& test, FocusManager& focus, Settings& settings);
void screenshotFolder(SelfTest& test);
void clipboard(SelfTest& test, ClipboardManager& clipboard);
void bluetoothDevices(SelfTest& test, const BluetoothMonitor& bluetooth);
void statistics(SelfTest& test, SystemStatsManager& stats, double now);
void meetingLinks(SelfTest& test);
void hud(SelfTest& test, HUDManager& hud, Settings& settings);
void mediaBackends(SelfTest& test, const MusicManager& music, const Settings& settings);
void displayControls(SelfTest& test, const HUDManager& hud);
void pageAccess(SelfTest& test, Settings& settings);
void sampleAgenda(SelfTest& test);
void shelfSharing(SelfTest& test, ShelfManager& shelf);
// `report` is none while this build has no report to show.
void diagnosticsReport(SelfTest& test, DiagnosticsReport* report);
void themes(SelfTest& test);
void game(SelfTest& test, BreakoutGame& game, Settings& settings);
// The checks of the other platform's facilities, each a skip with its reason:
// the bundle's usage texts, and the browser media source.
void unavailableOnLinux(SelfTest& test);
void browserMedia(SelfTest& test);

} // namespace SelfTestChecks
} // namespace tw
