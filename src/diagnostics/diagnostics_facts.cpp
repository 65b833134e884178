/*
 * Turns gathered facts into the content of a diagnostics report: five sections of labelled rows,
 * then the newest log lines. build calls one function per section, and these fill their rows
 * directly or through helpers that choose a verdict, a text and, where one is known, a remedy. The
 * functions only read the facts and keep no state between calls. Most choices are chains of early
 * returns in which the first match decides, so moving a test can change what is reported or
 * dereference an empty optional.
 */
#include "diagnostics/diagnostics_facts.h"

#include "agenda/calendar_service_texts.h"
#include "core/app_version.h"
#include "monitors/hud_manager.h"

#include <algorithm>

namespace tw::diagnostics {

namespace {

using Kind = DiagnosticsReport::VerdictKind;
using Row = DiagnosticsReport::Row;

// For labels written as literals here. Names known only at run time, such as a browser's or a
// script's application, go straight to DiagnosticsReport::row.
Row row(const char* label, Kind kind, const QString& text, std::optional<QString> remedy = std::nullopt) {
    return DiagnosticsReport::row(QString::fromUtf8(label), kind, text, std::move(remedy));
}
// Decodes as UTF-8 because many texts here hold dashes, arrows or curly quotes, which a Latin-1
// reading would garble.
QString t(const char* text) { return QString::fromUtf8(text); }

DiagnosticsReport::Section tarnwick(const DiagnosticsFacts& f) {
    // Keeps the row's form when a fact is empty: without a kernel the text ends in "kernel ?".
    const auto orUnknown = [](const QString& s) { return s.isEmpty() ? QStringLiteral("?") : s; };
    return DiagnosticsReport::section(
        t("Tarnwick"),
        {row("Version", Kind::good, versionRowText(f.version, f.build, f.architecture)),
         row("Linux", Kind::good, orUnknown(f.systemName) + " · kernel " + orUnknown(f.kernel)),
         // No screen on this system reports a camera housing.
         f.display ? row("Displays with a notch", Kind::unknown, t("none — the panel is drawn where the notch would be"))
                   : row("Displays with a notch", Kind::unknown, t("none — no display is open, so no panel is drawn"))});
}

// Why the chosen source is not the one reading. Without a script engine the
// scripted sources can never report: the MPRIS players serve instead.
QString fallbackRemedy(const DiagnosticsFacts& f) {
    const QString setting = rawValue(f.mediaSetting);
    // With an engine present, or with nowPlaying chosen, the lack of AppleScript cannot be the
    // reason, so the text blames a source that had nothing to report.
    if (f.scriptEngine || f.mediaSetting == MediaControllerType::nowPlaying)
        return setting + " had nothing to report, so Tarnwick fell through to one that did.";
    return setting + " needs AppleScript, which this system does not have, so Tarnwick reads MPRIS players instead.";
}

// Without a script engine, choosing the browser or Spotify is a preference
// among the MPRIS players, which is working as meant: nothing to remedy.
std::optional<QString> preferredPlayers(const DiagnosticsFacts& f) {
    // An empty activeController also differs from nowPlaying and returns here. With an engine, or
    // with another source reading, the mismatch is a true fallback and media words it as one.
    if (f.scriptEngine || f.activeController != MediaControllerType::nowPlaying) return std::nullopt;
    if (f.mediaSetting == MediaControllerType::browser)
        return t("Browser — read from MPRIS players, a browser’s first");
    if (f.mediaSetting == MediaControllerType::spotify) return t("Spotify — read from MPRIS players, Spotify’s first");
    return std::nullopt;
}

// The backend row has three outcomes, tried in order: the setting is in use, the setting is a
// preference among MPRIS players, or another source took over. With the browser chosen, no engine
// and nowPlaying active, the second applies and the verdict is good; the same facts with an engine
// reach the third and read unknown.
DiagnosticsReport::Section media(const DiagnosticsFacts& f) {
    std::vector<Row> rows;
    const QString setting = rawValue(f.mediaSetting);
    // No active source contradicts nothing, so the setting is shown as good. Testing for empty
    // first also guards the dereference here and the one in the last branch.
    if (!f.activeController || *f.activeController == f.mediaSetting) {
        rows.push_back(row("Backend", Kind::good, setting));
    } else if (const auto preferred = preferredPlayers(f)) {
        rows.push_back(row("Backend", Kind::good, *preferred));
    } else {
        rows.push_back(row("Backend", Kind::unknown,
                           "set to " + setting + ", actually reading " + rawValue(*f.activeController),
                           fallbackRemedy(f)));
    }
    // A title or an artist alone is enough to count as playing.
    const bool empty = f.trackTitle.isEmpty() && f.trackArtist.isEmpty();
    if (empty) {
        rows.push_back(row("Now playing", Kind::unknown, t("nothing")));
        rows.push_back(row("Playback position", Kind::unknown, t("nothing playing")));
    } else {
        rows.push_back(row("Now playing", Kind::good,
                           f.trackArtist.isEmpty() ? f.trackTitle : f.trackTitle + " — " + f.trackArtist));
        // The position is judged by the track's length alone: a duration of 0 or less reads as not
        // reported.
        if (f.trackDuration > 0)
            rows.push_back(row("Playback position", Kind::good, t("known")));
        else
            rows.push_back(row("Playback position", Kind::missing, t("not reported"),
                               t("Needs a player that reports the track's length over MPRIS; see the Media tab.")));
    }
    // readsPage has three states: empty until a media tab is seen, true when the page is read,
    // false when only the tab title is. The empty test must stay first, since the next one
    // dereferences it.
    for (const RunningBrowser& b : f.runningBrowsers) {
        if (!b.readsPage)
            rows.push_back(DiagnosticsReport::row(b.name, Kind::unknown, t("running, no media tab seen yet")));
        else if (*b.readsPage)
            rows.push_back(DiagnosticsReport::row(b.name, Kind::good,
                                                  t("reading the page — title, artist, artwork, position")));
        else
            rows.push_back(DiagnosticsReport::row(
                b.name, Kind::missing, t("reading the tab title only"),
                t("Turn on page access in the Media tab for artist, artwork and the progress bar.")));
    }
    return DiagnosticsReport::section(t("Media"), std::move(rows));
}

DiagnosticsReport::Section scripting(const DiagnosticsFacts& f) {
    // Sorts a copy, as the facts are const. Rows then follow the application names instead of the
    // order of collection; two failures of the same application have no fixed order between them.
    std::vector<ScriptFailure> failures = f.scriptFailures;
    std::sort(failures.begin(), failures.end(),
              [](const ScriptFailure& a, const ScriptFailure& b) { return a.application < b.application; });
    std::vector<Row> rows;
    // Without an engine no script ran, so no failure says nothing good.
    if (failures.empty() && f.scriptEngine) rows.push_back(row("Last error", Kind::good, t("none since launch")));
    else if (failures.empty())
        rows.push_back(row("Last error", Kind::unknown, t("no script engine on this system, so no script has run")));
    for (const ScriptFailure& failure : failures)
        rows.push_back(DiagnosticsReport::row(failure.application, Kind::missing, failure.message,
                                              scriptRemedy(failure.message)));
    return DiagnosticsReport::section(t("Scripting"), std::move(rows));
}

// Shared by the calendar and reminder rows, which differ only in label, granted text and remedy.
// The remedy names the place where the accounts are set up, so it is given even when access is
// granted.
Row storeAccess(const char* label, const std::optional<CalendarAccess>& access, const char* grantedText,
                const char* remedy) {
    // Nothing here asks the user: the store has not answered, or was not read.
    if (!access) return row(label, Kind::unknown, t("not read yet"), t(remedy));
    // Denied leaves the switch for the last return. An absent service replaces the caller's remedy
    // with its own, because the fault then lies with the service and not with an account.
    switch (*access) {
    case CalendarAccess::granted: return row(label, Kind::good, t(grantedText), t(remedy));
    case CalendarAccess::denied: break;
    case CalendarAccess::noService:
        return row(label, Kind::missing, t(calendarService::absent), t(calendarService::remedy));
    }
    return row(label, Kind::missing, t("denied"), t(remedy));
}

// Called by location once the access checks have passed, so its rows carry the "Location" label
// and stand in for that row. Each outcome is missing; a remedy is added only for a location that
// was not given or a service that was not reached.
Row weatherFailed(const WeatherManager::Failure& failure) {
    using K = WeatherManager::Failure::Kind;
    switch (failure.kind) {
    case K::noLocation:
        return row("Location", Kind::missing, t("no forecast — the location service gave no location"),
                   t("Check that GeoClue can locate this computer (its sources are set in /etc/geoclue/geoclue.conf)."));
    // The error detail is optional: with "timed out" the text ends in "could not be reached (timed
    // out)", and without one the brackets are dropped too.
    case K::unreachable:
        return row("Location", Kind::missing,
                   t("no forecast — the forecast service could not be reached") +
                       (failure.error.isEmpty() ? QString() : " (" + failure.error + ')'),
                   t("Check the network connection."));
    // The status is used in this case alone; 503 gives "answered HTTP 503".
    case K::httpStatus:
        return row("Location", Kind::missing,
                   t("no forecast — the forecast service answered HTTP ") + QString::number(failure.status));
    case K::unreadable:
        return row("Location", Kind::missing, t("no forecast — the forecast service's answer could not be read"));
    }
    return row("Location", Kind::missing, t("no forecast"));
}

Row camera(const DiagnosticsFacts& f) {
    // Nothing to ask for without a camera.
    if (!f.hasCamera) return row("Camera", Kind::unknown, t("no camera — only needed for the mirror"));
    switch (f.camera) {
    case CameraAuthorization::authorized: return row("Camera", Kind::good, t("the mirror works"));
    case CameraAuthorization::notDetermined:
        return row("Camera", Kind::unknown, t("not asked yet — only needed for the mirror"));
    case CameraAuthorization::denied:
        return row("Camera", Kind::missing, t("denied — the mirror cannot run"), t("Privacy settings → Camera"));
    // Restricted shares the text of denied but gets no remedy.
    case CameraAuthorization::restricted: break;
    }
    return row("Camera", Kind::missing, t("denied — the mirror cannot run"));
}

// Only a forecast that arrived says the weather works.
Row location(const DiagnosticsFacts& f) {
    // The Wi-Fi name comes from NetworkManager, which needs no location access.
    const QString remedy = t("Privacy settings → Location Services");
    // Refusals and a missing service return at once, because no forecast can be expected then.
    // Other states, notDetermined among them, go on to the forecast checks.
    switch (f.location) {
    case LocationAuthorization::unavailable:
        return row("Location", Kind::missing, t("not available — GeoClue is not on the system bus, so no weather"),
                   t("Install GeoClue (the geoclue-2.0 package) and let its service start; Tarnwick asks again once it "
                     "is there."));
    case LocationAuthorization::denied:
    case LocationAuthorization::restricted:
        return row("Location", Kind::missing, t("denied — no weather"), remedy);
    default:
        break;
    }
    // A failure outranks both "not asked yet" and an earlier success: with forecastArrived and
    // weatherFailure both set, the row reports the failure.
    if (f.weatherFailure) return weatherFailed(*f.weatherFailure);
    if (f.location == LocationAuthorization::notDetermined) return row("Location", Kind::unknown, t("not asked yet"), remedy);
    if (f.forecastArrived) return row("Location", Kind::good, t("weather works"), remedy);
    return row("Location", Kind::unknown, t("allowed — no forecast has arrived yet"), remedy);
}

// Screen readers reach the app through the session's accessibility bus; Qt
// shows the controls there once one of them asks.
Row accessibility(const DiagnosticsFacts& f) {
    // The empty test comes first because the checks below dereference the value; empty stands for
    // a session without a bus to ask on.
    if (!f.assistiveAccess) return row("Accessibility", Kind::unknown, t("not asked — no session bus"));
    if (!f.assistiveAccess->busRuns)
        return row("Accessibility", Kind::unknown,
                   t("no accessibility bus in this session — screen readers cannot read Tarnwick"),
                   t("Turn on the desktop's assistive technologies or start a screen reader such as Orca (the "
                     "at-spi2-core package runs their bus); Tarnwick joins the bus as soon as it appears."));
    // Both outcomes from here on are good: controls not yet exposed only mean that no screen
    // reader has asked for them.
    if (f.assistiveAccess->treeExposed)
        return row("Accessibility", Kind::good,
                   t("the accessibility bus answers and Tarnwick's controls are shown to screen readers"));
    return row("Accessibility", Kind::good,
               t("the accessibility bus answers; Tarnwick shows its controls as soon as a screen reader asks"));
}

DiagnosticsReport::Section permissions(const DiagnosticsFacts& f) {
    std::vector<Row> rows;
    // Calendars and task lists come from Evolution Data Server.
    rows.push_back(storeAccess("Calendars", f.calendarAccess, "the agenda and next-event widget work",
                               "Online Accounts or Evolution → Calendars"));
    rows.push_back(storeAccess("Reminders", f.reminderAccess, "reminders appear in the agenda",
                               "Online Accounts or Evolution → Tasks"));
    rows.push_back(camera(f));
    rows.push_back(location(f));
    // Page access goes through AppleScript and players through MPRIS: no
    // permission to ask for; what is left is whether screen readers reach it.
    rows.push_back(accessibility(f));
    rows.push_back(row("Automation", Kind::unknown, t("not needed on this system")));
    return DiagnosticsReport::section(t("Permissions"), std::move(rows));
}

// Goes from off, through not started, to intercepting without and with an error, and last to not
// intercepting. Keys given back after a refused change call for a retry, which takes precedence
// over the advice to free keys held by another program.
Row hud(const DiagnosticsFacts& f) {
    const QString remedy = t("Another program may hold the media keys (the desktop's media-key handling); free them, "
                             "then re-enable it in Settings → General.");
    if (!f.hudEnabled) return row("HUD", Kind::unknown, t("off"));
    // A report made by a process that runs no HUD says nothing about the keys.
    if (!f.hudStarted) return row("HUD", Kind::unknown, t("not started in this process"));
    // Appended to every row below, and empty when no key was left out. With "volume" taken and
    // "brightness" left out, the row reads "intercepting volume; left to another program:
    // brightness" and carries the remedy for freeing keys.
    const QString leftOut =
        f.hudKeysLeftOut.isEmpty() ? QString() : "; left to another program: " + f.hudKeysLeftOut;
    // A refused change gave its keys back; trying again is the user's call.
    const QString retry = t("Once the system allows the change, take the keys back with \"Retry the key grab\" in "
                            "Settings → General.");
    const bool givenBack = !f.hudKeysGivenBack.isEmpty();
    if (f.hudIntercepting && !f.hudLastError)
        return row("HUD", Kind::good,
                   (f.hudKeysTaken.isEmpty() ? t("intercepting the media keys") : "intercepting " + f.hudKeysTaken) +
                       leftOut,
                   leftOut.isEmpty() ? std::nullopt : std::optional<QString>(remedy));
    // The row above took every intercepting case without an error, so hudLastError holds a value
    // here and may be dereferenced.
    if (f.hudIntercepting)
        return row("HUD", Kind::missing, *f.hudLastError + t("; intercepting the other media keys") + leftOut,
                   givenBack ? std::optional<QString>(retry)
                             : leftOut.isEmpty() ? std::nullopt : std::optional<QString>(remedy));
    if (givenBack) return row("HUD", Kind::missing, f.hudLastError.value_or(t("not intercepting")) + leftOut, retry);
    // The other reasons (a Wayland session, nothing to serve) have no remedy here.
    const bool held = !f.hudLastError || *f.hudLastError == hud_text::refused;
    return row("HUD", Kind::missing, f.hudLastError.value_or(t("not intercepting")) + leftOut,
               held ? std::optional<QString>(remedy) : std::nullopt);
}

// Success is the absence of a failure. An empty path then shows "written", so the row is not left
// blank.
Row settingsFile(const DiagnosticsFacts& f) {
    if (!f.saveFailure) return row("Settings file", Kind::good, f.settingsFile.isEmpty() ? t("written") : f.settingsFile);
    return row("Settings file", Kind::missing,
               "cannot be saved: " + *f.saveFailure + "; what changed is kept until it can be written (" +
                   f.settingsFile + ")",
               t("Make room on its disk or let its folder be written; saving is tried again by itself."));
}

Row trayIcon(const DiagnosticsFacts& f) {
    if (!f.menubarIcon) return row("Tray icon", Kind::unknown, t("off"));
    // An empty trayHost means no icon was made here, while false means that no panel shows tray
    // items. The two need different verdicts, and the dereferences below rely on this test.
    if (!f.trayHost) return row("Tray icon", Kind::unknown, t("not made in this process"));
    // A panel that holds the item but cannot draw its icon shows an empty slot.
    if (*f.trayHost && !f.trayIconDrawn)
        return row("Tray icon", Kind::missing, t("the desktop's panel holds the item but cannot draw its icon"),
                   t("Its menu still opens from the panel's empty slot, and the notch's gear opens the settings."));
    if (*f.trayHost) return row("Tray icon", Kind::good, t("shown by the desktop's panel"));
    return row("Tray icon", Kind::missing, t("no panel on this desktop shows tray items"),
               t("On GNOME, install and turn on the AppIndicator extension (gnome-shell-extension-appindicator, "
                 "\"AppIndicator and KStatusNotifierItem Support\"). The notch's gear opens the settings meanwhile."));
}

// Said only when one is missing: each is optional, and its part stays empty.
std::optional<Row> systemServices(const DiagnosticsFacts& f) {
    // With nothing absent there is no row, and activity adds one only when it gets a value.
    if (f.absentServices.empty()) return std::nullopt;
    QStringList names;
    bool noBus = false;
    for (const AbsentService& service : f.absentServices) {
        names << service.name;
        // One service that found no bus settles the wording for the whole row, since without a bus
        // none can answer. The names of all absent services are listed either way.
        noBus = noBus || service.noBus;
    }
    if (noBus)
        return row("System services", Kind::unknown, "no system bus, so none answers: " + names.join(t(", ")),
                   t("Start the system message bus (the dbus package's dbus.service), then restart Tarnwick."));
    return row("System services", Kind::unknown, "not on the system bus: " + names.join(t(", ")),
               t("Their readings stay empty meanwhile. Install and start the ones wanted (the upower, bluez or "
                 "network-manager package), then restart Tarnwick."));
}

DiagnosticsReport::Section activity(const DiagnosticsFacts& f) {
    std::vector<Row> rows;
    // Empty means the screen is not watched, which must not be taken for awake.
    if (!f.isIdle)
        rows.push_back(row("Screen", Kind::unknown, t("unknown — not watched in this process")));
    else if (*f.isIdle)
        rows.push_back(row("Screen", Kind::unknown, t("locked or asleep — polling has backed off to every 30s")));
    else
        rows.push_back(row("Screen", Kind::good, t("awake")));
    // The remaining time arrives as ready text: "12:30" gives "running — 12:30 left, the game is
    // hidden".
    if (f.focusRemaining)
        rows.push_back(row("Focus session", Kind::good, "running — " + *f.focusRemaining + " left, the game is hidden"));
    else
        rows.push_back(row("Focus session", Kind::unknown, t("not running")));
    rows.push_back(hud(f));
    rows.push_back(trayIcon(f));
    rows.push_back(f.displayBrightness ? row("Brightness control", Kind::good, t("available"))
                                       : row("Brightness control", Kind::missing, t("this computer does not expose it")));
    // Lacking this is only unknown, unlike brightness control above, since the computer may simply
    // have no keyboard backlight.
    rows.push_back(f.keyboardBacklight ? row("Keyboard backlight", Kind::good, t("available"))
                                       : row("Keyboard backlight", Kind::unknown, t("not present or not exposed")));
    if (auto services = systemServices(f)) rows.push_back(std::move(*services));
    // Gives both folders the same treatment. An unset folder adds no row; a set one is either
    // watched or still waiting to be created.
    for (const auto& [label, folder] : {std::pair{"Downloads folder", f.downloadsFolder},
                                        std::pair{"Screenshot folder", f.screenshotFolder}}) {
        if (!folder) continue;
        rows.push_back(folder->waiting ? row(label, Kind::missing, "waiting for " + folder->path + " to be created")
                                       : row(label, Kind::good, "watching " + folder->path));
    }
    rows.push_back(row("AirDrop", Kind::missing, t("not available on Linux")));
    rows.push_back(row("Log file", Kind::good, f.logFile));
    rows.push_back(settingsFile(f));
    return DiagnosticsReport::section(t("Activity"), std::move(rows));
}

} // namespace

// Looks for known phrases or error codes in the message, since the text is all it gets. The first
// match wins, and a message that matches nothing has no remedy, though scripting still lists the
// failure.
std::optional<QString> scriptRemedy(const QString& message) {
    // The phrases below are in lower case, so the message must be too: "Not allowed" would
    // otherwise be missed.
    const QString m = message.toLower();
    if (m.contains(QLatin1String("not allowed")) || m.contains(QLatin1String("-1743")))
        return t("Automation access. Privacy & Security → Automation.");
    // The apostrophe comes in a curly and a straight form. The curly one lies outside Latin-1, so
    // that phrase goes through t instead of QLatin1String.
    if (m.contains(QLatin1String("-1728")) || m.contains(t("can’t get")) || m.contains(QLatin1String("can't get")))
        return t("The app answered but not with what was asked for — usually a window or tab that has since closed.");
    return std::nullopt;
}

QStringList recentLines(const QString& tail) {
    // Dropping empty parts keeps blank lines and a closing newline from using up the limit:
    // "a\n\nb\n" gives two lines.
    QStringList lines = tail.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Cuts from the front, so the end of the log survives: with 5 lines and a limit of 3, mid(2)
    // keeps the last three in their order.
    if (lines.size() > recentLogLines) lines = lines.mid(lines.size() - recentLogLines);
    return lines;
}

DiagnosticsReport::Content build(const DiagnosticsFacts& facts) {
    DiagnosticsReport::Content content;
    // The sections are stored in the order written here.
    content.sections = {tarnwick(facts), media(facts), scripting(facts), permissions(facts), activity(facts)};
    content.recentLog = recentLines(facts.logTail);
    return content;
}

} // namespace tw::diagnostics
