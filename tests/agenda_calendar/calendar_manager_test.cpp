/*
 * Drives CalendarManager with a fake store, in-memory settings and a queue whose clock is moved by
 * hand. A typical test fills the store, calls started(), which builds the manager and runs the
 * queue so that the answers arrive, and then reads items(). Setting changes, a picked day, store
 * notices and advancing the clock then cause further reloads, which are counted through the event
 * queries the fake has recorded. With holdAnswers on, answers wait in the store until deliver, so
 * a test can choose their order. The sorting, sample and next-item rules are also tested directly
 * through static functions.
 */
#include "agenda/calendar_manager.h"
#include "core/desktop_applications.h"
#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "scoped_time_zone.h"
#include "support/fake_calendar_store.h"
#include "support/fake_workspace.h"
#include "support/memory_defaults_store.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

const CalendarInfo work{"work", "Work", QColor("#8e44ad")};
// Has an invalid colour on purpose, so that an event of this calendar shows the fallback colour.
const CalendarInfo home{"home", "Home", QColor()};
const CalendarInfo chores{"chores", "Chores", QColor("#27ae60")};

// Built in local time: which instant it means depends on the fixture's Berlin zone being in force
// at the call.
QDateTime local(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

CalendarEvent event(const QString& title, const QDateTime& start, const QDateTime& end,
                    const CalendarInfo& calendar = work) {
    CalendarEvent e;
    // "Standup" becomes "standup@test". An empty title gives an empty identifier, which stands for
    // an event that the store can't name.
    e.identifier = title.isEmpty() ? QString() : title.toLower() + "@test";
    e.title = title;
    e.start = start;
    e.end = end;
    e.calendar = calendar;
    return e;
}

CalendarReminder reminder(const QString& title, const QDateTime& due, bool hasTime = true) {
    CalendarReminder r;
    // "Pay rent" becomes "pay rent@tasks", the id to pass to complete(). Unlike an event, a
    // reminder without a title still has an identifier, "@tasks".
    r.identifier = title.toLower() + "@tasks";
    r.title = title;
    r.due = due;
    r.dueHasTime = hasTime;
    r.list = chores;
    return r;
}

QStringList titles(const std::vector<AgendaItem>& items) {
    QStringList list;
    for (const auto& item : items) list << item.title;
    return list;
}

class CalendarManagerTest : public ::testing::Test {
protected:
    // 2026-01-31 09:05:09 in Berlin.
    CalendarManagerTest() : zone("Europe/Berlin"), settings(defaults, notifications) {
        store.eventCalendars = {work, home};
        store.reminderLists = {chores};
    }

    // The clock counts in seconds, hence the division. This sets the time without running the
    // queue, so call it before started() to choose the day the manager begins on.
    void setNow(const QDateTime& moment) { queue.manualClock().wall = moment.toMSecsSinceEpoch() / 1000.0; }

    // Answers come back through the queue, so without runPending the items would not be there yet.
    // Calling it again replaces the manager, which lets a loop begin afresh with other settings
    // but leaves references from the earlier call dangling.
    CalendarManager& started() {
        manager = std::make_unique<CalendarManager>(store, workspace, settings, queue, notifications);
        manager->start();
        queue.runPending();
        return *manager;
    }

    // Relies on a reload making one event query. Starting the manager already adds to the count,
    // so compare a difference with an earlier value rather than the total.
    size_t reloads() const { return store.eventQueries.size(); }

    // The order of these members matters, as they are built from top to bottom and destroyed in
    // reverse. The zone is set before the rest, the queue exists before the store that takes it,
    // and the defaults and notifications exist before the settings. The manager comes last, so it
    // goes before the objects its constructor was given.
    ScopedTimeZone zone;
    ManualMainQueue queue;
    MemoryDefaultsStore defaults;
    NotificationCenter notifications;
    Settings settings;
    FakeCalendarStore store{queue};
    FakeWorkspace workspace;
    std::unique_ptr<CalendarManager> manager;
};

} // namespace

TEST_F(CalendarManagerTest, StartsOnTodayAndReadsTheDayAfterBothAnswers) {
    store.events = {event("Standup", local(2026, 1, 31, 9, 30), local(2026, 1, 31, 9, 45)),
                    event("Yesterday", local(2026, 1, 30, 9), local(2026, 1, 30, 10))};
    store.reminders = {reminder("Pay rent", local(2026, 1, 31, 12))};
    auto& agenda = started();
    EXPECT_EQ(agenda.selectedDate(), QDate(2026, 1, 31));
    EXPECT_TRUE(agenda.hasEventAccess());
    EXPECT_TRUE(agenda.hasReminderAccess());
    EXPECT_EQ(agenda.calendars(), store.eventCalendars);
    EXPECT_EQ(titles(agenda.items()), QStringList({"Standup", "Pay rent"}));
    ASSERT_FALSE(store.eventQueries.empty());
    // The day is asked for from midnight to midnight, here 31 January 00:00 to 1 February 00:00.
    // Reminders are asked for by the end alone, so the query sets no lower bound for an overdue
    // one.
    EXPECT_EQ(store.eventQueries.back().start, local(2026, 1, 31, 0));
    EXPECT_EQ(store.eventQueries.back().end, local(2026, 2, 1, 0));
    EXPECT_EQ(store.reminderQueries.back(), local(2026, 2, 1, 0));
}

TEST_F(CalendarManagerTest, TurnsEventsAndRemindersIntoItems) {
    // The empty title also leaves the identifier empty, so one event covers both the "Untitled"
    // text and the absent external identifier.
    CalendarEvent call = event("", local(2026, 1, 31, 15), local(2026, 1, 31, 16), home);
    call.location = "Room 4";
    call.notes = "Link: https://meet.google.com/abc-defg-hij";
    // An address, but not a meeting's, so the link has to come from the notes.
    call.url = "https://intranet.test/page";
    // Due on a day with no time given, which is what makes the item an all-day one.
    CalendarReminder plants = reminder("", QDate(2026, 1, 31).startOfDay(), false);
    // Clears the colour of this reminder's own copy of the list, so the orange fallback applies
    // while the title "Chores" stays.
    plants.list.color = QColor();
    store.events = {call};
    store.reminders = {plants};
    const auto& items = started().items();
    ASSERT_EQ(items.size(), 2u);

    const AgendaItem& reminderItem = items[0]; // midnight comes first
    EXPECT_EQ(reminderItem.title, "Reminder");
    EXPECT_EQ(reminderItem.id, plants.identifier);
    EXPECT_EQ(reminderItem.externalIdentifier, plants.identifier);
    EXPECT_EQ(reminderItem.kind, AgendaItem::Kind::reminder(false));
    EXPECT_TRUE(reminderItem.isAllDay);
    EXPECT_EQ(reminderItem.start, QDate(2026, 1, 31).startOfDay());
    // A reminder is a moment without length, so its end equals its start.
    EXPECT_EQ(reminderItem.end, reminderItem.start);
    EXPECT_EQ(reminderItem.calendarColor, agendaColor::orange);
    EXPECT_EQ(reminderItem.calendarTitle, "Chores");
    EXPECT_FALSE(reminderItem.meetingURL);

    const AgendaItem& eventItem = items[1];
    EXPECT_EQ(eventItem.title, "Untitled");
    EXPECT_FALSE(eventItem.externalIdentifier);
    // The item still needs an id of its own when the store supplies none.
    EXPECT_FALSE(eventItem.id.isEmpty());
    EXPECT_EQ(eventItem.kind, AgendaItem::Kind::event());
    EXPECT_EQ(eventItem.calendarColor, agendaColor::blue);
    EXPECT_EQ(eventItem.calendarTitle, "Home");
    EXPECT_EQ(eventItem.location, "Room 4");
    EXPECT_EQ(eventItem.meetingURL, QUrl("https://meet.google.com/abc-defg-hij"));
    EXPECT_FALSE(eventItem.isSample);
}

TEST_F(CalendarManagerTest, SampleRows) {
    struct Case {
        const char* what;
        bool samples, reminders, realEvent, access;
        QStringList expected;
    };
    // The three events come before the two reminders, so mid(0, 3) is the list without reminders.
    const QStringList all{"Design review", "Call with Mara", "Dentist", "Renew the domain", "Ship 1.0"};
    // One real event is enough to displace the whole set of samples, while refused access is no
    // obstacle to showing them.
    const Case cases[] = {
        {"samples off", false, true, false, true, {}},
        {"samples with reminders", true, true, false, true, all},
        {"samples without reminders", true, false, false, true, all.mid(0, 3)},
        {"a real event", true, true, true, true, {"Real"}},
        {"no access at all", true, true, false, false, all},
    };
    // Settings, grants and events have to be in place before started(), which makes a new manager
    // for each row and reads the day under those conditions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.set(key::showSampleAgenda, c.samples);
        settings.set(key::showReminders, c.reminders);
        store.grantEvents = store.grantReminders = c.access;
        store.events.clear();
        if (c.realEvent) store.events = {event("Real", local(2026, 1, 31, 18), local(2026, 1, 31, 19))};
        EXPECT_EQ(titles(started().items()), c.expected);
        EXPECT_EQ(manager->hasEventAccess(), c.access);
        EXPECT_EQ(manager->hasReminderAccess(), c.access);
    }
}

TEST_F(CalendarManagerTest, SampleRowsAreFixedAtWallClockTimesEvenOnADaylightSavingDay) {
    // The clocks go forward on the first day and back on the second; the third is an ordinary one.
    // Counting 10.5 hours from midnight would give 11:30 on 29 March and 09:30 on 25 October, so
    // the times must be built from the date and the wall clock.
    for (const QDate day : {QDate(2026, 3, 29), QDate(2026, 10, 25), QDate(2026, 6, 1)}) {
        const auto samples = CalendarManager::sampleItems(day, true);
        ASSERT_EQ(samples.size(), 5u);
        EXPECT_EQ(samples[0].start->date(), day);
        EXPECT_EQ(samples[0].start->time(), QTime(10, 30));
        EXPECT_EQ(*samples[0].start, QDateTime(day, QTime(10, 30), QTimeZone("Europe/Berlin")));
        EXPECT_EQ(samples[0].start->secsTo(*samples[0].end), 45 * 60);
        EXPECT_EQ(samples[1].start->time(), QTime(14, 15));
        EXPECT_EQ(samples[2].start->time(), QTime(16, 45));
        EXPECT_EQ(samples[2].start->secsTo(*samples[2].end), 60 * 60);
    }
    const auto samples = CalendarManager::sampleItems(QDate(2026, 3, 29), true);
    // The id is made from the kind and the title, so the same sample has the same id each time the
    // list is built.
    EXPECT_EQ(samples[0].id, "sample-event-Design review");
    EXPECT_EQ(samples[4].id, "sample-reminder-Ship 1.0");
    EXPECT_EQ(samples[3].kind, AgendaItem::Kind::reminder(false));
    EXPECT_EQ(samples[4].kind, AgendaItem::Kind::reminder(true));
    // The completed sample has no start, which also puts it behind the timed rows when the agenda
    // is sorted.
    EXPECT_FALSE(samples[4].start);
    for (const auto& sample : samples) {
        EXPECT_TRUE(sample.isSample);
        EXPECT_EQ(sample.calendarTitle, "Sample");
        EXPECT_FALSE(sample.externalIdentifier);
    }
}

TEST_F(CalendarManagerTest, RemindersOfEarlierDaysAndHiddenAllDayEventsAreLeftOut) {
    store.events = {event("Offsite", QDate(2026, 1, 31).startOfDay(), QDate(2026, 2, 1).startOfDay()),
                    event("Lunch", local(2026, 1, 31, 12), local(2026, 1, 31, 13))};
    // event() doesn't set the flag, and running from midnight to midnight is not relied on to
    // imply it.
    store.events[0].isAllDay = true;
    // One reminder for the day before, one for the day itself and one for the day after: just the
    // middle one belongs to 31 January.
    store.reminders = {reminder("Overdue", local(2026, 1, 30, 17)), reminder("Today", local(2026, 1, 31, 17)),
                       reminder("Tomorrow", local(2026, 2, 1, 9))};
    auto& agenda = started();
    EXPECT_EQ(titles(agenda.items()), QStringList({"Offsite", "Lunch", "Today"}));

    settings.set(key::hideAllDayEvents, true);
    // The change asks the store again, and the new rows replace the old ones once the answers have
    // come through the queue.
    queue.runPending();
    EXPECT_EQ(titles(agenda.items()), QStringList({"Lunch", "Today"}));

    settings.set(key::showReminders, false);
    queue.runPending();
    EXPECT_EQ(titles(agenda.items()), QStringList({"Lunch"}));
}

TEST_F(CalendarManagerTest, ChosenCalendarsNarrowTheQueryUnlessNoneExists) {
    struct Case {
        QStringList chosen;
        QStringList asked;
    };
    // Ids that match no calendar are dropped, so {"deleted", "home"} asks for "home". When nothing
    // is left, as with {"deleted", "gone"}, the list is empty, the same query as when no calendar
    // was chosen at all. A choice of vanished calendars therefore doesn't leave the agenda blank.
    const Case cases[] = {
        {{}, {}},
        {{"home"}, {"home"}},
        {{"deleted", "home"}, {"home"}},
        {{"deleted", "gone"}, {}},
    };
    started();
    for (const Case& c : cases) {
        settings.set(key::selectedCalendarIdentifiers, c.chosen);
        queue.runPending();
        EXPECT_EQ(store.eventQueries.back().calendarIds, c.asked) << c.chosen.join(",").toStdString();
    }
}

TEST_F(CalendarManagerTest, ReloadsOnItsOwnKeysAndAResetOnly) {
    started();
    struct Case {
        QString key;
        bool reloads;
    };
    const Case cases[] = {
        {"selectedCalendarIdentifiers", true}, {"hideAllDayEvents", true}, {"showReminders", true},
        {"hideCompletedReminders", true},      {"showSampleAgenda", true}, {"showFullEventTitles", false},
        {"showCalendar", false},
    };
    for (const Case& c : cases) {
        const size_t before = reloads();
        // The key alone decides whether to reload, so `true` will do as the value even for the
        // list of identifiers.
        settings.write(c.key, true);
        // Counted without running the queue: the store is asked inside the write itself, and it is
        // the answers that wait.
        EXPECT_EQ(reloads() - before, c.reloads ? 1u : 0u) << c.key.toStdString();
    }
    const size_t before = reloads();
    // A reset covers several of the agenda's keys at once but must cost one reload, not one for
    // each key.
    settings.resetAll();
    EXPECT_EQ(reloads() - before, 1u) << "a reset changes the agenda's keys too";
}

TEST_F(CalendarManagerTest, TheMinuteTimerAndQuietStoreChangesReload) {
    started();
    size_t before = reloads();
    // Stops just short of the minute, and the next 0.1 s completes it.
    queue.advance(59.9);
    EXPECT_EQ(reloads(), before);
    queue.advance(0.1);
    EXPECT_EQ(reloads(), before + 1);
    // Two minutes in one step still give two reloads, as the timer fires for each minute passed
    // over.
    queue.advance(120);
    EXPECT_EQ(reloads(), before + 3);

    // After both steps 0.6 s have passed since the first change but just 0.3 s since the second,
    // which restarted the wait. Another 0.11 s makes 0.41 s of quiet, past the 400 ms. The minute
    // timer is not due within this stretch, so it can't add to the count.
    before = reloads();
    store.notifyChange();
    queue.advance(0.3);
    store.notifyChange();
    queue.advance(0.3);
    EXPECT_EQ(reloads(), before) << "changes in a burst wait for 400 ms of quiet";
    queue.advance(0.11);
    EXPECT_EQ(reloads(), before + 1);
}

TEST_F(CalendarManagerTest, AnOlderAnswerNeverReplacesANewerDay) {
    store.events = {event("Friday", local(2026, 1, 30, 9), local(2026, 1, 30, 10)),
                    event("Sunday", local(2026, 2, 1, 9), local(2026, 2, 1, 10))};
    // Without reminders each reload leaves a single answer waiting, so held[0] is Friday's and
    // held[1] Sunday's.
    store.grantReminders = false;
    auto& agenda = started();
    // Set after started(), so the first load is answered as usual and the two chosen days are what
    // is held.
    store.holdAnswers = true;
    std::vector<QDate> seen;
    QObject::connect(&agenda, &CalendarManager::changed, [&] { seen.push_back(agenda.selectedDate()); });

    agenda.selectDate(QDate(2026, 1, 30));
    agenda.selectDate(QDate(2026, 2, 1));
    ASSERT_EQ(store.held.size(), 2u);
    EXPECT_EQ(seen, (std::vector<QDate>{QDate(2026, 1, 30), QDate(2026, 2, 1)}))
        << "a chosen day is announced before its answer arrives";
    store.deliver(1); // Sunday's answer first
    EXPECT_EQ(titles(agenda.items()), QStringList({"Sunday"}));
    store.deliver(0); // then Friday's, late
    EXPECT_EQ(titles(agenda.items()), QStringList({"Sunday"}));
    EXPECT_EQ(agenda.selectedDate(), QDate(2026, 2, 1));
}

TEST_F(CalendarManagerTest, PublishesOnlyWhenBothHalvesOfTheNewestReloadAreIn) {
    store.events = {event("Standup", local(2026, 1, 31, 9, 30), local(2026, 1, 31, 9, 45))};
    store.reminders = {reminder("Pay rent", local(2026, 1, 31, 12))};
    auto& agenda = started();
    store.holdAnswers = true;
    // Added after the first load, so "Retro" can appear only through the new reload and shows when
    // its result is published.
    store.events.push_back(event("Retro", local(2026, 1, 31, 16), local(2026, 1, 31, 17)));
    agenda.reload();
    ASSERT_EQ(store.held.size(), 2u);
    // A delivered answer leaves the list, so index 0 is the other half the next time. Until that
    // one is in, the earlier rows stay whole rather than mixing old and new.
    store.deliver(0);
    EXPECT_EQ(titles(agenda.items()), QStringList({"Standup", "Pay rent"}));
    store.deliver(0);
    EXPECT_EQ(titles(agenda.items()), QStringList({"Standup", "Pay rent", "Retro"}));
}

TEST_F(CalendarManagerTest, FollowsTodayAcrossMidnightUnlessAnotherDayWasPicked) {
    // Half a minute before midnight: advancing 60 s reaches 00:00:30 on 1 February, when the
    // minute timer's reload notices the new day.
    setNow(local(2026, 1, 31, 23, 59, 30));
    store.events = {event("Brunch", local(2026, 2, 1, 11), local(2026, 2, 1, 12))};
    auto& agenda = started();
    EXPECT_EQ(agenda.selectedDate(), QDate(2026, 1, 31));
    EXPECT_TRUE(agenda.items().empty());
    queue.advance(60);
    EXPECT_EQ(agenda.selectedDate(), QDate(2026, 2, 1));
    EXPECT_EQ(titles(agenda.items()), QStringList({"Brunch"}));

    // A picked day that is not today stops the following, so a whole day of timer reloads leaves
    // it alone.
    agenda.selectDate(QDate(2026, 2, 5));
    queue.advance(24 * 3600);
    EXPECT_EQ(agenda.selectedDate(), QDate(2026, 2, 5));

    // The clock stands at 00:00:30 on 2 February by now. Picking the current day resumes the
    // following, and 24 hours later the selection has moved to the 3rd.
    agenda.selectDate(QDate(2026, 2, 2)); // today again
    queue.advance(24 * 3600);
    EXPECT_EQ(agenda.selectedDate(), QDate(2026, 2, 3));
}

TEST_F(CalendarManagerTest, DaysAreLocalDatesAcrossAChangeOfClocks) {
    // Clocks go forward at 02:00 on 29 March: that day has 23 hours.
    store.events = {event("Party", local(2026, 3, 28, 23), local(2026, 3, 29, 1)),
                    event("Late", local(2026, 3, 29, 23, 30), local(2026, 3, 30, 0)),
                    event("Monday", local(2026, 3, 30, 0), local(2026, 3, 30, 1))};
    store.grantReminders = false;
    setNow(local(2026, 3, 29, 12));
    auto& agenda = started();
    EXPECT_EQ(titles(agenda.items()), QStringList({"Party", "Late"}));
    const auto& query = store.eventQueries.back();
    // Adding 24 hours to the start would end the day at 01:00 on 30 March and let "Monday" in.
    EXPECT_EQ(query.start.secsTo(query.end), 23 * 3600);
    EXPECT_EQ(query.start, QDateTime(QDate(2026, 3, 29), QTime(0, 0), QTimeZone("Europe/Berlin")));

    agenda.selectDate(QDate(2026, 3, 28));
    queue.runPending();
    EXPECT_EQ(titles(agenda.items()), QStringList({"Party"}));
}

TEST_F(CalendarManagerTest, SortsByStartThenTitleKeepingTheOrderOfEquals) {
    auto item = [](const QString& title, std::optional<QDateTime> start) {
        AgendaItem i;
        i.title = title;
        i.start = start;
        return i;
    };
    const QDateTime nine = local(2026, 1, 31, 9);
    // Items with a start come first, by time, and those without one follow by title. The accented
    // literal is split in two because the "c" of "clair" is a hex digit and would be read as part
    // of the \x81 escape. Compared as it is written, with a plain "E" first, that title would land
    // before "Zed".
    const auto sorted = CalendarManager::sorted({
        item("beta", std::nullopt), item("Later", nine.addSecs(3600)), item("First at nine", nine),
        item("Alpha", std::nullopt), item("Second at nine", nine), item("alpha", std::nullopt),
        item(QString::fromUtf8("E\xcc\x81" "clair"), std::nullopt), item("Zed", std::nullopt),
    });
    // Upper case sorts before lower case; "É" written decomposed sorts as "É".
    EXPECT_EQ(titles(sorted), QStringList({"First at nine", "Second at nine", "Later", "Alpha", "Zed", "alpha",
                                           "beta", QString::fromUtf8("E\xcc\x81" "clair")}));
}

TEST_F(CalendarManagerTest, NextIsTheRealItemUnderWayOrStartingNext) {
    const QDateTime now = local(2026, 1, 31, 10);
    auto item = [](const QString& title, std::optional<QDateTime> start, std::optional<QDateTime> end) {
        AgendaItem i;
        i.title = title;
        i.start = start;
        i.end = end;
        return i;
    };
    AgendaItem allDay = item("Offsite", QDate(2026, 1, 31).startOfDay(), QDate(2026, 2, 1).startOfDay());
    allDay.isAllDay = true;
    // Start and end are equal, as for the reminders the manager builds, and ten minutes ahead.
    // Being completed is all that rules it out.
    AgendaItem done = item("Done", now.addSecs(600), now.addSecs(600));
    done.kind = AgendaItem::Kind::reminder(true);
    // Differs from `done` in the title and the completed flag alone, so the flag decides between
    // the two rows that use them.
    AgendaItem open = done;
    open.title = "Open";
    open.kind = AgendaItem::Kind::reminder(false);
    const AgendaItem past = item("Past", now.addSecs(-7200), now.addSecs(-3600));
    const AgendaItem running = item("Running", now.addSecs(-600), now.addSecs(600));
    const AgendaItem later = item("Later", now.addSecs(3600), now.addSecs(7200));

    struct Case {
        const char* what;
        std::vector<AgendaItem> items;
        std::optional<QString> next;
    };
    // In the all-day row, sorting puts "Offsite", which began at midnight, before "Running" from
    // 09:50. It lasts until the next midnight, so it is under way and wins. The last row has no
    // end and so can't count as under way; it qualifies because its start is not yet past.
    const Case cases[] = {
        {"samples only", CalendarManager::sampleItems(QDate(2026, 1, 31), true), std::nullopt},
        {"only a completed reminder ahead", {past, done}, std::nullopt},
        {"an open reminder ahead", {past, done, open}, QString("Open")},
        {"all-day first", CalendarManager::sorted({later, running, allDay}), QString("Offsite")},
        {"the running one", {past, running, later}, QString("Running")},
        {"the next to start", {past, later}, QString("Later")},
        {"no start", {item("Someday", std::nullopt, std::nullopt)}, std::nullopt},
        {"starting this instant", {item("Now", now, std::nullopt)}, QString("Now")},
    };
    for (const Case& c : cases) {
        const auto next = CalendarManager::next(c.items, now);
        EXPECT_EQ(next ? std::optional<QString>(next->title) : std::nullopt, c.next) << c.what;
    }
}

TEST_F(CalendarManagerTest, OpensEventsAndRemindersInTheirApplications) {
    AgendaItem meeting;
    meeting.title = "Sync";
    meeting.externalIdentifier = "sync@test";
    meeting.meetingURL = QUrl("https://zoom.us/j/1");
    AgendaItem plain = meeting;
    plain.meetingURL.reset();
    AgendaItem unsafe = meeting;
    unsafe.meetingURL = QUrl("file:///home/user/script.desktop");
    AgendaItem task;
    task.kind = AgendaItem::Kind::reminder(false);
    const auto samples = CalendarManager::sampleItems(QDate(2026, 1, 31), true);

    auto& agenda = started();
    // Done first, while both lists are still empty, so the checks below concern these two calls
    // alone.
    agenda.open(samples[0]);
    agenda.joinMeeting(samples[0]);
    EXPECT_TRUE(workspace.launched.empty()) << "samples have nothing to open";
    EXPECT_TRUE(workspace.opened.empty());

    agenda.joinMeeting(meeting);
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0], QUrl("https://zoom.us/j/1"));
    EXPECT_TRUE(workspace.launched.empty());

    // Without a link, or with one whose scheme may not be opened, joining falls back to starting
    // the calendar application. That accounts for two of the three launches, and open(task) adds
    // the reminder application.
    agenda.joinMeeting(plain);
    agenda.joinMeeting(unsafe);
    agenda.open(task);
    EXPECT_EQ(workspace.opened.size(), 1u) << "only web and meeting links are handed out";
    ASSERT_EQ(workspace.launched.size(), 3u);
    EXPECT_EQ(workspace.launched[0], calendarApplications().desktopIdsFor({}));
    EXPECT_EQ(workspace.launched[1], calendarApplications().desktopIdsFor({}));
    EXPECT_EQ(workspace.launched[2], reminderApplications().desktopIdsFor({}));
}

TEST_F(CalendarManagerTest, CompletingAReminderReloadsWithoutIt) {
    store.reminders = {reminder("Pay rent", local(2026, 1, 31, 12)), reminder("Call mum", local(2026, 1, 31, 18))};
    auto& agenda = started();
    ASSERT_EQ(agenda.items().size(), 2u);

    agenda.complete("pay rent@tasks");
    // One run is enough for the whole chain: the store's answer to the completion, the reload it
    // causes and the answers to that.
    queue.runPending();
    EXPECT_EQ(titles(agenda.items()), QStringList({"Call mum"}));

    settings.set(key::showSampleAgenda, true);
    queue.runPending();
    // Taken once the setting's own reload has settled, so the comparison covers just what
    // completing does.
    const size_t before = reloads();
    agenda.complete("sample-reminder-Ship 1.0");
    queue.runPending();
    EXPECT_EQ(reloads(), before) << "a sample reminder is never found";
}

TEST_F(CalendarManagerTest, AnswersArrivingAfterTheManagerIsGoneAreDropped) {
    store.holdAnswers = true;
    started();
    ASSERT_FALSE(store.held.empty());
    // The held answers still carry callbacks from the destroyed manager, and delivering them must
    // not reach it. The store notice and the 61 s then do the same for the change handler and the
    // minute timer. There is nothing to compare at the end: the test passes by running through
    // without a crash.
    manager.reset();
    while (!store.held.empty()) store.deliver(0);
    store.notifyChange();
    queue.advance(61);
}
