/*
 * Drives a FocusManager through whole sessions on a hand-moved clock, with music, shortcuts, app
 * windows, scripts, browsers and notches all replaced by fakes. Each test builds its own Session,
 * starts an interval, advances the queue to make the ticks run, then compares the stored totals
 * and what the fakes recorded. Timing is exact to the second, so the expected numbers follow from
 * the interval length and the five-minute break used unless a test sets another.
 */
#include "agenda/focus_manager.h"
#include "agenda/focus_music_control.h"
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "support/fake_app_windows.h"
#include "support/fake_browser_tabs.h"
#include "support/fake_script_engine.h"
#include "support/fake_shortcut_runner.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"
#include "support/temp_home.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// A focus announcement as a notch was asked to show it.
struct Announcement {
    QString icon;
    double value = 0;
    // Lets whole lists be compared at once, order included.
    bool operator==(const Announcement&) const = default;
};
// googletest prints values through this, so a failed list comparison shows icons and values.
std::ostream& operator<<(std::ostream& out, const Announcement& a) {
    return out << a.icon.toStdString() << " (" << a.value << ")";
}

// Keeps the order of showing and drops announcements of other kinds or types, so the lists below
// hold focus events alone.
std::vector<Announcement> focusAnnouncements(const RecordingNotch& notch) {
    std::vector<Announcement> result;
    for (const ShownAnnouncement& shown : notch.shown)
        if (shown.kind == ShownAnnouncement::expandingView && shown.type == SneakContentType::focus)
            result.push_back({shown.icon, shown.value});
    return result;
}

struct FakeMusic final : MusicControl {
    bool playing = false;
    int toggles = 0;
    bool isPlaying() const override { return playing; }
    // Flips the state as a real play/pause key would: a needless toggle would start paused music,
    // and the count gives it away.
    void togglePlayPause() override {
        ++toggles;
        playing = !playing;
    }
};

// One manager with every port faked, an open and a collapsed notch.
struct Session {
    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    RecordingNotches notches; // the first open, the second collapsed
    FakeMusic music;
    FakeShortcutRunner shortcuts;
    FakeAppWindows appWindows;
    FakeScriptEngine engine;
    FakeBrowserTabs browsers;
    // Has to stay the last member: it is built from the ports above, and members are constructed
    // in declaration order and destroyed in reverse.
    FocusManager focus{{settings, queue, notches, music, shortcuts, appWindows, engine, browsers,
                        home.cache() + "/blocked.html"}};

    // Runs after the manager is built, so the shortcut names take effect only because they are
    // read when a session starts or ends.
    Session() {
        notches[0].collapsed = false;
        settings.set(key::focusStartShortcut, QStringLiteral("Begin"));
        settings.set(key::focusEndShortcut, QStringLiteral("Done"));
    }
    std::vector<Announcement> openAnnouncements() { return focusAnnouncements(notches[0]); }
    std::vector<Announcement> collapsedAnnouncements() { return focusAnnouncements(notches[1]); }
    qint64 sessions() const { return settings.get(key::focusSessionsCompleted); }
    qint64 minutes() const { return settings.get(key::focusMinutesTotal); }
};

struct Step {
    // advance moves the clock by `seconds`; the other two kinds ignore that field.
    enum Kind { advance, stop, pomodoroOff } kind;
    Seconds seconds = 0;
};

// The expected state once all steps have run. Shortcuts and announcements are listed in the order
// they happened, and minutes are whole minutes of work.
struct MachineCase {
    const char* name;
    bool pomodoro;
    std::vector<Step> steps;
    qint64 sessions, minutes, cycles;
    QStringList shortcuts;
    bool active, onBreak;
    std::vector<Announcement> collapsed, open;
};

// Interval starts and stops show on collapsed notches for 2.5 s; switches
// and natural ends on every notch for 4 s.
const Announcement workStart{"cup.and.saucer.fill", 0};
const Announcement breakStart{"figure.walk", 0};
const Announcement toBreak{"figure.walk", 1};
const Announcement toWork{"cup.and.saucer.fill", 1};
const Announcement ended{"checkmark.circle.fill", 1};
// Equal to `ended`, so the collapsed list cannot tell a stop from a natural end. The open list
// can: it gets `ended` but nothing for a stop.
const Announcement stopped{"checkmark.circle.fill", 1};

TEST(FocusSession, StateMachine) {
    using S = Step;
    // With 25 minutes of work and 5 of break, the boundaries fall at 1500, 1800 and 3300 s. So
    // 3500 s lies 200 s into the second break: two sessions, 50 minutes, two cycles. A stopped
    // interval adds its full minutes but no session: 1499 s give 24. Time spent on a break adds no
    // minutes, so stopping at 1620 s leaves 25. At each switch the collapsed notch gets the start
    // of the new interval first and the switch itself second.
    const MachineCase cases[] = {
        {"natural end", false, {{S::advance, 1500}}, 1, 25, 0, {"Begin", "Done"}, false, false,
         {workStart, ended}, {ended}},
        {"stopped", false, {{S::advance, 600}, {S::stop}}, 0, 10, 0, {"Begin", "Done"}, false, false,
         {workStart, stopped}, {}},
        {"stopped just short of a minute", false, {{S::advance, 1499}, {S::stop}}, 0, 24, 0, {"Begin", "Done"},
         false, false, {workStart, stopped}, {}},
        {"work ends into a break", true, {{S::advance, 1500}}, 1, 25, 1, {"Begin"}, true, true,
         {workStart, breakStart, toBreak}, {toBreak}},
        {"break ends into work", true, {{S::advance, 1800}}, 1, 25, 1, {"Begin"}, true, false,
         {workStart, breakStart, toBreak, workStart, toWork}, {toBreak, toWork}},
        {"second work interval counts", true, {{S::advance, 3500}}, 2, 50, 2, {"Begin"}, true, true,
         {workStart, breakStart, toBreak, workStart, toWork, breakStart, toBreak}, {toBreak, toWork, toBreak}},
        {"stopped during a break", true, {{S::advance, 1620}, {S::stop}}, 1, 25, 1, {"Begin", "Done"}, false,
         false, {workStart, breakStart, toBreak, stopped}, {toBreak}},
        {"pomodoro switched off during a break", true, {{S::advance, 1560}, {S::pomodoroOff}, {S::advance, 240}},
         1, 25, 1, {"Begin", "Done"}, false, false, {workStart, breakStart, toBreak, ended}, {toBreak, ended}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session for each case, as totals, launched shortcuts and announcements pile up.
        Session s;
        s.settings.set(key::focusPomodoro, c.pomodoro);
        s.focus.start(25);
        EXPECT_TRUE(s.focus.isActive());
        for (const auto& step : c.steps) {
            if (step.kind == Step::advance) s.queue.advance(step.seconds);
            else if (step.kind == Step::stop) s.focus.stop();
            else s.settings.set(key::focusPomodoro, false);
        }
        EXPECT_EQ(s.sessions(), c.sessions);
        EXPECT_EQ(s.minutes(), c.minutes);
        EXPECT_EQ(s.focus.completedCycles(), c.cycles);
        EXPECT_EQ(s.shortcuts.launched, c.shortcuts);
        EXPECT_EQ(s.focus.isActive(), c.active);
        EXPECT_EQ(s.focus.isOnBreak(), c.onBreak);
        EXPECT_EQ(s.collapsedAnnouncements(), c.collapsed);
        EXPECT_EQ(s.openAnnouncements(), c.open);
    }
}

TEST(FocusSession, AnnouncementsLastTheirTime) {
    Session s;
    s.settings.set(key::focusPomodoro, true);
    // Looks at the newest announcement taken from the notch; nullopt means there was none, as on
    // the open notch after a start.
    const auto lastDuration = [](RecordingNotch& notch) {
        const auto shown = notch.take();
        return shown.empty() ? std::nullopt : shown.back().duration;
    };
    s.focus.start(1);
    EXPECT_EQ(lastDuration(s.notches[1]), 2.5);
    EXPECT_EQ(lastDuration(s.notches[0]), std::nullopt);
    s.queue.advance(60);
    // The switch to the break after one minute reaches the open notch too, and for the longer
    // time.
    EXPECT_EQ(lastDuration(s.notches[0]), 4);
    s.focus.stop();
    EXPECT_EQ(lastDuration(s.notches[1]), 2.5);
}

TEST(FocusSession, SleepingPastTheEndFinishesOnce) {
    Session s;
    s.focus.start(25);
    s.queue.advance(10);
    // Brings the clock to 7210 s, far beyond the end at 1500 s, so the tick after it finds the
    // interval long over.
    s.queue.jump(7200);
    s.queue.advance(1);
    EXPECT_FALSE(s.focus.isActive());
    // More ticks must not finish it again. The minutes recorded are the 25 planned, not the 120
    // that went by.
    s.queue.advance(60);
    EXPECT_EQ(s.sessions(), 1);
    EXPECT_EQ(s.minutes(), 25);
    EXPECT_EQ(s.shortcuts.launched, (QStringList{"Begin", "Done"}));
    EXPECT_EQ(s.openAnnouncements(), std::vector<Announcement>{ended});
    EXPECT_EQ(s.focus.remaining(), 0);
}

TEST(FocusSession, LengthsBelowAMinuteCountAsOne) {
    Session s;
    s.settings.set(key::focusPomodoro, true);
    s.settings.set(key::focusBreakMinutes, 0);
    // Both lengths are raised to one minute. The second pass also restarts a running interval, so
    // the 60 s below count from that start.
    for (qint64 minutes : {0, -5}) {
        s.focus.start(minutes);
        EXPECT_EQ(s.focus.totalDuration(), 60);
        EXPECT_EQ(s.focus.workMinutes(), 1);
    }
    s.queue.advance(60);
    EXPECT_TRUE(s.focus.isOnBreak());
    // The break length of 0 set above is raised to one minute in the same way.
    EXPECT_EQ(s.focus.totalDuration(), 60);
}

TEST(FocusSession, RestartingRecordsNothingForTheInterruptedInterval) {
    Session s;
    s.focus.start(25);
    s.queue.advance(600);
    // Restarting drops the ten minutes already worked and does not launch the end shortcut for
    // them. Hence the total of 10 rather than 20 below, and two "Begin" before the single "Done".
    s.focus.start(10);
    EXPECT_EQ(s.minutes(), 0);
    EXPECT_EQ(s.focus.endDate(), s.queue.clock().now() + 600);
    s.queue.advance(600);
    EXPECT_EQ(s.minutes(), 10);
    EXPECT_EQ(s.shortcuts.launched, (QStringList{"Begin", "Begin", "Done"}));
}

TEST(FocusSession, ExtendMovesTheEndAndCountsTheWholeLength) {
    Session s;
    s.focus.start(25);
    s.queue.advance(60);
    // Copied before extending, so the new end is measured against the old one and not against the
    // current time.
    const Seconds end = *s.focus.endDate();
    s.focus.extend(5);
    EXPECT_EQ(*s.focus.endDate(), end + 300);
    EXPECT_EQ(s.focus.totalDuration(), 1800);
    // 1500 s and 300 s make 1800 s, less the 60 s already gone.
    EXPECT_EQ(s.focus.remaining(), 1740);
    // One second short of the end the session must still run; the next second finishes it, and the
    // extension counts towards the 30 minutes.
    s.queue.advance(1739);
    EXPECT_TRUE(s.focus.isActive());
    s.queue.advance(1);
    EXPECT_FALSE(s.focus.isActive());
    EXPECT_EQ(s.minutes(), 30);
}

TEST(FocusSession, StopAndExtendWhileIdleDoNothing) {
    Session s;
    // Taken after the Session constructor has stored its shortcut names, so only writes caused by
    // the two calls below would change it.
    const int writes = s.store.writes;
    s.focus.stop();
    s.focus.extend(5);
    EXPECT_EQ(s.store.writes, writes);
    EXPECT_TRUE(s.shortcuts.launched.isEmpty());
    EXPECT_FALSE(s.focus.endDate());
    EXPECT_TRUE(s.collapsedAnnouncements().empty());
}

struct TextCase {
    Seconds remaining;
    const char* full;
    const char* compact;
};

TEST(FocusText, RemainingTexts) {
    // Fractions are cut off, not rounded: 59.99 stays 0:59. Negative time shows as zero. The
    // compact form keeps the largest unit, and from an hour up adds the minutes without padding:
    // 3725 s is 1 h 2 min 5 s, so "1h2", and a full hour is "1h0".
    const TextCase cases[] = {
        {61.4, "1:01", "1m"},       {3600, "1:00:00", "1h0"}, {3725, "1:02:05", "1h2"},
        {1445, "24:05", "24m"},     {59.99, "0:59", "59s"},   {45, "0:45", "45s"},
        {0, "0:00", "0s"},          {-3, "0:00", "0s"},       {36000, "10:00:00", "10h0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FocusManager::formatRemaining(c.remaining), c.full) << c.remaining;
        EXPECT_EQ(FocusManager::formatCompactRemaining(c.remaining), c.compact) << c.remaining;
    }
}

TEST(FocusSession, TextsFollowTheTick) {
    Session s;
    s.focus.start(25);
    EXPECT_EQ(s.focus.remainingText(), "25:00");
    s.queue.advance(35);
    // 1500 s less 35 s leaves 1465 s, which is 24 minutes and 25 seconds.
    EXPECT_EQ(s.focus.remainingText(), "24:25");
    EXPECT_EQ(s.focus.compactRemainingText(), "24m");
    EXPECT_NEAR(s.focus.progress(), 35.0 / 1500, 1e-9);
}

TEST(FocusSession, PausesPlayingMusicOnceAtEachIntervalStartWhenAsked) {
    Session s;
    s.settings.set(key::focusPomodoro, true);
    s.music.playing = true;
    s.focus.start(25);
    // Music plays on through this start, since pausing has not been asked for yet.
    EXPECT_EQ(s.music.toggles, 0);

    s.settings.set(key::focusPauseMusic, true);
    s.focus.start(25);
    EXPECT_EQ(s.music.toggles, 1);
    EXPECT_FALSE(s.music.playing);
    s.queue.advance(1500);
    // The break has begun with the music already paused. A toggle here would start it again, so
    // the count must stay.
    EXPECT_EQ(s.music.toggles, 1);
    // Music resumed during the break is paused once more when work starts 300 s later.
    s.music.playing = true;
    s.queue.advance(300);
    EXPECT_EQ(s.music.toggles, 2);
}

TEST(FocusSession, HidesBlockedAppsEveryTwoSecondsDuringWorkOnly) {
    Session s;
    s.focus.start(25);
    s.queue.advance(10);
    // With no blocked apps the windows are not asked at all, not even with an empty list.
    EXPECT_TRUE(s.appWindows.requests.empty());

    s.settings.set(key::focusBlockedApps, QStringList{"org.example.Chat"});
    s.settings.set(key::focusPomodoro, true);
    s.focus.start(1);
    // The first request comes with the start itself, not with the first tick.
    ASSERT_EQ(s.appWindows.requests.size(), 1u);
    EXPECT_EQ(s.appWindows.requests[0], QStringList{"org.example.Chat"});
    s.queue.advance(5);
    // Requests at 0, 2 and 4 s.
    EXPECT_EQ(s.appWindows.requests.size(), 3u);
    // Now 61 s since the start, one second into the break. Every two seconds from 0 to 58 makes at
    // least 30 requests.
    s.queue.advance(56);
    ASSERT_TRUE(s.focus.isOnBreak());
    const size_t atBreak = s.appWindows.requests.size();
    EXPECT_GE(atBreak, 30u);
    s.queue.advance(290);
    // Still on the break at 351 s, so the count has not moved. The next ten seconds pass its end
    // at 360 s, and hiding begins again with the new work interval.
    EXPECT_EQ(s.appWindows.requests.size(), atBreak);
    s.queue.advance(10);
    ASSERT_FALSE(s.focus.isOnBreak());
    const size_t backToWork = s.appWindows.requests.size();
    EXPECT_GT(backToWork, atBreak);
    s.focus.stop();
    s.queue.advance(10);
    EXPECT_EQ(s.appWindows.requests.size(), backToWork);
}

TEST(FocusSession, ShortcutsAreTrimmedAndFailuresLogged) {
    Session s;
    DiagnosticLog::useFile(s.home.state() + "/focus.log");
    s.settings.set(key::focusStartShortcut, QStringLiteral("  Deep work \n"));
    // Trims to nothing, so no end shortcut is launched and none is logged.
    s.settings.set(key::focusEndShortcut, QStringLiteral(" \t\n"));
    s.shortcuts.failure = QStringLiteral("Shortcuts are not available on this system");
    s.focus.start(25);
    s.focus.stop();
    // Flushed first, so that the tail read below holds the lines logged so far.
    DiagnosticLog::flush();
    EXPECT_EQ(s.shortcuts.launched, QStringList{"Deep work"});
    const QString log = DiagnosticLog::tail(4096);
    EXPECT_TRUE(log.contains("could not run shortcut Deep work: Shortcuts are not available on this system"));
    // The count minds case, so "Shortcuts" in the reason does not add to it. One match means that
    // the blank end shortcut left no line.
    EXPECT_EQ(log.count("shortcut"), 1);

    s.shortcuts.failure.reset();
    s.focus.start(25);
    DiagnosticLog::flush();
    EXPECT_TRUE(DiagnosticLog::tail(4096).contains("ran shortcut Deep work"));
}

TEST(FocusSession, BlocksSitesAtTheStartAndThenEverySecondTick) {
    Session s;
    s.browsers.running = {"com.apple.Safari"};
    s.focus.start(25);
    ASSERT_EQ(s.engine.calls.size(), 1u);
    // An answered listing, even an empty one, makes room for the next pass, which comes at the
    // second tick and not the first.
    s.engine.reply(0, "");
    s.queue.advance(1);
    EXPECT_EQ(s.engine.calls.size(), 1u);
    s.queue.advance(1);
    ASSERT_EQ(s.engine.calls.size(), 2u);

    // An outstanding listing holds the next pass back.
    s.queue.advance(2);
    EXPECT_EQ(s.engine.calls.size(), 2u);
    s.engine.reply(1, "1|~|1|~|https://www.youtube.com/\n");
    // The held-back pass sent nothing, so this third script is the redirect that the reply led to.
    ASSERT_EQ(s.engine.calls.size(), 3u);
    EXPECT_TRUE(s.engine.calls[2].script.contains(QUrl::fromLocalFile(s.focus.blockedPagePath()).toString()));
    // The redirect is counted once it has been answered, not when it is sent.
    s.engine.reply(2, "");
    EXPECT_EQ(s.focus.blockedCount(), 1);
    EXPECT_EQ(s.focus.lastBlockedHost(), "youtube.com");

    s.focus.stop();
    // Stopping keeps the figures for display; the next start clears them.
    EXPECT_EQ(s.focus.blockedCount(), 1);
    s.focus.start(25);
    EXPECT_EQ(s.focus.blockedCount(), 0);
    EXPECT_EQ(s.focus.lastBlockedHost(), std::nullopt);
}

TEST(FocusSession, WritesTheBlockedPageAtEachIntervalStartOnly) {
    Session s;
    // Holds the default locale of the moment, to be put back at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale("de_DE"));
    const auto read = [&] {
        QFile file(s.focus.blockedPagePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    s.focus.start(25);
    // The end before the extension. The closing "<" ties the match to the end of the text, and the
    // pattern below rules out an empty time.
    const QString until = "until " + BlockedPage::timeText(s.focus.endDate(), QLocale("de_DE")) + "<";
    EXPECT_TRUE(read().contains(until));
    EXPECT_TRUE(until.contains(QRegularExpression("until \\d\\d:\\d\\d<")));
    s.focus.extend(5);
    // The end has moved by five minutes, yet the page keeps the old time, as it is written at an
    // interval start and not on extending.
    EXPECT_TRUE(read().contains(until));
    s.focus.stop();
    EXPECT_TRUE(read().contains(until));
    // The checks above are EXPECT and not ASSERT: an early return would leave the German locale in
    // place for later tests.
    QLocale::setDefault(previous);
}

TEST(FocusSession, PreviewHooksSetStateOnly) {
    Session s;
    s.focus.injectPreviewSession(25, 0.4);
    EXPECT_TRUE(s.focus.isActive());
    // 0.4 of 1500 s is 600 s gone, which leaves 900 s.
    EXPECT_EQ(s.focus.remainingText(), "15:00");
    EXPECT_EQ(s.focus.blockedCount(), 3);
    EXPECT_EQ(s.focus.endDate(), s.queue.clock().now() + 900);
    EXPECT_TRUE(s.shortcuts.launched.isEmpty());
    EXPECT_TRUE(s.collapsedAnnouncements().empty());
    EXPECT_FALSE(QFile::exists(s.focus.blockedPagePath()));
    s.queue.advance(1000);
    // No tick runs for a preview: after 1000 s the remaining time stands where it was set.
    EXPECT_EQ(s.focus.remaining(), 900);

    s.focus.clearPreviewSession();
    EXPECT_FALSE(s.focus.isActive());
    EXPECT_EQ(s.focus.compactRemainingText(), "0s");
    EXPECT_EQ(s.focus.blockedCount(), 0);
    EXPECT_DOUBLE_EQ(s.focus.progress(), 0);
}

TEST(FocusSites, HostAndInstalledBrowsersFollowTheEngine) {
    EXPECT_EQ(FocusManager::host("https://WWW.Example.COM:8443/x"), "example.com");
    Session s;
    s.browsers.installed = {"com.google.Chrome"};
    EXPECT_EQ(s.focus.supportedInstalledBrowsers(), QStringList{"Google Chrome"});
    // Browsers are driven by scripts, so without the engine an installed one does not count as
    // supported.
    s.engine.available = false;
    EXPECT_TRUE(s.focus.supportedInstalledBrowsers().isEmpty());
}

} // namespace
} // namespace tw::test
