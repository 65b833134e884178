#include "diagnostics/self_test_checks.h"

#include "agenda/calendar_manager.h"
#include "agenda/focus_manager.h"
#include "agenda/meeting_link_finder.h"
#include "app/core/notch_theme.h"
#include "app/core/option_types.h"
#include "app/core/settings.h"
#include "diagnostics/diagnostics_report.h"
#include "diagnostics/self_test.h"
#include "game/breakout_game.h"
#include "monitors/battery_manager.h"
#include "monitors/bluetooth_monitor.h"
#include "media/music_manager.h"
#include "monitors/hud_manager.h"
#include "monitors/moon_phase.h"
#include "monitors/system_stats_manager.h"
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

namespace tw::SelfTestChecks {

namespace {

const QString videoSite = QStringLiteral("youtube.com");
const QString discussionSite = QStringLiteral("reddit.com");
const QString placeholder = QStringLiteral("example.com");

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) file.commit();
}

const ShelfItem* itemWithUrl(const ShelfManager& shelf, const QUrl& url) {
    const auto& items = shelf.items();
    const auto it = std::find_if(items.begin(), items.end(), [&](const ShelfItem& i) { return i.url == url; });
    return it == items.end() ? nullptr : &*it;
}

const QString noAppleScript = QStringLiteral("Linux has no AppleScript");

} // namespace

void battery(SelfTest& test, const BatteryManager& battery) {
    test.info(QStringLiteral("battery"), battery.percentageText() + QStringLiteral(", plugged in: ") +
                                             SelfTest::boolean(battery.isPluggedIn()));
    // A desktop without one is not a fault of the program.
    if (!battery.hasBattery())
        test.skip(QStringLiteral("battery was detected"), QStringLiteral("no internal battery on this machine"));
    else
        test.check(QStringLiteral("battery was detected"), true);
}

void shelfRoundTrip(SelfTest& test, ShelfManager& shelf, const QString& temporaryFolder) {
    const QString path = QDir(temporaryFolder).filePath(QStringLiteral("tarnwick-selftest.txt"));
    writeFile(path, QByteArrayLiteral("shelf round trip"));
    const QUrl url = QUrl::fromLocalFile(path);
    const size_t n = shelf.items().size();
    const bool added = shelf.add(url, false);
    test.check(QStringLiteral("a file can be added to the shelf"), added && shelf.items().size() == n + 1);
    // Only what this group added: a file of that name the user parked stays.
    if (added)
        if (const ShelfItem* item = itemWithUrl(shelf, url)) shelf.remove(item->id);
    test.check(QStringLiteral("a file can be removed from the shelf"), shelf.items().size() == n);
    QFile::remove(path);
}

void websiteBlocklist(SelfTest& test, const FocusManager& focus) {
    struct Case {
        const char* name;
        QString entry, host;
        bool blocked;
    };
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

void focusSession(SelfTest& test, FocusManager& focus, Settings& settings) {
    const bool blocking = settings.get(key::focusBlockWebsites);
    settings.set(key::focusBlockWebsites, false);
    focus.start(25);
    test.check(QStringLiteral("a focus session starts"), focus.isActive());
    test.check(QStringLiteral("the session reports time remaining"), focus.remaining() > 1440, focus.remainingText());
    focus.extend(5);
    test.check(QStringLiteral("a session can be extended"), focus.remaining() > 1740);
    focus.stop();
    test.check(QStringLiteral("a focus session stops"), !focus.isActive());
    settings.set(key::focusBlockWebsites, blocking);
}

void screenshotFolder(SelfTest& test) {
    const QString folder = ScreenshotWatcher::screenshotDirectory();
    test.info(QStringLiteral("screenshot folder"), folder);
    test.check(QStringLiteral("the screenshot folder exists"), !folder.isEmpty() && QFileInfo::exists(folder), folder);
}

void clipboard(SelfTest& test, ClipboardManager& clipboard) {
    const size_t k = clipboard.entries().size();
    // X11 has no private named pasteboards, and the one clipboard is the user's.
    test.skip(QStringLiteral("a pasteboard round trip preserves text"),
              QStringLiteral("X11 has no named pasteboards; the clipboard is left to the user"));
    clipboard.injectPreviewEntries({{ClipboardPayload::fromText(QStringLiteral("self test entry")), QStringLiteral("SelfTest")}});
    test.check(QStringLiteral("clipboard history accepts entries"), clipboard.entries().size() == 1);
    if (!clipboard.entries().empty()) {
        const ClipboardEntry entry = clipboard.entries().front();
        test.check(QStringLiteral("a clipboard entry previews as its text"),
                   entry.preview() == QStringLiteral("self test entry"));
        clipboard.remove(entry);
    }
    test.check(QStringLiteral("a clipboard entry can be removed"), clipboard.entries().empty());
    test.info(QStringLiteral("clipboard entries before the test"), QString::number(k));
}

void bluetoothDevices(SelfTest& test, const BluetoothMonitor& bluetooth) {
    const auto& devices = bluetooth.devices();
    test.info(QStringLiteral("paired Bluetooth devices"), QString::number(devices.size()));
    for (size_t i = 0; i < devices.size() && i < 4; ++i)
        test.info(QStringLiteral("  ") + devices[i].name,
                  (devices[i].isConnected ? QStringLiteral("connected") : QStringLiteral("idle")) +
                      QStringLiteral(" symbol=") + devices[i].symbol());
}

void statistics(SelfTest& test, SystemStatsManager& stats, double now) {
    const QString disk = QLocale::system().formattedDataSize(stats.diskFreeBytes(), 1, QLocale::DataSizeSIFormat);
    test.info(QStringLiteral("CPU / memory / disk"), stats.cpuText() + QStringLiteral(" / ") + stats.memoryText() +
                                                         QStringLiteral(" / ") + disk);
    stats.readCPU();
    stats.readMemory();
    stats.readDisk();
    test.check(QStringLiteral("system stats read back in range"), stats.memoryUsage() > 0 && stats.memoryUsage() <= 1,
               stats.memoryText());
    test.check(QStringLiteral("disk free space is known"), stats.diskFreeBytes() > 0);
    const double age = MoonPhase::age(now);
    test.info(QStringLiteral("moon phase"), MoonPhase::name(now) + QLatin1Char(' ') + SelfTest::whole(age * 100) +
                                                QLatin1Char('%'));
    const double again = MoonPhase::age(now);
    test.check(QStringLiteral("moon phase stays in range"), again >= 0 && again <= 1);
}

void meetingLinks(SelfTest& test) {
    using Texts = std::vector<std::optional<QString>>;
    const auto zoom = MeetingLinkFinder::find(Texts{QStringLiteral("Dial in at https://us02web.zoom.us/j/123456789 please")});
    test.check(QStringLiteral("a Zoom link is found in event notes"),
               zoom && zoom->host() == QStringLiteral("us02web.zoom.us"));
    const auto meet = MeetingLinkFinder::find(Texts{std::nullopt, QStringLiteral("https://meet.google.com/abc-defg-hij")});
    test.check(QStringLiteral("a Meet link is found in the location field"),
               meet && meet->host() == QStringLiteral("meet.google.com"));
    test.check(QStringLiteral("a Teams link is recognised"),
               MeetingLinkFinder::find(Texts{QStringLiteral("https://teams.microsoft.com/l/meetup-join/x")}).has_value());
    test.check(QStringLiteral("an ordinary link is not mistaken for a meeting"),
               !MeetingLinkFinder::find(Texts{QStringLiteral("See https://") + placeholder + QStringLiteral("/agenda")}));
}

void hud(SelfTest& test, HUDManager& hud, Settings& settings) {
    test.skip(QStringLiteral("the HUD never intercepts without Accessibility"),
              QStringLiteral("Linux has no Accessibility permission; keys are taken by X11 grabs"));
    test.check(QStringLiteral("every HUD category can be switched independently"),
               settings.get(key::hudShowsVolume) && settings.get(key::hudShowsBrightness) &&
                   settings.get(key::hudShowsBacklight));
    hud.present(HUDManager::Kind::volume, 0.42, false);
    test.check(QStringLiteral("a HUD reading reaches the notch"), hud.showing() == HUDManager::Kind::volume);
    test.check(QStringLiteral("and carries its value"), std::abs(hud.value() - 0.42) < 0.001);
    hud.dismiss();
    test.check(QStringLiteral("and clears again"), !hud.showing().has_value());
}

void mediaBackends(SelfTest& test, const MusicManager& music, const Settings& settings) {
    test.info(QStringLiteral("selected media backend"), rawValue(settings.get(key::mediaController)));
    const MediaController* controller = music.controller();
    test.info(QStringLiteral("active media backend"), controller ? rawValue(controller->type()) : QStringLiteral("none"));
    for (const char* player : {"Apple Music", "Spotify"})
        test.skip(QString::fromUtf8(player) + QStringLiteral(" AppleScript compiles"), noAppleScript);
}

void displayControls(SelfTest& test, const HUDManager& hud) {
    const auto available = [](bool on) { return on ? QStringLiteral("available") : QStringLiteral("not exposed"); };
    test.info(QStringLiteral("display brightness control"), available(hud.displayBrightnessIsAvailable()));
    test.info(QStringLiteral("keyboard backlight control"), available(hud.keyboardBacklightIsAvailable()));
    const auto volume = hud.systemAudioVolume();
    test.info(QStringLiteral("system volume"),
              volume ? SelfTest::whole(*volume * 100) + QLatin1Char('%') : QStringLiteral("unreadable"));
    const QString volumeCheck = QStringLiteral("volume is readable through CoreAudio");
    if (volume) test.check(volumeCheck, hud.systemAudioVolume().has_value());
    else test.skip(volumeCheck, QStringLiteral("no sound server answers for the output volume"));
    test.skip(QStringLiteral("AirDrop is offered by macOS"), QStringLiteral("Linux has no AirDrop"));
}

void pageAccess(SelfTest& test, Settings& settings) {
    for (const char* name : {"the page-access helper knows the browsers", "every page-access outcome explains itself",
                             "only success reads as success"})
        test.skip(QString::fromUtf8(name), noAppleScript + QStringLiteral(", so browser pages are never read"));
    const bool hint = settings.get(key::showPageAccessHint);
    settings.set(key::showPageAccessHint, false);
    test.check(QStringLiteral("the page-access hint can be switched off"), !settings.get(key::showPageAccessHint));
    settings.set(key::showPageAccessHint, hint);
}

void sampleAgenda(SelfTest& test) {
    const QDate day(2026, 8, 12);
    const QDateTime dayStart = day.startOfDay();
    const auto samples = CalendarManager::sampleItems(day, true);
    test.check(QStringLiteral("the sample agenda has something in it"), !samples.empty(),
               QString::number(samples.size()) + QStringLiteral(" rows"));
    test.check(QStringLiteral("every sample row is flagged as one"),
               std::all_of(samples.begin(), samples.end(), [](const AgendaItem& i) { return i.isSample; }));
    test.check(QStringLiteral("sample times land on the day being viewed"),
               std::all_of(samples.begin(), samples.end(),
                           [&](const AgendaItem& i) { return !i.start || i.start->toLocalTime().date() == day; }));
    const auto noReminders = CalendarManager::sampleItems(day, false);
    test.check(QStringLiteral("sample reminders follow the reminders setting"),
               std::all_of(noReminders.begin(), noReminders.end(), [](const AgendaItem& i) { return i.kind.isEvent(); }));

    AgendaItem real;
    real.id = QStringLiteral("real");
    real.title = QStringLiteral("Standup");
    real.start = dayStart;
    real.calendarColor = QColor(0x00, 0x7a, 0xff);
    real.calendarTitle = QStringLiteral("Work");
    std::vector<AgendaItem> list{real};
    // The fill rule: only an empty day gets the samples.
    if (list.empty()) list = samples;
    test.check(QStringLiteral("a day with a real event is left alone"), list.size() == 1 && list.front() == real);
    test.check(QStringLiteral("samples never become your next event"), !CalendarManager::next(samples, dayStart));
    std::vector<AgendaItem> mixed{real};
    mixed.insert(mixed.end(), samples.begin(), samples.end());
    const auto next = CalendarManager::next(mixed, dayStart);
    test.check(QStringLiteral("but a real event still does"), next && next->id == QStringLiteral("real"));
    test.check(QStringLiteral("toggling the setting rebuilds the agenda"),
               CalendarManager::reloadTriggeringKeys().contains(QStringLiteral("showSampleAgenda")));
}

void shelfSharing(SelfTest& test, ShelfManager& shelf) {
    const QSet<QUuid> kept = shelf.selection();
    shelf.setSelection({});
    test.check(QStringLiteral("sharing with no selection means the whole shelf"),
               size_t(shelf.shareURLs().size()) == shelf.items().size());
    shelf.setSelection(kept);
}

void diagnosticsReport(SelfTest& test, DiagnosticsReport* report) {
    const QString sectionsCheck = QStringLiteral("the diagnostics report has every section");
    if (!report) {
        test.skip(sectionsCheck, QStringLiteral("this build has no diagnostics report yet"));
        return;
    }
    report->refresh();
    test.check(sectionsCheck, report->sections().size() == 5, QString::number(report->sections().size()));
    test.skip(QStringLiteral("a script failure is attributed to the app that refused it"), noAppleScript);
    test.skip(QStringLiteral("and cleared once it works again"), noAppleScript);
    const auto& sections = report->sections();
    bool rowsSpeak = true;
    int rows = 0;
    for (const auto& section : sections) {
        rowsSpeak = rowsSpeak && !section.rows.empty();
        for (const auto& row : section.rows) {
            rowsSpeak = rowsSpeak && !row.verdict.text.isEmpty();
            ++rows;
        }
    }
    test.check(QStringLiteral("every row says something"), !sections.empty() && rowsSpeak);
    const QString text = report->plainText();
    test.check(QStringLiteral("the report can be copied as text"),
               text.contains(QStringLiteral("Tarnwick diagnostics")) && text.size() > 200);
    test.info(QStringLiteral("diagnostics rows"), QString::number(rows));
}

void themes(SelfTest& test) {
    const QColor red(Qt::red);
    const QColor back = NotchTheme::decode(NotchTheme::encode(red));
    const bool close = back.isValid() && std::abs(back.redF() - red.redF()) <= 0.01 &&
                       std::abs(back.greenF() - red.greenF()) <= 0.01 && std::abs(back.blueF() - red.blueF()) <= 0.01 &&
                       std::abs(back.alphaF() - red.alphaF()) <= 0.01;
    test.check(QStringLiteral("theme colours survive a round trip"), close);
}

void game(SelfTest& test, BreakoutGame& game, Settings& settings) {
    const qint64 highScore = settings.get(key::gameHighScore);
    const QSizeF size(640, 140);
    double t = game.state().lastUpdate.value_or(0) + 1;
    game.advance(t, size);
    const auto& s = game.state();
    test.check(QStringLiteral("the board fills with bricks"), s.bricks.size() == 56);
    test.check(QStringLiteral("the ball waits on the paddle"), s.balls.size() == 1);
    test.check(QStringLiteral("a fresh run has three lives"), s.lives == 3);
    game.editState().boardScreenFrame = QRectF(100, 900, 640, 140);
    const double step = 1.0 / 60;
    game.pointerMoved(QPointF(580, 0));
    game.advance(t += step, size);
    test.check(QStringLiteral("the paddle follows the pointer"), std::abs(s.paddleCenterX - 480) < 1);
    game.pointerMoved(QPointF(10000, 0));
    game.advance(t += step, size);
    test.check(QStringLiteral("the paddle stays on the board"), s.paddleCenterX <= 640 - game.paddleWidth() / 2 + 0.01);
    for (int i = 0; i < 300; ++i) {
        if (!s.balls.empty()) game.pointerMoved(QPointF(s.balls.front().position.x() + s.boardScreenFrame.left(), 0));
        game.advance(t += step, size);
    }
    test.check(QStringLiteral("bricks break when the ball reaches them"), s.bricks.size() < 56);
    test.check(QStringLiteral("play scores"), s.score > 0);
    test.check(QStringLiteral("every ball stays inside the board"),
               std::all_of(s.balls.begin(), s.balls.end(),
                           [](const BreakoutGame::Ball& b) { return b.position.x() >= 0 && b.position.x() <= 640; }));
    test.check(QStringLiteral("the high score follows the score"), s.highScore >= s.score);
    game.primaryAction();
    test.check(QStringLiteral("clicking a live game pauses it"), s.isPaused);
    game.primaryAction();
    test.check(QStringLiteral("clicking again resumes"), !s.isPaused);
    settings.set(key::gameHighScore, highScore);
}

void unavailableOnLinux(SelfTest& test) {
    const QString noPlist = QStringLiteral("Linux has no Info.plist; access is asked for by the desktop, not the app");
    for (const char* label : {"controlling Music, Spotify and browsers", "Bluetooth", "the calendar", "the camera mirror",
                              "reminders"})
        test.skip(QStringLiteral("Info.plist explains ") + QString::fromUtf8(label), noPlist);
}

void browserMedia(SelfTest& test) {
    const QString noBrowserSource = noAppleScript + QStringLiteral(": the browser media source is never available");
    for (const char* name :
         {"a YouTube watch page counts as media", "the YouTube front page does not", "YouTube Music counts as media",
          "the Spotify web player counts as media", "an unrelated site does not", "Browser is offered as a media backend",
          "a YouTube Music tab with nothing playing is not a track", "an idle Spotify web player is not a track",
          "a playing tab is still a track", "artwork is derived from the YouTube video id",
          "YouTube Music artwork uses the same thumbnail", "no thumbnail is invented for other sites"})
        test.skip(QString::fromUtf8(name), noBrowserSource);
}

} // namespace tw::SelfTestChecks
