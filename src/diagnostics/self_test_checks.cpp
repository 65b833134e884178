/*
 * Exercises the app's services and its text, colour and date helpers, and records what they give
 * as passed, failed or skipped lines in a SelfTest. The answered functions tell whether an
 * asynchronous service has delivered yet; the matching group then asks the service again, because
 * it may also run after the wait ran out. What this desktop or machine lacks is skipped, while a
 * service that contradicts the system fails. The groups work on the services and settings they are
 * handed, so those that change a setting save it first and put it back before returning.
 */
#include "diagnostics/self_test_checks.h"

#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "agenda/meeting_link_finder.h"
#include "core/colors.h"
#include "core/notch_theme.h"
#include "core/option_types.h"
#include "core/settings.h"
#include "diagnostics/diagnostics_report.h"
#include "diagnostics/self_test.h"
#include "game/breakout_game.h"
#include "media/apple_script_runner.h"
#include "media/browser_media_controller.h"
#include "media/browser_script_access.h"
#include "media/music_manager.h"
#include "monitors/battery_manager.h"
#include "monitors/bluetooth_monitor.h"
#include "monitors/hud_manager.h"
#include "monitors/moon_phase.h"
#include "monitors/system_stats_manager.h"
#include "platform/bluetooth.h"
#include "platform/power_sources.h"
#include "platform/status_item.h"
#include "shelf/clipboard_manager.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/shelf_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace tw::SelfTestChecks {

namespace {

const QString videoSite = QStringLiteral("youtube.com");
const QString musicVideoHost = QStringLiteral("music.youtube.com");
const QString webPlayerHost = QStringLiteral("open.spotify.com");
const QString thumbnailHost = QStringLiteral("i.ytimg.com");
const QString discussionSite = QStringLiteral("reddit.com");
const QString placeholder = QStringLiteral("example.com");
const QString noAppleScript = QStringLiteral("Linux has no AppleScript to compile it");

// The rest must bring its own leading slash, since nothing is put between host and path.
QString https(const QString& host, const QString& rest) { return QStringLiteral("https://") + host + rest; }

// QSaveFile writes to a temporary file and renames it on commit, so a failed open or a short write
// leaves nothing new at the path. The failure itself is not reported to the caller.
void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) file.commit();
}

// Null when no item has this URL. The pointer leads into the item list, so it must not be kept
// past a change to the shelf.
const ShelfItem* itemWithUrl(const ShelfManager& shelf, const QUrl& url) {
    const auto& items = shelf.items();
    const auto it = std::find_if(items.begin(), items.end(), [&](const ShelfItem& i) { return i.url == url; });
    return it == items.end() ? nullptr : &*it;
}

// What the system itself says: none until it answered.
std::optional<bool> reportsInternalBattery(const PowerSources& sources) {
    // An empty list is still an answer: any_of gives false for it, meaning no battery, whereas
    // none means the service has not spoken yet.
    const auto list = sources.powerSources();
    if (!list) return std::nullopt;
    return std::any_of(list->begin(), list->end(), [](const PowerSources::Description& d) {
        return d.value(powersource::typeKey).toString() == powersource::internalBattery;
    });
}

std::optional<size_t> reportedDeviceCount(const Bluetooth& devices) {
    const auto paired = devices.pairedDevices();
    if (!paired) return std::nullopt;
    // Devices without an address are left out before the count is compared with the monitor's
    // list: three paired devices, one of them without an address, count as 2.
    return size_t(std::count_if(paired->begin(), paired->end(), [](const PairedDevice& d) { return !d.address.isEmpty(); }));
}

} // namespace

// True at once when the system reports no internal battery, since there is nothing more to wait
// for. When it reports one, the manager must have picked it up too, or the check would run between
// the system's answer and the notch's.
bool batteryAnswered(const BatteryManager& battery, const PowerSources& sources) {
    const auto present = reportsInternalBattery(sources);
    return present && (!*present || battery.hasBattery());
}

// The system's list may arrive before the monitor has taken it over, so both counts must agree.
// With nothing paired, 0 equals 0 and the wait ends as soon as the system has answered.
bool bluetoothAnswered(const BluetoothMonitor& bluetooth, const Bluetooth& devices) {
    const auto count = reportedDeviceCount(devices);
    return count && *count == bluetooth.devices().size();
}

// Stays false while there is no reading, whatever the cause; displayControls tells a missing
// server from one without an output volume.
bool volumeAnswered(const HUDManager& hud) { return hud.systemAudioVolume().has_value(); }

// The wait is cut to whole seconds: 5 reads "within 5 s", and 2.5 would read "within 2 s".
QString noAnswer(const QString& service, Seconds waited) {
    return service + QStringLiteral(" did not answer within ") + SelfTest::whole(waited) + QStringLiteral(" s");
}

// Records five skips and no check, so this group raises the skipped count by five and cannot
// change the verdict.
void usageDescriptions(SelfTest& test) {
    const QString reason = QStringLiteral("Linux asks for no per-app permission, so the app carries no usage texts");
    for (const char* label : {"controlling Music, Spotify and browsers", "Bluetooth", "the calendar", "the camera mirror",
                              "reminders"})
        test.skip(QStringLiteral("a usage description explains ") + QString::fromUtf8(label), reason);
}

void battery(SelfTest& test, const BatteryManager& battery, const PowerSources& sources, Seconds waited) {
    test.info(QStringLiteral("battery"), battery.percentageText() + QStringLiteral(", plugged in: ") +
                                             SelfTest::boolean(battery.isPluggedIn()));
    const QString name = QStringLiteral("battery was detected");
    // Three outcomes follow from this one value: no answer and a definite "no battery" are both
    // skipped, each with its own reason, and only a reported battery leads to a check that can
    // fail.
    const auto present = reportsInternalBattery(sources);
    // A desktop without one is not a fault of the program; a battery the
    // system reports and the notch does not show is.
    if (!present) test.skip(name, noAnswer(QStringLiteral("UPower"), waited));
    else if (!*present) test.skip(name, QStringLiteral("UPower reports no internal battery on this machine"));
    else test.check(name, battery.hasBattery(), battery.percentageText());
}

// Prints the chosen backend beside the running one, because the setting and the live controller
// are separate values and can differ. The controller may be null, which prints as "none". Nothing
// here can fail: the group gives information and two skips.
void mediaBackends(SelfTest& test, const MusicManager& music, const Settings& settings, int cameraAuthorization) {
    test.info(QStringLiteral("selected media backend"), rawValue(settings.get(key::mediaController)));
    const MediaController* controller = music.controller();
    test.info(QStringLiteral("active media backend"), controller ? rawValue(controller->type()) : QStringLiteral("none"));
    for (const char* player : {"Apple Music", "Spotify"})
        test.skip(QString::fromUtf8(player) + QStringLiteral(" AppleScript compiles"), noAppleScript);
    test.info(QStringLiteral("camera permission"), QString::number(cameraAuthorization));
}

void shelfRoundTrip(SelfTest& test, ShelfManager& shelf, const QString& temporaryFolder) {
    // No folder of the run's own: nothing is written anywhere else, and the checks fail.
    const QString path =
        temporaryFolder.isEmpty() ? QString() : QDir(temporaryFolder).filePath(QStringLiteral("tarnwick-selftest.txt"));
    if (!path.isEmpty()) writeFile(path, QByteArrayLiteral("shelf round trip"));
    const QUrl url = QUrl::fromLocalFile(path);
    // Sizes are compared with this starting count, so items already parked do not matter: with 3
    // on the shelf, the checks expect 4 after adding and 3 again after removing.
    const size_t n = shelf.items().size();
    const bool added = shelf.add(url, false);
    test.check(QStringLiteral("a file can be added to the shelf"), added && shelf.items().size() == n + 1);
    // Only what this group added: a file of that name the user parked stays.
    if (added)
        if (const ShelfItem* item = itemWithUrl(shelf, url)) shelf.remove(item->id);
    test.check(QStringLiteral("a file can be removed from the shelf"), shelf.items().size() == n);
    // Deleted from disk only after the shelf has let go of it, so the test's item does not point
    // at a missing file in between.
    if (!path.isEmpty()) QFile::remove(path);
}

// The matching cases go straight to the static isBlocked with a list of one entry, so they need no
// running session and leave the user's own blocklist alone. The focus manager itself is used only
// for the closing list of browsers.
void websiteBlocklist(SelfTest& test, const FocusManager& focus) {
    struct Case {
        const char* name;
        QString entry, host;
        bool blocked;
    };
    // The last two hosts, "notyoutube.com" and "evilyoutube.com", end in the entry's text but have
    // no dot in front of it. A plain ends-with comparison would block them and fail here, while
    // "m.youtube.com" has the dot and must be blocked.
    const Case cases[] = {
        {"blocklist matches the host itself", videoSite, videoSite, true},
        {"blocklist matches subdomains", videoSite, QStringLiteral("m.") + videoSite, true},
        {"blocklist ignores a www prefix in the entry", QStringLiteral("www.") + discussionSite, discussionSite, true},
        {"blocklist does not match unrelated hosts", videoSite, QStringLiteral("not") + videoSite, false},
        {"blocklist does not match a suffix that is not a subdomain", videoSite, QStringLiteral("evil") + videoSite,
         false},
    };
    for (const Case& c : cases)
        test.check(QString::fromUtf8(c.name), FocusManager::isBlocked(c.host, {c.entry}) == c.blocked);
    const auto host = FocusManager::host(QStringLiteral("https://www.YouTube.com/watch?v=1"));
    test.check(QStringLiteral("host is parsed out of a full URL"), host == videoSite, host.value_or(QStringLiteral("nil")));
    test.info(QStringLiteral("browsers Focus can police"), focus.supportedInstalledBrowsers().join(QStringLiteral(", ")));
}

// Runs a real session on the app's own focus manager: start, extend, stop, with each step read
// back straight after the call. The order matters, since extending and stopping act on the session
// that start made.
void focusSession(SelfTest& test, FocusManager& focus, Settings& settings) {
    const bool blocking = settings.get(key::focusBlockWebsites);
    // Website blocking is off before the session starts, so the few moments it runs do not close
    // in on the user's browsers.
    settings.set(key::focusBlockWebsites, false);
    focus.start(25);
    test.check(QStringLiteral("a focus session starts"), focus.isActive());
    // 25 minutes are 1500 seconds, and the bound of 1440 leaves a minute of slack for time passing
    // between the calls. Adding 5 minutes makes 1800, checked against 1740 with the same slack.
    test.check(QStringLiteral("the session reports time remaining"), focus.remaining() > 1440, focus.remainingText());
    focus.extend(5);
    test.check(QStringLiteral("a session can be extended"), focus.remaining() > 1740);
    focus.stop();
    test.check(QStringLiteral("a focus session stops"), !focus.isActive());
    // Put back after the stop: restored earlier, blocking could take hold for the test's own
    // session.
    settings.set(key::focusBlockWebsites, blocking);
}

// Cannot fail: an existing path passes, and an empty or missing one is skipped. The path is
// printed first in either case, so the folder that was looked for can be seen in the output.
void screenshotFolder(SelfTest& test, const DesktopSettings& desktop, const FileOps& files) {
    const QString folder = ScreenshotWatcher::screenshotDirectory(desktop, files);
    test.info(QStringLiteral("screenshot folder"), folder);
    const QString name = QStringLiteral("the screenshot folder exists");
    // Where screenshots go is the user's choice; a fresh account may have none yet.
    if (!folder.isEmpty() && QFileInfo::exists(folder)) test.check(name, true, folder);
    else test.skip(name, QStringLiteral("no folder at ") + folder + QStringLiteral("; the user has not made it"));
}

// Tests two separate things: text sent through a selection and back, and the history's handling of
// an entry. The second part works on the app's own history object, with an injected entry rather
// than a copied one.
void clipboard(SelfTest& test, ClipboardManager& clipboard, const SelectionRoundTrip& roundTrip) {
    const size_t k = clipboard.entries().size();
    // On a selection of the test's own name: the user's clipboard is never touched.
    const QString written = QStringLiteral("self test clipboard entry");
    // An empty function counts as nothing read. None never equals the written text, so that case
    // fails with "nothing came back"; a different text fails too, without a detail.
    const auto read = roundTrip ? roundTrip(QStringLiteral("tarnwick.selftest.clip"), written) : std::nullopt;
    test.check(QStringLiteral("a pasteboard round trip preserves text"), read == written,
               read ? QString() : QStringLiteral("nothing came back"));
    clipboard.injectPreviewEntries({{ClipboardPayload::fromText(QStringLiteral("self test entry")), QStringLiteral("SelfTest")}});
    // The count must be 1 whatever it was before: with 7 earlier entries, an injection that
    // appended would give 8 and fail.
    test.check(QStringLiteral("clipboard history accepts entries"), clipboard.entries().size() == 1);
    if (!clipboard.entries().empty()) {
        // Taken as a copy, because remove erases the stored entry while a reference to it would
        // still be in use. The surrounding test for emptiness is needed too, as front on an empty
        // list is undefined.
        const ClipboardEntry entry = clipboard.entries().front();
        test.check(QStringLiteral("a clipboard entry previews as its text"),
                   entry.preview() == QStringLiteral("self test entry"));
        clipboard.remove(entry);
    }
    test.check(QStringLiteral("a clipboard entry can be removed"), clipboard.entries().empty());
    test.info(QStringLiteral("clipboard entries before the test"), QString::number(k));
}

void bluetoothDevices(SelfTest& test, const BluetoothMonitor& bluetooth, const Bluetooth& devices, Seconds waited) {
    // An unanswered service is reported as information, so this group adds nothing to the passed,
    // failed or skipped counts.
    if (!reportedDeviceCount(devices)) {
        test.info(QStringLiteral("paired Bluetooth devices"), noAnswer(QStringLiteral("BlueZ"), waited));
        return;
    }
    const auto& list = bluetooth.devices();
    test.info(QStringLiteral("paired Bluetooth devices"), QString::number(list.size()));
    // The line above gives the full number, while details stop after four devices: with 9 paired,
    // it says 9 and four indented lines follow.
    for (size_t i = 0; i < list.size() && i < 4; ++i)
        test.info(QStringLiteral("  ") + list[i].name,
                  (list[i].isConnected ? QStringLiteral("connected") : QStringLiteral("idle")) +
                      QStringLiteral(" symbol=") + list[i].symbol());
}

void statistics(SelfTest& test, SystemStatsManager& stats, double now, int locationAuthorization) {
    const QString disk = QLocale::system().formattedDataSize(stats.diskFreeBytes(), 1, QLocale::DataSizeSIFormat);
    // Printed before the three reads below, so this line shows what the manager last held, while
    // the checks judge fresh readings.
    test.info(QStringLiteral("CPU / memory / disk"), stats.cpuText() + QStringLiteral(" / ") + stats.memoryText() +
                                                         QStringLiteral(" / ") + disk);
    stats.readCPU();
    stats.readMemory();
    stats.readDisk();
    // The lower bound is strict because a running system uses some memory, so 0 can only mean that
    // nothing was read. Exactly 1, all memory in use, is still allowed.
    test.check(QStringLiteral("system stats read back in range"), stats.memoryUsage() > 0 && stats.memoryUsage() <= 1,
               stats.memoryText());
    test.check(QStringLiteral("disk free space is known"), stats.diskFreeBytes() > 0);
    // The age is a fraction of the lunar cycle, so 0.5 prints as 50%, with any further decimals
    // cut off.
    test.info(QStringLiteral("moon phase"), MoonPhase::name(now) + QLatin1Char(' ') +
                                                SelfTest::whole(MoonPhase::age(now) * 100) + QLatin1Char('%'));
    // A month of days from now, and the hours around the reference new
    // moon, where the remainder turns negative.
    constexpr double day = 86400, referenceNewMoon = 947182440;
    bool inRange = true;
    // Each round tests two times. Round 0 takes now and 15 hours before the reference, round 15
    // the reference itself, and round 30 a time 30 days ahead and 15 hours after the reference. An
    // age of 1 is out of range, since a full cycle has to wrap to 0.
    for (int i = 0; i <= 30; ++i)
        for (const double t : {now + i * day, referenceNewMoon + (i - 15) * 3600.0}) {
            const double age = MoonPhase::age(t);
            inRange = inRange && age >= 0 && age < 1;
        }
    test.check(QStringLiteral("moon phase stays in range"), inRange);
    // Goes through the enum's cases rather than a list written here, so a widget whose width comes
    // out as 0 fails without this check being edited.
    const auto widgets = allCases<NotchWidget>();
    test.check(QStringLiteral("every widget declares a width"),
               std::all_of(widgets.begin(), widgets.end(), [](NotchWidget w) { return estimatedWidth(w) > 0; }));
    test.info(QStringLiteral("location permission"), QString::number(locationAuthorization));
}

// Each call gets a list of optional texts, as an event's fields may be absent. The hosts are
// compared rather than whole links, so these checks pin down which service was recognised, not how
// the link's path is kept.
void meetingLinks(SelfTest& test) {
    using Texts = std::vector<std::optional<QString>>;
    const auto zoom = MeetingLinkFinder::find(Texts{QStringLiteral("Dial in at https://us02web.zoom.us/j/123456789 please")});
    test.check(QStringLiteral("a Zoom link is found in event notes"),
               zoom && zoom->host() == QStringLiteral("us02web.zoom.us"));
    // The first text is absent, so a search that gave up at the first empty field would miss this
    // link.
    const auto meet = MeetingLinkFinder::find(Texts{std::nullopt, QStringLiteral("https://meet.google.com/abc-defg-hij")});
    test.check(QStringLiteral("a Meet link is found in the location field"),
               meet && meet->host() == QStringLiteral("meet.google.com"));
    test.check(QStringLiteral("a Teams link is recognised"),
               MeetingLinkFinder::find(Texts{QStringLiteral("https://teams.microsoft.com/l/meetup-join/x")}).has_value());
    test.check(QStringLiteral("an ordinary link is not mistaken for a meeting"),
               !MeetingLinkFinder::find(Texts{QStringLiteral("See https://") + placeholder + QStringLiteral("/agenda")}));
}

// Checks the URL and title rules on fixed strings, so the results do not depend on what is open in
// a browser; the list of installed browsers is only printed.
void browserMedia(SelfTest& test, const QStringList& installedBrowsers) {
    test.info(QStringLiteral("browsers Tarnwick can read"), installedBrowsers.join(QStringLiteral(", ")));
    const QString watch = https(QStringLiteral("www.") + videoSite, QStringLiteral("/watch?v=abc"));
    const QString musicWatch = https(musicVideoHost, QStringLiteral("/watch?v=abc"));
    const QString webTrack = https(webPlayerHost, QStringLiteral("/track/xyz"));
    struct Case {
        const char* name;
        bool result, expected;
    };
    const auto backends = allCases<MediaControllerType>();
    // The results are computed while the table is built and compared in the loop below.
    // Neighbouring rows differ in one respect: watch page and front page share a host, so the path
    // must decide. The artwork row has "&t=42" after the id, so the id must end at the "&". A
    // missing thumbnail compares unequal to the expected URL and fails its row.
    const Case cases[] = {
        {"a YouTube watch page counts as media", BrowserMediaController::isMediaURL(watch), true},
        {"the YouTube front page does not",
         BrowserMediaController::isMediaURL(https(QStringLiteral("www.") + videoSite, QStringLiteral("/"))), false},
        {"YouTube Music counts as media", BrowserMediaController::isMediaURL(musicWatch), true},
        {"the Spotify web player counts as media", BrowserMediaController::isMediaURL(webTrack), true},
        {"an unrelated site does not", BrowserMediaController::isMediaURL(https(placeholder, QStringLiteral("/watch"))),
         false},
        {"Browser is offered as a media backend",
         std::any_of(backends.begin(), backends.end(),
                     [](MediaControllerType t) { return rawValue(t) == QStringLiteral("Browser"); }),
         true},
        {"a YouTube Music tab with nothing playing is not a track",
         BrowserMediaController::isIdleTab(https(musicVideoHost, QStringLiteral("/")), QStringLiteral("YouTube Music")),
         true},
        {"an idle Spotify web player is not a track",
         BrowserMediaController::isIdleTab(https(webPlayerHost, QStringLiteral("/")),
                                           QStringLiteral("Spotify - Web Player: Music for everyone")),
         true},
        {"a playing tab is still a track",
         BrowserMediaController::isIdleTab(musicWatch, QStringLiteral("Song - Artist - YouTube Music")), false},
        {"artwork is derived from the YouTube video id",
         BrowserMediaController::thumbnailURL(
             https(QStringLiteral("www.") + videoSite, QStringLiteral("/watch?v=dQw4w9WgXcQ&t=42"))) ==
             https(thumbnailHost, QStringLiteral("/vi/dQw4w9WgXcQ/mqdefault.jpg")),
         true},
        {"YouTube Music artwork uses the same thumbnail",
         BrowserMediaController::thumbnailURL(https(musicVideoHost, QStringLiteral("/watch?v=abc123"))) ==
             https(thumbnailHost, QStringLiteral("/vi/abc123/mqdefault.jpg")),
         true},
        {"no thumbnail is invented for other sites", BrowserMediaController::thumbnailURL(webTrack).has_value(), false},
    };
    for (const Case& c : cases) test.check(QString::fromUtf8(c.name), c.result == c.expected);
}

// Brightness and backlight are only reported, since a machine may well have neither; volume is the
// one reading here that can fail.
void displayControls(SelfTest& test, const HUDManager& hud, bool soundServerReached, Seconds waited) {
    const auto available = [](bool on) { return on ? QStringLiteral("available") : QStringLiteral("not exposed"); };
    test.info(QStringLiteral("display brightness control"), available(hud.displayBrightnessIsAvailable()));
    test.info(QStringLiteral("keyboard backlight control"), available(hud.keyboardBacklightIsAvailable()));
    const auto volume = hud.systemAudioVolume();
    // Rounded before whole cuts the fraction: 0.29 * 100 comes out just under 29 in a double and
    // would otherwise print as 28%.
    test.info(QStringLiteral("system volume"),
              volume ? SelfTest::whole(std::lround(*volume * 100)) + QLatin1Char('%') : QStringLiteral("unreadable"));
    // No sound server is the desktop's choice; one that answers without an
    // output volume is a fault the volume keys would meet.
    const QString name = QStringLiteral("volume is readable through the sound server");
    // A reading settles the check whatever soundServerReached says; the flag only matters for
    // explaining why there is none.
    if (volume) test.check(name, true, SelfTest::whole(std::lround(*volume * 100)) + QLatin1Char('%'));
    else if (soundServerReached) test.check(name, false, QStringLiteral("the server gave no default output's volume"));
    else test.skip(name, QStringLiteral("no sound server answered within ") + SelfTest::whole(waited) + QStringLiteral(" s"));
    test.skip(QStringLiteral("AirDrop is offered by this system"), QStringLiteral("Linux has no AirDrop"));
}

namespace {

// Each category switched off on its own, as on the HUD page: its keys go back
// to the desktop and the other categories' stay held. The switches are put
// back as they were.
void hudCategories(SelfTest& test, HUDManager& hud, Settings& settings) {
    const QString name = QStringLiteral("every HUD category can be switched independently");
    const SettingKey<bool>* switches[] = {&key::hudShowsVolume, &key::hudShowsBrightness, &key::hudShowsBacklight};
    const HUDManager::Kind kinds[] = {HUDManager::Kind::volume, HUDManager::Kind::brightness,
                                      HUDManager::Kind::keyboardBacklight};
    bool was[3];
    // All three are saved before the first is changed, because restore writes all of them back on
    // both ways out.
    for (int i = 0; i < 3; ++i) was[i] = settings.get(*switches[i]);
    const auto restore = [&] {
        for (int i = 0; i < 3; ++i) settings.set(*switches[i], was[i]);
    };
    // With everything on, the keys held now are the full set this machine can take. Taken with a
    // switch still off, the baseline would lack that category's keys and the comparisons below
    // would be wrong.
    for (const auto* each : switches) settings.set(*each, true);
    const std::set<MediaKey> all = hud.keysTaken();
    if (all.empty()) {
        // Put back before the skip, as this path returns early.
        restore();
        return test.skip(name, QStringLiteral("the HUD holds no keys here") +
                                   (hud.lastError() ? QStringLiteral(": ") + *hud.lastError() : QString()));
    }
    QStringList tried, faults;
    for (int i = 0; i < 3; ++i) {
        const std::set<MediaKey> own = HUDManager::keysOf(kinds[i]);
        std::set<MediaKey> expected;
        // Both inputs must be sorted, which std::set guarantees. If all keys are {a, b, c} and
        // this category owns {a, b}, then {c} has to remain held.
        std::set_difference(all.begin(), all.end(), own.begin(), own.end(), std::inserter(expected, expected.end()));
        // A level this machine cannot change has no keys held to give back.
        if (expected == all) continue;
        tried << HUDManager::keyKindNames(own);
        settings.set(*switches[i], false);
        // Compared straight after the setting is written, so the HUD must regrab its keys within
        // that call and not on a later turn of the queue.
        if (hud.keysTaken() != expected)
            faults << QStringLiteral("off: ") + HUDManager::keyKindNames(own) + QStringLiteral(", held: ") +
                          HUDManager::keyNames(hud.keysTaken());
        // On again before the next round, so one category at a time is off and a fault can be put
        // down to it.
        settings.set(*switches[i], true);
    }
    if (hud.keysTaken() != all) faults << QStringLiteral("not all keys were held again");
    restore();
    // On success the detail names the categories that were really switched; those without keys on
    // this machine were passed over and do not appear.
    test.check(name, faults.isEmpty(), faults.isEmpty() ? tried.join(QStringLiteral(", ")) : faults.join(QStringLiteral("; ")));
}

} // namespace

void hud(SelfTest& test, HUDManager& hud, Settings& settings) {
    // This desktop has no Accessibility trust to ask for: X11 key grabs need
    // none, and in a Wayland session no key reaches an X client, so the HUD
    // may hold keys only in an X11 session.
    const QString trust = QStringLiteral("the HUD never intercepts without Accessibility");
    const bool reach = hud.keysCanReachThisProcess();
    const QString held = hud.isIntercepting() ? QStringLiteral("the HUD holds ") + HUDManager::keyNames(hud.keysTaken())
                                              : QStringLiteral("the HUD holds no keys");
    // Fails in one case only: keys are held although none can reach this process. Holding none
    // passes in any session.
    test.check(trust, reach || !hud.isIntercepting(),
               (reach ? QStringLiteral("X11 key grabs need no Accessibility trust; ")
                      : QStringLiteral("a Wayland session, where no key reaches an X client; ")) +
                   held);
    hudCategories(test, hud, settings);
    // present must set both kind and value before it returns, since they are read on the next
    // lines; the same goes for dismiss. The value is compared within 0.001 because it may have
    // been stored in another floating-point form.
    hud.present(HUDManager::Kind::volume, 0.42, false);
    test.check(QStringLiteral("a HUD reading reaches the notch"), hud.showing() == HUDManager::Kind::volume);
    test.check(QStringLiteral("and carries its value"), std::abs(hud.value() - 0.42) < 0.001);
    hud.dismiss();
    test.check(QStringLiteral("and clears again"), !hud.showing().has_value());
}

// A readout given to the item the desktop's panel shows, read back as the
// panel reads it.
void menuBarReadout(SelfTest& test, const TrayReadout& tray) {
    const QString name = QStringLiteral("the menu bar can be given a readout");
    // The two skips are separate because their causes differ: the icon is switched off, or it
    // exists but no panel shows it. The functions in tray may be empty, so each is tested before
    // it is called.
    if (!tray.item || !tray.item->isInstalled()) return test.skip(name, QStringLiteral("the menu bar icon is off"));
    if (!tray.shown || !tray.shown())
        return test.skip(name, QStringLiteral("no panel on this desktop shows tray items"));
    const QString before = tray.readout ? tray.readout() : QString();
    const QString sample = QStringLiteral("42%");
    // Set with a leading space but expected back as plain "42%", so the readout has to come
    // without it.
    tray.item->setTitle(QStringLiteral(" ") + sample);
    const QString read = tray.readout ? tray.readout() : QString();
    // The old readout was read without the space, so it is added again here; an empty one goes
    // back as an empty title, not as a lone space. This runs after the sample was read and before
    // the check is recorded.
    tray.item->setTitle(before.isEmpty() ? QString() : QStringLiteral(" ") + before);
    test.check(name, read == sample, QStringLiteral("the panel reads \"%1\"").arg(read));
}

void sampleAgenda(SelfTest& test) {
    // A fixed day keeps the results independent of the date the test runs on. The samples are
    // built by static functions, so the user's calendars are not involved.
    const QDate day(2026, 8, 12);
    const QDateTime dayStart = day.startOfDay();
    const auto samples = CalendarManager::sampleItems(day, true);
    test.check(QStringLiteral("the sample agenda has something in it"), !samples.empty(),
               QString::number(samples.size()) + QStringLiteral(" rows"));
    test.check(QStringLiteral("every sample row is flagged as one"),
               std::all_of(samples.begin(), samples.end(), [](const AgendaItem& i) { return i.isSample; }));
    // Rows without a start have no day to be wrong about and pass. The others are converted to
    // local time first, because a time held in UTC can fall on the neighbouring date.
    test.check(QStringLiteral("sample times land on the day being viewed"),
               std::all_of(samples.begin(), samples.end(),
                           [&](const AgendaItem& i) { return !i.start || i.start->toLocalTime().date() == day; }));
    // The same day with reminders off must leave events only, so a single reminder row fails this.
    const auto noReminders = CalendarManager::sampleItems(day, false);
    test.check(QStringLiteral("sample reminders follow the reminders setting"),
               std::all_of(noReminders.begin(), noReminders.end(), [](const AgendaItem& i) { return i.kind.isEvent(); }));

    AgendaItem real;
    real.id = QStringLiteral("real");
    real.title = QStringLiteral("Standup");
    real.start = dayStart;
    real.calendarColor = QColor(0x00, 0x7a, 0xff);
    real.calendarTitle = QStringLiteral("Work");
    // The sample setting is on here, so the lone event must survive unchanged precisely in the
    // case where filling is allowed. The next check covers the empty day with the setting off and
    // on.
    const auto filled = CalendarManager::filledIfEmpty({real}, day, true, true);
    test.check(QStringLiteral("a day with a real event is left alone"), filled.size() == 1 && filled.front() == real);
    test.check(QStringLiteral("an empty day is only filled when the setting is on"),
               CalendarManager::filledIfEmpty({}, day, false, true).empty() &&
                   !CalendarManager::filledIfEmpty({}, day, true, true).empty());
    // Asked from the start of the day, when the sample times are still ahead, so a sample is
    // turned down for being one and not for being over.
    test.check(QStringLiteral("samples never become your next event"), !CalendarManager::next(samples, dayStart));
    std::vector<AgendaItem> mixed{real};
    mixed.insert(mixed.end(), samples.begin(), samples.end());
    // The real event starts exactly at the time asked for, so a start equal to that time must
    // still count as next, even with samples in the same list.
    const auto next = CalendarManager::next(mixed, dayStart);
    test.check(QStringLiteral("but a real event still does"), next && next->id == QStringLiteral("real"));
    // Looks the key up in the set of settings that cause a reload; the setting itself is not
    // toggled.
    test.check(QStringLiteral("toggling the setting rebuilds the agenda"),
               CalendarManager::reloadTriggeringKeys().contains(QStringLiteral("showSampleAgenda")));
}

// Compares counts, so each item must give exactly one URL; an empty shelf passes with 0 and 0. The
// user's selection is saved first and put back after the check, since an existing selection would
// narrow what is shared.
void shelfSharing(SelfTest& test, ShelfManager& shelf) {
    const QSet<QUuid> kept = shelf.selection();
    shelf.setSelection({});
    test.check(QStringLiteral("sharing with no selection means the whole shelf"),
               size_t(shelf.shareURLs().size()) == shelf.items().size());
    shelf.setSelection(kept);
}

void diagnosticsReport(SelfTest& test, DiagnosticsReport& report, ScriptErrors& errors) {
    const QString chrome = QStringLiteral("Google Chrome");
    const QString chromeScript = QStringLiteral("tell application \"Google Chrome\"\nreturn 1\nend tell");
    // A null message accepts any failure of this application, which is how the cleared state is
    // checked below: one left over would be found whatever its text.
    const auto recorded = [&](const QString& message) {
        const auto failures = errors.current();
        return std::any_of(failures.begin(), failures.end(), [&](const ScriptErrors::Failure& f) {
            return f.application == chrome && (message.isNull() || f.message == message);
        });
    };

    // What the settings page copies and --diagnostics prints.
    report.refresh();
    const QString text = report.plainText();
    qsizetype at = 0;
    int found = 0;
    for (const char* title : {"Tarnwick", "Media", "Scripting", "Permissions", "Activity"}) {
        // Each search starts where the last title was found, so the sections must come in this
        // order. The first miss ends the loop: without "Media" the count stays at 1 of 5, even if
        // the later sections are there.
        at = text.indexOf(QStringLiteral("\n## ") + QString::fromUtf8(title) + QLatin1Char('\n'), at);
        if (at < 0) break;
        ++found;
    }
    test.check(QStringLiteral("the diagnostics report has every section"), found == 5,
               QString::number(found) + QStringLiteral(" of 5 in order"));

    // Only the script's source and the message are passed, so the application's name has to be
    // worked out from the "tell application" line.
    errors.record(chromeScript, QStringLiteral("test failure"));
    test.check(QStringLiteral("a script failure is attributed to the app that refused it"),
               recorded(QStringLiteral("test failure")));
    errors.clear(chrome);
    test.check(QStringLiteral("and cleared once it works again"), !recorded({}));

    errors.record(chromeScript, QStringLiteral("Not allowed to send Apple events to Google Chrome. (-1743)"));
    // The failure was recorded after the last refresh, so the report has to be rebuilt before its
    // Scripting section can show it.
    report.refresh();
    bool remedied = false;
    for (const auto& section : report.sections())
        if (section.title == QStringLiteral("Scripting"))
            for (const auto& row : section.rows)
                remedied = remedied || (row.label == chrome && row.remedy && row.remedy->contains(QStringLiteral("Automation")));
    test.check(QStringLiteral("an Automation refusal says where to fix it"), remedied);
    // Cleared and refreshed again, so the made-up refusal is gone from the report that the
    // remaining checks read and the app goes on showing.
    errors.clear(chrome);
    report.refresh();

    const auto& sections = report.sections();
    // An empty report starts as false, because the loops below would find nothing wrong with it. A
    // section without rows counts as silent for the same reason.
    bool rowsSpeak = !sections.empty();
    int rows = 0;
    for (const auto& section : sections) {
        rowsSpeak = rowsSpeak && !section.rows.empty();
        for (const auto& row : section.rows) {
            rowsSpeak = rowsSpeak && !row.verdict.text.isEmpty();
            ++rows;
        }
    }
    test.check(QStringLiteral("every row says something"), rowsSpeak);
    const QString copied = report.plainText();
    // The length bound keeps a bare heading from passing as a report.
    test.check(QStringLiteral("the report can be copied as text"),
               copied.contains(QStringLiteral("Tarnwick diagnostics")) && copied.size() > 200);
    test.info(QStringLiteral("diagnostics rows"), QString::number(rows));
}

// Mixes three matters: which browsers are known, what the outcomes say, and whether the hint can
// be turned off. The number of lines varies by machine, since the script skips are printed for
// installed browsers only.
void pageAccess(SelfTest& test, const QStringList& installedBrowsers, Settings& settings) {
    QStringList known;
    for (const BrowserTarget& b : BrowserMediaController::scriptableBrowsers()) known << b.applicationName;
    // Asks for the browsers the code knows, not those installed, so it gives the same result on a
    // machine with neither.
    test.check(QStringLiteral("the page-access helper knows the browsers"),
               known.contains(QStringLiteral("Google Chrome")) && known.contains(QStringLiteral("Safari")));
    for (const BrowserTarget& b : BrowserMediaController::scriptableBrowsers()) {
        if (!installedBrowsers.contains(b.applicationName)) continue;
        test.skip(QStringLiteral("the ") + b.applicationName + QStringLiteral(" page-access probe compiles"), noAppleScript);
        // A browser without diagnostic scripts gives an empty list here and gets just the probe
        // line above.
        for (const auto& [label, source] : BrowserMediaController::diagnosticScripts(b.applicationName).value_or(
                 std::vector<std::pair<QString, QString>>{}))
            test.skip(QStringLiteral("the ") + b.applicationName + QLatin1Char(' ') + label +
                          QStringLiteral(" script compiles"),
                      noAppleScript);
    }
    using Kind = BrowserScriptAccess::Outcome::Kind;
    const QString safari = QStringLiteral("Safari");
    // One example of each of the seven kinds named here, with a browser name or text where one is
    // given. A kind added later has to be added here too, or its message goes unchecked.
    const BrowserScriptAccess::Outcome outcomes[] = {
        {Kind::alreadyOn, safari}, {Kind::turnedOn, safari}, {Kind::needsAccessibility, {}},
        {Kind::needsSafariDevelopMenu, {}}, {Kind::noBrowser, {}}, {Kind::noWindows, safari},
        {Kind::failed, QStringLiteral("x")},
    };
    test.check(QStringLiteral("every page-access outcome explains itself"),
               std::all_of(std::begin(outcomes), std::end(outcomes),
                           [](const BrowserScriptAccess::Outcome& o) { return !o.message().isEmpty(); }));
    // alreadyOn and turnedOn are the two expected successes; a count of 3 would mean that some
    // refusal reads as one.
    test.check(QStringLiteral("only success reads as success"),
               std::count_if(std::begin(outcomes), std::end(outcomes),
                             [](const BrowserScriptAccess::Outcome& o) { return o.isSuccess(); }) == 2);
    test.info(QStringLiteral("accessibility (needed for the page-access button)"),
              QStringLiteral("not available on this system"));
    // Saved and written back around the check, so the hint stays as the user left it.
    const bool hint = settings.get(key::showPageAccessHint);
    settings.set(key::showPageAccessHint, false);
    test.check(QStringLiteral("the page-access hint can be switched off"), !settings.get(key::showPageAccessHint));
    settings.set(key::showPageAccessHint, hint);
}

void themes(SelfTest& test) {
    // Needs at least five themes; the number found is printed either way.
    test.check(QStringLiteral("built-in themes are available"), NotchTheme::builtIns().size() > 4,
               QString::number(NotchTheme::builtIns().size()));
    const QColor red(Qt::red);
    // The tolerance allows for a channel being rounded when the colour is written out, while a
    // swapped or lost channel would still fail.
    test.check(QStringLiteral("theme colours survive a round trip"),
               isApproximately(NotchTheme::decode(NotchTheme::encode(red)), red, 0.01));
}

// Plays the app's own game on a made-up clock: time moves only through the values given to
// advance, so several seconds of play take no waiting. The steps build on each other, from a fresh
// board through steering and play to pausing, and cannot be reordered.
void game(SelfTest& test, BreakoutGame& game, Settings& settings) {
    const qint64 highScore = settings.get(key::gameHighScore);
    const QSizeF size(640, 140);
    // One second past the game's last update, so its time does not run backwards if it was played
    // before.
    double t = game.state().lastUpdate.value_or(0) + 1;
    game.advance(t, size);
    // Held as a reference, so the checks below see the state after each advance; a copy would stay
    // at the first frame.
    const auto& s = game.state();
    test.check(QStringLiteral("the board fills with bricks"), s.bricks.size() == 56);
    test.check(QStringLiteral("the ball waits on the paddle"), s.balls.size() == 1);
    test.check(QStringLiteral("a fresh run has three lives"), s.lives == 3);
    // Pointer positions are in screen coordinates and the board starts at 100, so a pointer at 580
    // means 580 - 100 = 480 on the board. Without this frame the expected paddle position would
    // not hold.
    game.editState().boardScreenFrame = QRectF(100, 900, 640, 140);
    const double step = 1.0 / 60;
    game.pointerMoved(QPointF(580, 0));
    game.advance(t += step, size);
    test.check(QStringLiteral("the paddle follows the pointer"), std::abs(s.paddleCenterX - 480) < 1);
    game.pointerMoved(QPointF(10000, 0));
    game.advance(t += step, size);
    // The pointer is far to the right, so the paddle must stop with its right edge at 640. Its
    // centre is then half a paddle width short of that, with 0.01 for rounding.
    test.check(QStringLiteral("the paddle stays on the board"), s.paddleCenterX <= 640 - game.paddleWidth() / 2 + 0.01);
    // 300 steps of 1/60 s make five seconds of play. The paddle is kept under the first ball so
    // that it stays in play; the board's left edge is added to turn the ball's position into a
    // screen one. With no ball on the board the pointer is left where it was.
    for (int i = 0; i < 300; ++i) {
        if (!s.balls.empty()) game.pointerMoved(QPointF(s.balls.front().position.x() + s.boardScreenFrame.left(), 0));
        game.advance(t += step, size);
    }
    test.check(QStringLiteral("bricks break when the ball reaches them"), s.bricks.size() < 56);
    test.check(QStringLiteral("play scores"), s.score > 0);
    // Covers the horizontal range, 0 to the board's width of 640; if no ball is left there is
    // nothing to fault and it passes.
    test.check(QStringLiteral("every ball stays inside the board"),
               std::all_of(s.balls.begin(), s.balls.end(),
                           [](const BreakoutGame::Ball& b) { return b.position.x() >= 0 && b.position.x() <= 640; }));
    // At least, not equal, because an older record may be higher than this short run's score.
    test.check(QStringLiteral("the high score follows the score"), s.highScore >= s.score);
    // The same call pauses and resumes, so the second one below must undo the first. This relies
    // on the run still being live after the five seconds above.
    game.primaryAction();
    test.check(QStringLiteral("clicking a live game pauses it"), s.isPaused);
    game.primaryAction();
    test.check(QStringLiteral("clicking again resumes"), !s.isPaused);
    // The run may have set a new record, so the stored one from before the test is written back.
    settings.set(key::gameHighScore, highScore);
}

} // namespace tw::SelfTestChecks
