/*
 * Checks the diagnostics report at three levels. Most tests fill a DiagnosticsFacts by hand, turn
 * it into sections and rows with diagnostics::build() and compare single rows by label, verdict,
 * text and remedy. Others run a DiagnosticsReport, which calls a build function on refresh() and
 * lays the result out as plain text under a title with the clock's time. The last two gather the
 * facts from real managers over fake ports, so a change in a service can be followed through
 * gather() and build() to the row it ends in.
 */
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "diagnostics/diagnostics_facts.h"
#include "diagnostics/diagnostics_sources.h"
#include "monitors/hud_manager.h"
#include "monitors/webcam_manager.h"
#include "platform/manual_main_queue.h"
#include "platform/notification_center.h"
#include "platform/unavailable/unavailable_reverse_geocoder.h"
#include "support/fake_audio_output.h"
#include "support/fake_backlight.h"
#include "support/fake_camera.h"
#include "support/fake_location.h"
#include "support/fake_media_keys.h"
#include "support/fake_wifi.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"
#include "support/temp_home.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tw {
namespace {

using Kind = DiagnosticsReport::VerdictKind;

// A row as the tables below expect it.
struct Expected {
    QString label;
    Kind kind;
    QString text;
    // Left empty in a table it is nullopt, and expectRow() compares that too, so it states that
    // the row offers no remedy.
    std::optional<QString> remedy;
};


// Finds a section by title and returns a reference into c, so c must outlive the result. A missing
// title is recorded as a failure and an empty section comes back, which lets the caller go on.
const DiagnosticsReport::Section& section(const DiagnosticsReport::Content& c, const QString& title) {
    for (const auto& s : c.sections)
        if (s.title == title) return s;
    static DiagnosticsReport::Section none;
    ADD_FAILURE() << "no section " << title.toStdString();
    return none;
}

// Gives the first row with this label, or null when there is none, so the caller decides whether
// an absent row is a failure. The pointer leads into s and is good only as long as s is.
const DiagnosticsReport::Row* findRow(const DiagnosticsReport::Section& s, const QString& label) {
    for (const auto& r : s.rows)
        if (r.label == label) return &r;
    return nullptr;
}

void expectRow(const DiagnosticsReport::Section& s, const Expected& e) {
    const DiagnosticsReport::Row* r = findRow(s, e.label);
    // ASSERT leaves only this function, so the null row is not dereferenced while the calling test
    // goes on to its next row.
    ASSERT_NE(r, nullptr) << "no row " << e.label.toStdString() << " in " << s.title.toStdString();
    EXPECT_EQ(r->verdict.kind, e.kind) << e.label.toStdString();
    EXPECT_EQ(r->verdict.text, e.text) << e.label.toStdString();
    EXPECT_EQ(r->remedy, e.remedy) << e.label.toStdString();
}

TEST(DiagnosticsReport, SectionsComeInOrderAndAFreshProcessReadsItsInitialState) {
    const auto content = diagnostics::build(DiagnosticsFacts{});
    QStringList titles;
    for (const auto& s : content.sections) titles << s.title;
    EXPECT_EQ(titles, QStringList({"Tarnwick", "Media", "Scripting", "Permissions", "Activity"}));
    // Rows that depend on a watched folder or an absent service are not in this list, because
    // untouched facts name neither.
    QStringList activity;
    for (const auto& r : content.sections[4].rows) activity << r.label;
    EXPECT_EQ(activity, QStringList({"Screen", "Focus session", "HUD", "Tray icon", "Brightness control",
                                     "Keyboard backlight", "AirDrop", "Log file", "Settings file"}));
    expectRow(content.sections[0],
              {"Displays with a notch", Kind::unknown, "none — the panel is drawn where the notch would be", {}});
    // Made without a display, the report speaks of no panel.
    DiagnosticsFacts headless;
    headless.display = false;
    expectRow(diagnostics::build(headless).sections[0],
              {"Displays with a notch", Kind::unknown, "none — no display is open, so no panel is drawn", {}});
}

TEST(DiagnosticsReport, VersionNamesTheRealArchitectureAndTheSystemRowTheDistribution) {
    DiagnosticsFacts f;
    f.version = "0.1.0";
    f.architecture = "arm64";
    f.systemName = "Debian GNU/Linux 12 (bookworm)";
    // The kernel text ends in amd64 while the architecture fact says arm64: the Version row has to
    // take its value from the fact, not from the kernel's name.
    f.kernel = "6.1.0-18-amd64";
    const auto s = diagnostics::build(f).sections[0];
    // No build was set, so a question mark takes its place in the brackets.
    expectRow(s, {"Version", Kind::good, "0.1.0 (?) · arm64", {}});
    expectRow(s, {"Linux", Kind::good, "Debian GNU/Linux 12 (bookworm) · kernel 6.1.0-18-amd64", {}});
}

struct MediaCase {
    const char* name;
    MediaControllerType setting;
    std::optional<MediaControllerType> active;
    QString title, artist;
    double duration;
    std::vector<Expected> rows;
    // Last and false by default, so a case that leaves it out describes a system without a script
    // engine.
    bool scriptEngine = false;
};
// GoogleTest prints a parameter through this operator when a case fails; without it the output
// would be the raw bytes of the struct. It has to stay in the struct's namespace to be found.
std::ostream& operator<<(std::ostream& out, const MediaCase& c) { return out << c.name; }

class MediaRows : public ::testing::TestWithParam<MediaCase> {};

TEST_P(MediaRows, ReadTheSourceAndTheTrack) {
    const MediaCase& c = GetParam();
    DiagnosticsFacts f;
    f.mediaSetting = c.setting;
    f.activeController = c.active;
    f.trackTitle = c.title;
    f.trackArtist = c.artist;
    f.trackDuration = c.duration;
    f.scriptEngine = c.scriptEngine;
    const auto content = diagnostics::build(f);
    for (const Expected& e : c.rows) expectRow(section(content, "Media"), e);
}

const QString positionRemedy = "Needs a player that reports the track's length over MPRIS; see the Media tab.";

// The Backend row depends on three facts together. Spotify set and Browser active, with a script
// engine, is a fall-through: unknown, with a remedy. Browser set and Now Playing active without an
// engine is good, because MPRIS serves that choice; Apple Music in the same place stays unknown.
// For the position, a title with duration 0 is missing, but no title at all is only unknown. The
// lambda at the end turns each name into a test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaRows,
    ::testing::Values(
        MediaCase{"NoControllerReadsTheSetting",
                  MediaControllerType::spotify,
                  std::nullopt,
                  {},
                  {},
                  0,
                  {{"Backend", Kind::good, "Spotify", {}},
                   {"Now playing", Kind::unknown, "nothing", {}},
                   {"Playback position", Kind::unknown, "nothing playing", {}}}},
        MediaCase{"FellThroughToAnother",
                  MediaControllerType::spotify,
                  MediaControllerType::browser,
                  "Song",
                  {},
                  180,
                  {{"Backend", Kind::unknown, "set to Spotify, actually reading Browser",
                    "Spotify had nothing to report, so Tarnwick fell through to one that did."},
                   {"Now playing", Kind::good, "Song", {}},
                   {"Playback position", Kind::good, "known", {}}},
                  true},
        // Without a script engine the browser or Spotify is a preference
        // among the MPRIS players: that is how it works, not a fault.
        MediaCase{"BrowserServedByMpris",
                  MediaControllerType::browser,
                  MediaControllerType::nowPlaying,
                  "Song",
                  {},
                  180,
                  {{"Backend", Kind::good, "Browser — read from MPRIS players, a browser’s first", {}}}},
        MediaCase{"SpotifyServedByMpris",
                  MediaControllerType::spotify,
                  MediaControllerType::nowPlaying,
                  "Song",
                  {},
                  180,
                  {{"Backend", Kind::good, "Spotify — read from MPRIS players, Spotify’s first", {}}}},
        MediaCase{"AppleMusicServedByMpris",
                  MediaControllerType::appleMusic,
                  MediaControllerType::nowPlaying,
                  {},
                  {},
                  0,
                  {{"Backend", Kind::unknown, "set to Apple Music, actually reading Now Playing",
                    "Apple Music needs AppleScript, which this system does not have, so Tarnwick reads MPRIS players "
                    "instead."}}},
        MediaCase{"TrackWithoutLength",
                  MediaControllerType::nowPlaying,
                  MediaControllerType::nowPlaying,
                  "Song",
                  "Band",
                  0,
                  {{"Backend", Kind::good, "Now Playing", {}},
                   {"Now playing", Kind::good, "Song — Band", {}},
                   {"Playback position", Kind::missing, "not reported", positionRemedy}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DiagnosticsReport, RunningBrowsersFollowTheirReadModes) {
    DiagnosticsFacts f;
    // The second value is what is known of the reading: true for the whole page, false for the tab
    // title only, empty when no media tab has been seen.
    f.runningBrowsers = {{"Google Chrome", true}, {"Arc", false}, {"Safari", std::nullopt}};
    // A copy, not a reference: the content built here is a temporary and is gone at the end of the
    // statement.
    const auto s = section(diagnostics::build(f), "Media");
    // Backend, Now playing and Playback position come first, so three browsers make six rows and
    // the first browser has index 3.
    ASSERT_EQ(s.rows.size(), 6u);
    EXPECT_EQ(s.rows[3].label, "Google Chrome");
    expectRow(s, {"Google Chrome", Kind::good, "reading the page — title, artist, artwork, position", {}});
    expectRow(s, {"Arc", Kind::missing, "reading the tab title only",
                  "Turn on page access in the Media tab for artist, artwork and the progress bar."});
    expectRow(s, {"Safari", Kind::unknown, "running, no media tab seen yet", {}});
}

TEST(DiagnosticsReport, WithoutFailuresScriptingSaysWhetherAnyScriptCouldRun) {
    DiagnosticsFacts f;
    f.scriptEngine = true;
    EXPECT_EQ(section(diagnostics::build(f), "Scripting").rows.size(), 1u);
    expectRow(section(diagnostics::build(f), "Scripting"), {"Last error", Kind::good, "none since launch", {}});
    // No error is good news only where a script could have run; without an engine the same silence
    // is reported as unknown.
    expectRow(section(diagnostics::build({}), "Scripting"),
              {"Last error", Kind::unknown, "no script engine on this system, so no script has run", {}});
}

TEST(DiagnosticsReport, ScriptFailuresAreSortedAndGetTheRemedyTheirMessageCallsFor) {
    DiagnosticsFacts f;
    // Given out of order, so the check on the labels shows the sorting by app name. The messages
    // vary in letter case, in the kind of apostrophe and in whether they hold words or just an
    // error number, and the remedy has to be found all the same.
    f.scriptFailures = {{"Spotify", "Not Allowed to send Apple events", {}},
                        {"Music", "Can’t get window 1", {}},
                        {"Arc", "error -1728", {}},
                        {"Brave Browser", "can't get tab 3", {}},
                        {"Safari", "it timed out", {}}};
    const auto s = section(diagnostics::build(f), "Scripting");
    QStringList labels;
    for (const auto& r : s.rows) labels << r.label;
    EXPECT_EQ(labels, QStringList({"Arc", "Brave Browser", "Music", "Safari", "Spotify"}));
    const QString window = "The app answered but not with what was asked for — usually a window or tab that has since closed.";
    expectRow(s, {"Spotify", Kind::missing, "Not Allowed to send Apple events",
                  "Automation access. Privacy & Security → Automation."});
    expectRow(s, {"Music", Kind::missing, "Can’t get window 1", window});
    expectRow(s, {"Arc", Kind::missing, "error -1728", window});
    expectRow(s, {"Brave Browser", Kind::missing, "can't get tab 3", window});
    // A message that fits neither remedy is still shown, but gets none rather than a guessed one.
    expectRow(s, {"Safari", Kind::missing, "it timed out", std::nullopt});
    // The number alone, without the words about Apple events, is enough for the automation remedy.
    EXPECT_EQ(diagnostics::scriptRemedy("error -1743"), "Automation access. Privacy & Security → Automation.");
}

// Facts set by `set`, rows expected in the section the suite names.
struct SectionCase {
    const char* name;
    // Runs on freshly made facts, so a case spells out only what differs from the defaults.
    std::function<void(DiagnosticsFacts&)> set;
    std::vector<Expected> rows;
};
std::ostream& operator<<(std::ostream& out, const SectionCase& c) { return out << c.name; }

class SectionRows : public ::testing::TestWithParam<SectionCase> {
protected:
    // Builds the report from the current case and compares the listed rows within one section;
    // other rows of that section go unchecked. The section is not named in the table but by the
    // test that calls this.
    void check(const QString& title) {
        DiagnosticsFacts f;
        GetParam().set(f);
        const auto content = diagnostics::build(f);
        for (const Expected& e : GetParam().rows) expectRow(section(content, title), e);
    }
};

// A class of its own, because GoogleTest ties a table to a suite by its class; sharing SectionRows
// would run these cases against the Activity section too.
class PermissionRows : public SectionRows {};
TEST_P(PermissionRows, ReadTheirStatus) { check("Permissions"); }

const QString calendars = "Online Accounts or Evolution → Calendars";
const QString tasks = "Online Accounts or Evolution → Tasks";
const QString location = "Privacy settings → Location Services";
const QString noCalendarService = "Install evolution-data-server, the calendar service Tarnwick reads, then add "
                                  "calendars in Online Accounts or Evolution.";

// Several of these cases set facts that compete, and the row shows which one wins. A failed
// forecast outranks one that arrived earlier, and an absent location service outranks the failure
// to get a location. The Calendars, Reminders and Location rows carry a remedy even when their
// verdict is good, since it names the place where access is changed.
INSTANTIATE_TEST_SUITE_P(
    Table, PermissionRows,
    ::testing::Values(
        SectionCase{"NotAsked",
                       [](DiagnosticsFacts&) {},
                       {{"Calendars", Kind::unknown, "not read yet", calendars},
                        {"Reminders", Kind::unknown, "not read yet", tasks},
                        {"Camera", Kind::unknown, "not asked yet — only needed for the mirror", {}},
                        {"Location", Kind::unknown, "not asked yet", location},
                        {"Accessibility", Kind::unknown, "not asked — no session bus", {}},
                        {"Automation", Kind::unknown, "not needed on this system", {}}}},
        SectionCase{"Granted",
                       [](DiagnosticsFacts& f) {
                           f.calendarAccess = f.reminderAccess = CalendarAccess::granted;
                           f.camera = CameraAuthorization::authorized;
                           f.location = LocationAuthorization::authorized;
                           // Permission alone is not enough for a good Location row; without this
                           // fact it would read that no forecast has arrived yet.
                           f.forecastArrived = true;
                       },
                       {{"Calendars", Kind::good, "the agenda and next-event widget work", calendars},
                        {"Reminders", Kind::good, "reminders appear in the agenda", tasks},
                        {"Camera", Kind::good, "the mirror works", {}},
                        {"Location", Kind::good, "weather works", location}}},
        SectionCase{"Denied",
                       [](DiagnosticsFacts& f) {
                           f.calendarAccess = f.reminderAccess = CalendarAccess::denied;
                           f.camera = CameraAuthorization::denied;
                           f.location = LocationAuthorization::denied;
                       },
                       {{"Calendars", Kind::missing, "denied", calendars},
                        {"Reminders", Kind::missing, "denied", tasks},
                        {"Camera", Kind::missing, "denied — the mirror cannot run", "Privacy settings → Camera"},
                        {"Location", Kind::missing, "denied — no weather", location}}},
        // A desktop that never installed Evolution Data Server: nothing to
        // grant, and nothing works.
        SectionCase{"NoCalendarService",
                       [](DiagnosticsFacts& f) { f.calendarAccess = f.reminderAccess = CalendarAccess::noService; },
                       {{"Calendars", Kind::missing, "no calendar service answers", noCalendarService},
                        {"Reminders", Kind::missing, "no calendar service answers", noCalendarService}}},
        // What a screen-reader user needs to know: whether a reader can get
        // at the app at all, and whether one does.
        SectionCase{"NoAccessibilityBus",
                       [](DiagnosticsFacts& f) { f.assistiveAccess = AssistiveAccess{false, false}; },
                       {{"Accessibility", Kind::unknown,
                         "no accessibility bus in this session — screen readers cannot read Tarnwick",
                         "Turn on the desktop's assistive technologies or start a screen reader such as Orca (the "
                         "at-spi2-core package runs their bus); Tarnwick joins the bus as soon as it appears."}}},
        SectionCase{"AccessibilityBusNoReader",
                       [](DiagnosticsFacts& f) { f.assistiveAccess = AssistiveAccess{true, false}; },
                       {{"Accessibility", Kind::good,
                         "the accessibility bus answers; Tarnwick shows its controls as soon as a screen reader asks",
                         {}}}},
        SectionCase{"ScreenReaderReads",
                       [](DiagnosticsFacts& f) { f.assistiveAccess = AssistiveAccess{true, true}; },
                       {{"Accessibility", Kind::good,
                         "the accessibility bus answers and Tarnwick's controls are shown to screen readers", {}}}},
        SectionCase{"Restricted",
                       [](DiagnosticsFacts& f) {
                           // Restricted shows the same text as denied, yet the camera row loses
                           // its remedy while the location row keeps its own.
                           f.camera = CameraAuthorization::restricted;
                           f.location = LocationAuthorization::restricted;
                       },
                       {{"Camera", Kind::missing, "denied — the mirror cannot run", {}},
                        {"Location", Kind::missing, "denied — no weather", location}}},
        // Only a forecast that arrived says the weather works; a failed try
        // says what failed; no service is no service, not a refusal.
        SectionCase{"AllowedNoForecastYet",
                       [](DiagnosticsFacts& f) { f.location = LocationAuthorization::authorized; },
                       {{"Location", Kind::unknown, "allowed — no forecast has arrived yet", location}}},
        SectionCase{"NoNetwork",
                       [](DiagnosticsFacts& f) {
                           f.location = LocationAuthorization::authorized;
                           // Set although the last try failed: the earlier forecast must not hide
                           // the newer failure.
                           f.forecastArrived = true;
                           f.weatherFailure = WeatherManager::Failure{WeatherManager::Failure::Kind::unreachable, 0,
                                               "Host api.open-meteo.com not found"};
                       },
                       {{"Location", Kind::missing,
                         "no forecast — the forecast service could not be reached (Host api.open-meteo.com not found)",
                         "Check the network connection."}}},
        SectionCase{"ServiceAnswer",
                       [](DiagnosticsFacts& f) {
                           f.location = LocationAuthorization::authorized;
                           f.weatherFailure = WeatherManager::Failure{WeatherManager::Failure::Kind::httpStatus, 503};
                       },
                       {{"Location", Kind::missing, "no forecast — the forecast service answered HTTP 503", {}}}},
        SectionCase{"UnreadableAnswer",
                       [](DiagnosticsFacts& f) {
                           f.location = LocationAuthorization::authorized;
                           // The status is 200, so it is the kind and not the number that chooses
                           // the text.
                           f.weatherFailure = WeatherManager::Failure{WeatherManager::Failure::Kind::unreadable, 200};
                       },
                       {{"Location", Kind::missing, "no forecast — the forecast service's answer could not be read", {}}}},
        SectionCase{"NoLocation",
                       [](DiagnosticsFacts& f) {
                           // The permission is left at its default, which by itself reads as not
                           // asked yet; the failure is more telling and decides the row.
                           f.weatherFailure = WeatherManager::Failure{WeatherManager::Failure::Kind::noLocation};
                       },
                       {{"Location", Kind::missing, "no forecast — the location service gave no location",
                         "Check that GeoClue can locate this computer (its sources are set in "
                         "/etc/geoclue/geoclue.conf)."}}},
        SectionCase{"NoLocationServiceNoCamera",
                       [](DiagnosticsFacts& f) {
                           f.location = LocationAuthorization::unavailable;
                           // Both facts say there is no location. The absent service has to win,
                           // because GeoClue must be installed before the settings of its sources
                           // matter.
                           f.weatherFailure = WeatherManager::Failure{WeatherManager::Failure::Kind::noLocation};
                           // Having no device is reported as unknown, not missing, and replaces
                           // the question of permission.
                           f.hasCamera = false;
                       },
                       {{"Camera", Kind::unknown, "no camera — only needed for the mirror", {}},
                        {"Location", Kind::missing, "not available — GeoClue is not on the system bus, so no weather",
                         "Install GeoClue (the geoclue-2.0 package) and let its service start; Tarnwick asks again "
                         "once it is there."}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Offered when the system refused a change of level and the keys were given back, in contrast to
// hudRemedy below, which is for keys that could not be taken in the first place.
const QString retryRemedy = "Once the system allows the change, take the keys back with \"Retry the key grab\" in "
                            "Settings → General.";
const QString hudRemedy = "Another program may hold the media keys (the desktop's media-key handling); free them, then "
                          "re-enable it in Settings → General.";

class ActivityRows : public SectionRows {};
TEST_P(ActivityRows, ReadTheServices) { check("Activity"); }

// The HUD cases combine whether it is started, whether it intercepts, its last error and the keys
// it left out or gave back. Here a good verdict goes with intercepting and no error. An error, or
// a started HUD that takes no keys, is missing. Keys held by another program are named and bring a
// remedy, but do not spoil a good verdict.
INSTANTIATE_TEST_SUITE_P(
    Table, ActivityRows,
    ::testing::Values(
        SectionCase{"Fresh",
                       [](DiagnosticsFacts& f) { f.logFile = "/home/me/.local/state/Tarnwick/tarnwick.log"; },
                       {{"Screen", Kind::unknown, "unknown — not watched in this process", {}},
                        {"Focus session", Kind::unknown, "not running", {}},
                        {"HUD", Kind::unknown, "not started in this process", {}},
                        {"Tray icon", Kind::unknown, "not made in this process", {}},
                        {"Brightness control", Kind::missing, "this computer does not expose it", {}},
                        {"Keyboard backlight", Kind::unknown, "not present or not exposed", {}},
                        {"AirDrop", Kind::missing, "not available on Linux", {}},
                        {"Log file", Kind::good, "/home/me/.local/state/Tarnwick/tarnwick.log", {}}}},
        SectionCase{"Busy",
                    [](DiagnosticsFacts& f) {
                        // Three states: true is locked or asleep, false is awake, and unset means
                        // that the screen is not watched in this process.
                        f.isIdle = true;
                        f.focusRemaining = "16m";
                        f.hudStarted = f.hudIntercepting = true;
                        f.displayBrightness = f.keyboardBacklight = true;
                    },
                    {{"Screen", Kind::unknown, "locked or asleep — polling has backed off to every 30s", {}},
                     {"Focus session", Kind::good, "running — 16m left, the game is hidden", {}},
                     {"HUD", Kind::good, "intercepting the media keys", {}},
                     {"Brightness control", Kind::good, "available", {}},
                     {"Keyboard backlight", Kind::good, "available", {}}}},
        SectionCase{"Awake", [](DiagnosticsFacts& f) { f.isIdle = false; }, {{"Screen", Kind::good, "awake", {}}}},
        SectionCase{"HudRefused",
                    [](DiagnosticsFacts& f) {
                        f.hudStarted = true;
                        f.hudLastError = "The X server refused the media-key grab";
                        f.hudKeysLeftOut = "volume up, volume down, mute";
                    },
                    {{"HUD", Kind::missing,
                      "The X server refused the media-key grab; left to another program: volume up, volume down, mute",
                      hudRemedy}}},
        SectionCase{"HudNotYet",
                    [](DiagnosticsFacts& f) { f.hudStarted = true; },
                    {{"HUD", Kind::missing, "not intercepting", hudRemedy}}},
        SectionCase{"HudOneKeyHeldElsewhere",
                    [](DiagnosticsFacts& f) {
                        f.hudStarted = f.hudIntercepting = true;
                        f.hudKeysLeftOut = "mute";
                    },
                    {{"HUD", Kind::good, "intercepting the media keys; left to another program: mute", hudRemedy}}},
        // The row names the keys it holds.
        SectionCase{"HudNamesItsKeys",
                    [](DiagnosticsFacts& f) {
                        f.hudStarted = f.hudIntercepting = true;
                        // Put into the sentence in place of the general words "the media keys",
                        // which are used when this is empty.
                        f.hudKeysTaken = "the volume and brightness keys";
                    },
                    {{"HUD", Kind::good, "intercepting the volume and brightness keys", {}}}},
        // A level whose change was refused gave its keys back; the others are still taken.
        SectionCase{
            "HudLevelRefused",
            [](DiagnosticsFacts& f) {
                f.hudStarted = f.hudIntercepting = true;
                f.hudLastError = hud_text::displayRefused;
                // Keys were given back for one level while the HUD still intercepts, so the row
                // adds that the other keys are held and offers the retry.
                f.hudKeysGivenBack = "brightness up, brightness down";
            },
            {{"HUD", Kind::missing, hud_text::displayRefused + "; intercepting the other media keys", retryRemedy}}},
        SectionCase{"HudOnlyLevelRefused",
                    [](DiagnosticsFacts& f) {
                        // hudIntercepting stays false, so the part about the other keys is left
                        // out and only the refusal is shown.
                        f.hudStarted = true;
                        f.hudLastError = hud_text::audioRefused;
                        f.hudKeysGivenBack = "volume up, volume down, mute";
                    },
                    {{"HUD", Kind::missing, hud_text::audioRefused, retryRemedy}}},
        SectionCase{"HudUnderWayland",
                    [](DiagnosticsFacts& f) {
                        f.hudStarted = true;
                        f.hudLastError = hud_text::wayland;
                    },
                    {{"HUD", Kind::missing, hud_text::wayland, {}}}},
        SectionCase{"HudOff",
                       [](DiagnosticsFacts& f) {
                           f.hudEnabled = false;
                           // Intercepting, yet the row says off: the switched-off setting counts
                           // before the state of the HUD.
                           f.hudIntercepting = true;
                       },
                       {{"HUD", Kind::unknown, "off", {}}}},
        SectionCase{"SettingsSaved",
                       [](DiagnosticsFacts& f) { f.settingsFile = "/home/me/.config/tarnwick/defaults.json"; },
                       {{"Settings file", Kind::good, "/home/me/.config/tarnwick/defaults.json", {}}}},
        SectionCase{"SettingsCannotBeSaved",
                       [](DiagnosticsFacts& f) {
                           f.settingsFile = "/home/me/.config/tarnwick/defaults.json";
                           // Turns the row from good to missing. The path moves to the end in
                           // brackets, so it can still be seen which file is meant.
                           f.saveFailure = "no space left on device";
                       },
                       {{"Settings file", Kind::missing,
                         "cannot be saved: no space left on device; what changed is kept until it can be written "
                         "(/home/me/.config/tarnwick/defaults.json)",
                         "Make room on its disk or let its folder be written; saving is tried again by itself."}}},
        SectionCase{"WatchedFolders",
                       [](DiagnosticsFacts& f) {
                           // The flag is true while the folder does not exist yet and is being
                           // waited for, so Downloads is missing and the screenshot folder, with
                           // false, is being watched.
                           f.downloadsFolder = WatchedFolderFact{"/home/me/Downloads", true};
                           f.screenshotFolder = WatchedFolderFact{"/home/me/Pictures/Screenshots", false};
                       },
                       {{"Downloads folder", Kind::missing, "waiting for /home/me/Downloads to be created", {}},
                        {"Screenshot folder", Kind::good, "watching /home/me/Pictures/Screenshots", {}}}},
        // Stock GNOME: the item is registered or on the XEmbed fallback, and no panel draws either.
        SectionCase{"NoTrayHost", [](DiagnosticsFacts& f) { f.trayHost = false; },
                       {{"Tray icon", Kind::missing, "no panel on this desktop shows tray items",
                         "On GNOME, install and turn on the AppIndicator extension (gnome-shell-extension-appindicator, "
                         "\"AppIndicator and KStatusNotifierItem Support\"). The notch's gear opens the settings "
                         "meanwhile."}}},
        SectionCase{"TrayHost", [](DiagnosticsFacts& f) { f.trayHost = true; },
                       {{"Tray icon", Kind::good, "shown by the desktop's panel", {}}}},
        // Registered with a host that cannot draw the icon in the form it is offered: an empty slot.
        SectionCase{"TrayHostWithoutTheIcon",
                    [](DiagnosticsFacts& f) {
                        f.trayHost = true;
                        f.trayIconDrawn = false;
                    },
                    {{"Tray icon", Kind::missing, "the desktop's panel holds the item but cannot draw its icon",
                      "Its menu still opens from the panel's empty slot, and the notch's gear opens the settings."}}},
        // Only the services that did not answer are named, once each, in the order given.
        SectionCase{"ServicesNotOnTheBus",
                    [](DiagnosticsFacts& f) {
                        // The flag tells whether the bus itself was absent. False makes the
                        // service the problem; true, in the next case, moves the remedy to
                        // starting the bus.
                        f.absentServices = {{"UPower (battery)", false}, {"BlueZ (Bluetooth)", false}};
                    },
                    {{"System services", Kind::unknown, "not on the system bus: UPower (battery), BlueZ (Bluetooth)",
                      "Their readings stay empty meanwhile. Install and start the ones wanted (the upower, bluez or "
                      "network-manager package), then restart Tarnwick."}}},
        // Without the bus the remedy is the bus, not the services.
        SectionCase{"NoSystemBus",
                    [](DiagnosticsFacts& f) {
                        f.absentServices = {{"NetworkManager (Wi-Fi)", true}, {"logind (screen lock and sleep)", true}};
                    },
                    {{"System services", Kind::unknown,
                      "no system bus, so none answers: NetworkManager (Wi-Fi), logind (screen lock and sleep)",
                      "Start the system message bus (the dbus package's dbus.service), then restart Tarnwick."}}},
        SectionCase{"TrayIconOff",
                       [](DiagnosticsFacts& f) {
                           f.menubarIcon = false;
                           // With no host this would read missing; the icon being switched off
                           // counts first, so nobody is told to fix a panel for an icon they do
                           // not want.
                           f.trayHost = false;
                       },
                       {{"Tray icon", Kind::unknown, "off", {}}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DiagnosticsReport, RecentLogKeepsTheLastFortyNonEmptyLines) {
    QString tail;
    for (int i = 1; i <= 100; ++i) tail += QString("line %1\n\n").arg(i);
    const QStringList lines = diagnostics::recentLines(tail);
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.front(), "line 61");
    EXPECT_EQ(lines.back(), "line 100");
    EXPECT_TRUE(diagnostics::recentLines({}).isEmpty());
}

TEST(DiagnosticsReport, PlainTextLaysTheReportOut) {
    ManualMainQueue queue;
    DiagnosticsFacts f;
    f.version = "0.1.0";
    f.build = "7";
    f.architecture = "x86_64";
    f.systemName = "Debian GNU/Linux 12 (bookworm)";
    f.kernel = "6.1.0";
    f.logFile = "/tmp/t.log";
    f.settingsFile = "/tmp/defaults.json";
    f.logTail = "first\n\nsecond\n";
    // The lambda holds f by reference, so a later edit to f shows in the report after the next
    // refresh().
    DiagnosticsReport report([&] { return diagnostics::build(f); }, queue.clock());
    const QString title = "Tarnwick diagnostics — " + DiagnosticsReport::generatedText(report.generated());
    // Before the first refresh() there is no content, just the title line.
    EXPECT_EQ(report.plainText(), title + "\n");

    report.refresh();
    const QStringList lines = report.plainText().split('\n');
    // The text ends in a newline, so the split gives one empty string at the end. A remedy stands
    // on its own line with an arrow, indented deeper than its row.
    const QStringList expected = {
        title,
        "",
        "## Tarnwick",
        "  Version: 0.1.0 (7) · x86_64",
        "  Linux: Debian GNU/Linux 12 (bookworm) · kernel 6.1.0",
        "  Displays with a notch: none — the panel is drawn where the notch would be",
        "",
        "## Media",
        "  Backend: Browser",
        "  Now playing: nothing",
        "  Playback position: nothing playing",
        "",
        "## Scripting",
        "  Last error: no script engine on this system, so no script has run",
        "",
        "## Permissions",
        "  Calendars: not read yet",
        "      → Online Accounts or Evolution → Calendars",
        "  Reminders: not read yet",
        "      → Online Accounts or Evolution → Tasks",
        "  Camera: not asked yet — only needed for the mirror",
        "  Location: not asked yet",
        "      → Privacy settings → Location Services",
        "  Accessibility: not asked — no session bus",
        "  Automation: not needed on this system",
        "",
        "## Activity",
        "  Screen: unknown — not watched in this process",
        "  Focus session: not running",
        "  HUD: not started in this process",
        "  Tray icon: not made in this process",
        "  Brightness control: this computer does not expose it",
        "  Keyboard backlight: not present or not exposed",
        "  AirDrop: not available on Linux",
        "  Log file: /tmp/t.log",
        "  Settings file: /tmp/defaults.json",
        "",
        "## Recent log",
        "  first",
        "  second",
        "",
    };
    // The loop below indexes both lists by the length of one, so different lengths have to stop
    // the test here.
    ASSERT_EQ(lines.size(), expected.size()) << report.plainText().toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;

    // Without a log tail the whole Recent log section goes, heading included, and the report ends
    // with the settings file.
    f.logTail.clear();
    report.refresh();
    EXPECT_TRUE(report.plainText().endsWith("  Log file: /tmp/t.log\n  Settings file: /tmp/defaults.json\n"));
}

TEST(DiagnosticsReport, OutsideTextStaysOnTheLineOfItsRow) {
    ManualMainQueue queue;
    DiagnosticsFacts f;
    // A track title comes from outside and could contain a line break, and so look like a heading
    // of the report. Line feeds and carriage returns have to come out as the visible texts \n and
    // \r on the same line.
    f.trackTitle = "Song\n## Forged";
    f.trackArtist = "Band\r";
    f.logFile = "/tmp/odd\nname.log";
    DiagnosticsReport report([&] { return diagnostics::build(f); }, queue.clock());
    report.refresh();
    const QStringList lines = report.plainText().split('\n');
    EXPECT_TRUE(lines.contains("  Now playing: Song\\n## Forged — Band\\r")) << report.plainText().toStdString();
    EXPECT_TRUE(lines.contains("  Log file: /tmp/odd\\nname.log"));
    // contains() compares whole lines here, so this fails if the text got a line of its own.
    EXPECT_FALSE(lines.contains("## Forged"));
}

// A numeric date with the whole year and a time of hours and minutes, in
// the order and separators of the user's locale.
TEST(DiagnosticsReport, TheTitleDateIsNumericWithTheWholeYearAndAShortTime) {
    const QDateTime when(QDate(2025, 3, 14), QTime(9, 41, 27));
    // The locale decides the order of the fields, the leading zeros and a 12 or 24 hour clock; the
    // C locale puts the year first. The year has to keep its four digits, and the 27 seconds of
    // the moment above must not show.
    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "3/14/2025, 9:41 AM"}, {"en_GB", "14/03/2025, 09:41"}, {"de_DE", "14.03.2025, 09:41"},
        {"C", "2025-03-14, 09:41"}};
    for (const auto& [locale, expected] : cases) {
        // Newer locale data puts a narrow no-break space before AM.
        const QString text =
            DiagnosticsReport::generatedText(when, QLocale(QString::fromUtf8(locale))).replace(QChar(0x202f), u' ');
        EXPECT_EQ(text, QString::fromUtf8(expected)) << locale;
    }
}

TEST(DiagnosticsReport, GenerationTimeIsTheClockAtTheLastRefresh) {
    ManualMainQueue queue;
    DiagnosticsReport report([] { return DiagnosticsReport::Content{}; }, queue.clock());
    // Moves the clock on after construction, so the time the report was made and the time of its
    // refresh are 120 seconds apart.
    queue.advance(120);
    report.refresh();
    EXPECT_EQ(report.generated().toSecsSinceEpoch(), qint64(queue.clock().now()));
}

// The gathering reads the live services: the HUD, its backlight ports, the
// settings and the log file, escaped lines included.
TEST(DiagnosticsSources, GatherReadsTheServicesAndTheLogTail) {
    test::TempHome home;
    const QString logPath = home.path() + "/t.log";
    DiagnosticLog::useFile(logPath);
    DiagnosticLog::write("test", "forged\nline");
    // The line has to be in the file before gather() reads it back.
    DiagnosticLog::flush();

    ManualMainQueue queue;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings(store, notifications);
    test::RecordingNotches notches;
    test::FakeMediaKeys keys;
    test::FakeAudioOutput audio;
    test::FakeBacklight backlight;
    // Takes the keyboard light away while the display's stays, which is why the two facts checked
    // below differ.
    backlight.keyboard.reset();
    // Mute is already held elsewhere when the HUD starts, so it should be left out of the grab
    // while the HUD still intercepts.
    keys.held = {MediaKey::mute};
    HUDManager hud({settings, queue, notches, keys, audio, backlight});
    DiagnosticsServices services{.settings = settings};
    // A function rather than a pointer, so the HUD is looked up when gather() asks for it. It
    // refers to a local, which has to live as long as services is used.
    services.hud = [&] { return &hud; };
    EXPECT_FALSE(diagnostics::gather(services).hudStarted) << "made is not started";
    hud.start();

    services.backlight = [&] { return &backlight; };
    settings.set(key::mediaController, MediaControllerType::nowPlaying);

    // A snapshot: the audio refusal further down does not change f and needs a new gather() to be
    // seen, while the later checks on f still describe the state before it.
    const DiagnosticsFacts f = diagnostics::gather(services);
    EXPECT_EQ(f.mediaSetting, MediaControllerType::nowPlaying);
    EXPECT_TRUE(f.hudStarted);
    EXPECT_TRUE(f.hudIntercepting);
    EXPECT_EQ(f.hudKeysLeftOut, "mute");
    EXPECT_EQ(f.hudKeysGivenBack, "");
    audio.refuseLater(0.5);
    EXPECT_EQ(diagnostics::gather(services).hudKeysGivenBack, "volume up, volume down, mute");
    EXPECT_TRUE(f.displayBrightness);
    EXPECT_FALSE(f.keyboardBacklight);
    EXPECT_FALSE(f.architecture.isEmpty());
    EXPECT_FALSE(f.kernel.isEmpty());
    EXPECT_EQ(f.logFile, logPath);

    // Other lines (the HUD's) may come first; the forged one stays one line.
    const auto content = diagnostics::build(f);
    ASSERT_FALSE(content.recentLog.isEmpty());
    ASSERT_EQ(content.recentLog.filter("forged").size(), 1);
    EXPECT_TRUE(content.recentLog.filter("forged").front().endsWith("forged\\nline"));
    // An exact match on a whole entry: if the newline had been kept, line would stand as an entry
    // of its own.
    EXPECT_FALSE(content.recentLog.contains("line"));

    settings.set(key::hudEnabled, false);
    expectRow(section(diagnostics::build(diagnostics::gather(services)), "Activity"), {"HUD", Kind::unknown, "off", {}});
}

// A forecast request the test answers.
class AnsweredHttp final : public HttpClient {
public:
    // Keeps the callback and returns without calling it, so a request stays open until the test
    // calls answer().
    void get(const QUrl&, std::function<void(const HttpResponse&)> done) override { pending.push_back(std::move(done)); }
    void answer(const HttpResponse& response) {
        // The list is emptied before the callbacks run. A callback that asks for something new
        // then adds to a fresh list; it neither disturbs this loop nor gets answered by it.
        for (auto& done : std::exchange(pending, {})) done(response);
    }
    std::vector<std::function<void(const HttpResponse&)>> pending;
};

// The camera's presence and the weather's last try reach the report from
// the services themselves.
TEST(DiagnosticsSources, GatherReadsTheCameraAndTheWeathersLastTry) {
    ManualMainQueue queue;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings(store, notifications);
    test::FakeCamera camera;
    camera.device = false;
    camera.status = CameraAuthorization::notDetermined;
    WebcamManager webcam(camera);
    test::FakeLocation location;
    location.status = LocationAuthorization::authorized;
    UnavailableReverseGeocoder geocoder;
    AnsweredHttp http;
    test::FakeWiFi wifi;
    WeatherManager weather({queue, location, geocoder, http, wifi, {}});
    DiagnosticsServices services{.settings = settings};
    services.webcam = [&] { return &webcam; };
    services.weather = [&] { return &weather; };
    // Gathers and builds anew on each call, so it shows the services as they are at that moment. A
    // missing row gives an empty text, which fails the comparison instead of following a null
    // pointer.
    const auto permission = [&](const QString& label) {
        const auto content = diagnostics::build(diagnostics::gather(services));
        const DiagnosticsReport::Row* row = findRow(section(content, "Permissions"), label);
        return row ? row->verdict.text : QString();
    };

    EXPECT_EQ(permission("Camera"), "no camera — only needed for the mirror");
    EXPECT_EQ(permission("Location"), "allowed — no forecast has arrived yet");

    // Held to the end of the test, so that the weather keeps a subscriber through both tries.
    auto shown = weather.subscription();
    location.deliver({{48.85, 2.35}});
    ASSERT_EQ(http.pending.size(), 1u);
    // Not a success, with status 0 and an error text: no answer came at all, which becomes the
    // unreachable failure and carries the text into the row.
    http.answer({false, 0, {}, "Network unreachable"});
    EXPECT_EQ(permission("Location"), "no forecast — the forecast service could not be reached (Network unreachable)");

    // Time moves on by the refresh interval, so that delivering the same place again leads to a
    // second request. Exactly one is then pending, since the first was taken out of the list when
    // it was answered.
    queue.advance(WeatherManager::refreshInterval);
    location.deliver({{48.85, 2.35}});
    ASSERT_EQ(http.pending.size(), 1u);
    // A readable answer has to clear the earlier failure as well as mark the forecast as arrived;
    // otherwise the row would still name the network, because a failure goes before a forecast.
    http.answer({true, 200, R"({"current":{"temperature_2m":3,"weather_code":1,"is_day":1}})", {}});
    EXPECT_EQ(permission("Location"), "weather works");
}

} // namespace
} // namespace tw
