/*
 * Runs EdsCalendarStore against a real calendar service on a private session bus, with iCalendar
 * files in a temporary home as its input. The environment is built once, files first and bus
 * second, and each test then makes its own store and waits for access before asking anything.
 * Answers arrive through callbacks, so the helpers poll until an optional is filled and return
 * what it holds. The service and its data outlive each test: a completed task or an added calendar
 * stays for the rest of the run.
 */
#include "agenda/calendar_manager.h"
#include "core/settings.h"
#include "platform/eds/eds_calendar_store.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/workspace.h"
#include "shared_home.h"
#include "support/child_services.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

// The rules give the last Sunday of March and of October. In 2026 summer time thus starts on 29
// March, so 09:30 is 08:30 UTC on the 27th and 07:30 UTC on the 30th.
const char* const berlinZone = R"(BEGIN:VTIMEZONE
TZID:Europe/Berlin
BEGIN:DAYLIGHT
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
TZNAME:CEST
DTSTART:19700329T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
TZNAME:CET
DTSTART:19701025T030000
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
END:STANDARD
END:VTIMEZONE
)";

// A weekday stand-up at 09:30 Berlin time that runs through the change of
// clocks on 29 March 2026, one skipped day, a night shift across midnight and
// an all-day event.
QByteArray calendarFile() {
    // The zone stands in the same file as the events because their TZID refers to it by name.
    // EXDATE has to equal the start of the occurrence it removes, zone included, so it reads 09:30
    // Berlin time and not just the date. The holiday's DTEND is exclusive: 20260401 makes it last
    // for 31 March alone.
    return QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Tarnwick tests//EN\n") + berlinZone +
           R"(BEGIN:VEVENT
UID:standup@tarnwick.test
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260302T093000
DTEND;TZID=Europe/Berlin:20260302T094500
RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR
EXDATE;TZID=Europe/Berlin:20260401T093000
SUMMARY:Stand-up
LOCATION:https://meet.google.com/abc-defg-hij
DESCRIPTION:Daily sync
URL:https://intranet.tarnwick.test/standup
END:VEVENT
BEGIN:VEVENT
UID:night@tarnwick.test
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260330T220000
DTEND;TZID=Europe/Berlin:20260331T020000
SUMMARY:Night shift
END:VEVENT
BEGIN:VEVENT
UID:holiday@tarnwick.test
DTSTAMP:20260101T000000Z
DTSTART;VALUE=DATE:20260331
DTEND;VALUE=DATE:20260401
SUMMARY:Holiday
END:VEVENT
END:VCALENDAR
)";
}

// Four tasks, one for each way a query up to the end of 31 March can go: due at a time, due on a
// date, due but completed, and due too late. Only the first two should come back.
QByteArray tasksFile() {
    return QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Tarnwick tests//EN\n") + berlinZone +
           R"(BEGIN:VTODO
UID:report@tarnwick.test
DTSTAMP:20260101T000000Z
DUE;TZID=Europe/Berlin:20260331T170000
SUMMARY:Send the report
END:VTODO
BEGIN:VTODO
UID:plants@tarnwick.test
DTSTAMP:20260101T000000Z
DUE;VALUE=DATE:20260331
SUMMARY:Water the plants
END:VTODO
BEGIN:VTODO
UID:done@tarnwick.test
DTSTAMP:20260101T000000Z
DUE;VALUE=DATE:20260331
STATUS:COMPLETED
COMPLETED:20260330T080000Z
SUMMARY:Already done
END:VTODO
BEGIN:VTODO
UID:later@tarnwick.test
DTSTAMP:20260101T000000Z
DUE;VALUE=DATE:20260402
SUMMARY:Not yet due
END:VTODO
END:VCALENDAR
)";
}

// Creates missing parent folders and replaces an existing file. A short write counts as failure.
// The file closes on return, which flushes it for other processes.
bool writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The zone is named outright, so expected values do not lean on the process's local time. The year
// is fixed to that of the fixtures.
QDateTime berlin(int month, int day, int hour, int minute) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin"));
}

// One service for the whole run: GLib keeps one session bus per process.
class EdsEnvironment {
public:
    // The order matters: a child process takes its environment and finds its files as they are
    // when it starts, so both must be ready before the bus runs.
    EdsEnvironment() {
        TempHome& home = sharedHome();
        writeFile(home.data() + "/evolution/calendar/system/calendar.ics", calendarFile());
        writeFile(home.data() + "/evolution/tasks/system/tasks.ics", tasksFile());
        // The services keep their settings in memory, never in a real dconf.
        qputenv("GSETTINGS_BACKEND", "memory");
        bus = std::make_unique<PrivateBus>();
        // The address is known only once the bus is up, and it must be set before GLib first
        // connects to a session bus in this process.
        if (bus->isRunning()) qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    }
    std::unique_ptr<PrivateBus> bus;
};

// Built by the first test's SetUp. The shared home is finished inside this constructor, so at exit
// the statics go in reverse order: first the bus, then the folder its services use.
EdsEnvironment& environment() {
    static EdsEnvironment instance;
    return instance;
}

class EdsCalendarStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(environment().bus->isRunning()) << "dbus-daemon could not be started";
        ASSERT_TRUE(QFileInfo::exists("/usr/libexec/evolution-calendar-factory"))
            << "Evolution Data Server is not installed";
        // The optional tells "no answer yet" from a refusal: the wait ends on any answer, and the
        // next check demands that it is a grant.
        store = std::make_unique<EdsCalendarStore>(queue);
        std::optional<CalendarAccess> granted;
        store->requestAccess(CalendarEntity::events, [&](CalendarAccess g) { granted = g; });
        ASSERT_TRUE(waitFor([&] { return granted.has_value(); }, 30));
        ASSERT_EQ(*granted, CalendarAccess::granted);
    }

    // Asks for local midnight to the next local midnight. Going through the next date instead of
    // adding 24 hours keeps the range right on 29 March, which has 23. A timeout records a failure
    // and yields an empty list, since a fatal assertion cannot be used in a function that returns
    // a value.
    std::vector<CalendarEvent> eventsOf(const QDate& day) {
        std::optional<std::vector<CalendarEvent>> events;
        store->fetchEvents(day.startOfDay(), day.addDays(1).startOfDay(), {}, [&](auto found) { events = found; });
        EXPECT_TRUE(waitFor([&] { return events.has_value(); }, 30));
        return events.value_or(std::vector<CalendarEvent>{});
    }

    std::vector<CalendarReminder> openTasksBefore(const QDateTime& dueBefore) {
        std::optional<std::vector<CalendarReminder>> reminders;
        store->fetchIncompleteReminders(dueBefore, [&](auto found) { reminders = found; });
        EXPECT_TRUE(waitFor([&] { return reminders.has_value(); }, 30));
        return reminders.value_or(std::vector<CalendarReminder>{});
    }

    // The pointer leads into the caller's vector, so that vector must be a named variable that
    // outlives it. The first match wins; null means no such title.
    static const CalendarEvent* titled(const std::vector<CalendarEvent>& events, const QString& title) {
        for (const auto& event : events)
            if (event.title == title) return &event;
        return nullptr;
    }

    // Declared before the store, so it is destroyed after the store that was built on it.
    QtMainQueue queue;
    std::unique_ptr<EdsCalendarStore> store;
};

} // namespace

TEST_F(EdsCalendarStoreTest, ListsTheBuiltInCalendarAndTaskList) {
    const auto calendars = store->calendars(CalendarEntity::events);
    const auto lists = store->calendars(CalendarEntity::reminders);
    const auto system = std::find_if(calendars.begin(), calendars.end(),
                                     [](const CalendarInfo& c) { return c.identifier == "system-calendar"; });
    ASSERT_NE(system, calendars.end());
    EXPECT_FALSE(system->title.isEmpty());
    EXPECT_TRUE(std::any_of(lists.begin(), lists.end(),
                            [](const CalendarInfo& c) { return c.identifier == "system-task-list"; }));
}

TEST_F(EdsCalendarStoreTest, ExpandsTheDaysOccurrencesInTheirZone) {
    struct Case {
        QDate day;
        bool hasStandUp;
        QDateTime start;
    };
    const Case cases[] = {
        {QDate(2026, 3, 27), true, berlin(3, 27, 9, 30)},  // a Friday in winter time (08:30 UTC)
        {QDate(2026, 3, 28), false, {}},                   // Saturday
        {QDate(2026, 3, 30), true, berlin(3, 30, 9, 30)},  // the Monday after the change (07:30 UTC)
        {QDate(2026, 4, 1), false, {}},                    // the skipped day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        const auto events = eventsOf(c.day);
        const CalendarEvent* standUp = titled(events, "Stand-up");
        // Fails both for a missing stand-up and for one that should not be there, and so guards
        // the pointer used below.
        ASSERT_EQ(standUp != nullptr, c.hasStandUp);
        if (!standUp) continue;
        EXPECT_EQ(standUp->start, c.start);
        EXPECT_EQ(standUp->start.toUTC().time(), c.start.toUTC().time());
        EXPECT_EQ(standUp->end, c.start.addSecs(15 * 60));
        EXPECT_FALSE(standUp->isAllDay);
        // The identifier is the UID of the series, the same for each occurrence.
        EXPECT_EQ(standUp->identifier, "standup@tarnwick.test");
        EXPECT_EQ(standUp->calendar.identifier, "system-calendar");
        EXPECT_EQ(standUp->location, "https://meet.google.com/abc-defg-hij");
        EXPECT_EQ(standUp->notes, "Daily sync");
        EXPECT_EQ(standUp->url, "https://intranet.tarnwick.test/standup");
    }
}

TEST_F(EdsCalendarStoreTest, ShowsAnEventAcrossMidnightOnBothDaysAndAllDayEventsOnTheirDay) {
    const auto monday = eventsOf(QDate(2026, 3, 30));
    const auto tuesday = eventsOf(QDate(2026, 3, 31));
    const auto wednesday = eventsOf(QDate(2026, 4, 1));
    ASSERT_NE(titled(monday, "Night shift"), nullptr);
    ASSERT_NE(titled(tuesday, "Night shift"), nullptr);
    // The event keeps its full span on the second day: it starts at 22:00 on Monday and is not cut
    // at Tuesday's midnight.
    EXPECT_EQ(titled(tuesday, "Night shift")->start, berlin(3, 30, 22, 0));
    EXPECT_EQ(titled(tuesday, "Night shift")->end, berlin(3, 31, 2, 0));

    // The holiday touches both neighbouring days only at a midnight: Monday's range ends where it
    // starts, and Wednesday's starts where it ends. Neither may count as an overlap.
    EXPECT_EQ(titled(monday, "Holiday"), nullptr);
    EXPECT_EQ(titled(wednesday, "Holiday"), nullptr);
    const CalendarEvent* holiday = titled(tuesday, "Holiday");
    ASSERT_NE(holiday, nullptr);
    EXPECT_TRUE(holiday->isAllDay);
    EXPECT_EQ(holiday->start, QDate(2026, 3, 31).startOfDay());
}

TEST_F(EdsCalendarStoreTest, ReadsOpenTasksDueBeforeTheEndAndCompletesThem) {
    // The midnight that opens 1 April takes in a task dated 31 March and leaves out the one dated
    // 2 April.
    const QDateTime endOfTuesday = QDate(2026, 4, 1).startOfDay();
    auto tasks = openTasksBefore(endOfTuesday);
    // Keyed by title so that the test does not depend on the order in which tasks arrive.
    std::map<QString, CalendarReminder> byTitle;
    for (const auto& task : tasks) byTitle[task.title] = task;
    ASSERT_EQ(byTitle.size(), 2u);
    ASSERT_TRUE(byTitle.count("Send the report"));
    EXPECT_EQ(byTitle["Send the report"].due, berlin(3, 31, 17, 0));
    EXPECT_TRUE(byTitle["Send the report"].dueHasTime);
    ASSERT_TRUE(byTitle.count("Water the plants"));
    EXPECT_EQ(byTitle["Water the plants"].due, QDate(2026, 3, 31).startOfDay());
    EXPECT_FALSE(byTitle["Water the plants"].dueHasTime);
    EXPECT_FALSE(byTitle["Water the plants"].list.identifier.isEmpty());

    int changes = 0;
    // Set before the task is completed, so the notice cannot slip by unseen.
    store->setChangeHandler([&] { ++changes; });
    std::optional<bool> found;
    store->completeReminder("plants@tarnwick.test", [&](bool f) { found = f; });
    ASSERT_TRUE(waitFor([&] { return found.has_value(); }, 30));
    EXPECT_TRUE(*found);
    // The notice is separate from the answer and may come later or more than once, hence its own
    // wait and the test for more than zero.
    EXPECT_TRUE(waitFor([&] { return changes > 0; }, 30)) << "no change reported after completing a task";

    tasks = openTasksBefore(endOfTuesday);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks.front().title, "Send the report");

    // Without the reset the next wait would end at once on the previous answer.
    found.reset();
    // An identifier no task has must still be answered, with false.
    store->completeReminder("sample-reminder-Ship 1.0", [&](bool f) { found = f; });
    ASSERT_TRUE(waitFor([&] { return found.has_value(); }, 30));
    EXPECT_FALSE(*found);
}

TEST_F(EdsCalendarStoreTest, TheAgendaOfADayComesFromTheService) {
    // Reports that no program exists for whatever it is asked to open, so the agenda never starts
    // one.
    struct NoDesktop final : Workspace {
        OpenResult openUrl(const QUrl&) override { return {OpenResult::Kind::noProgram, {}}; }
        OpenResult launch(const ProgramChoice&) override { return {OpenResult::Kind::noProgram, {}}; }
    } desktop;
    MemoryDefaultsStore defaults;
    NotificationCenter notifications;
    Settings settings(defaults, notifications);
    // Declared after everything it is given, so it is destroyed first.
    CalendarManager agenda(*store, desktop, settings, queue, notifications);
    agenda.start();
    ASSERT_TRUE(waitFor([&] { return agenda.hasEventAccess() && agenda.hasReminderAccess(); }, 30));

    agenda.selectDate(QDate(2026, 3, 30));
    // Reads the items afresh on each call, which lets the wait below follow the agenda as it
    // fills.
    auto titles = [&] {
        QStringList list;
        for (const auto& item : agenda.items()) list << item.title;
        return list;
    };
    // The comparison includes order: the 09:30 stand-up comes before the night shift at 22:00.
    ASSERT_TRUE(waitFor([&] { return titles() == QStringList({"Stand-up", "Night shift"}); }, 30))
        << titles().join(", ").toStdString();
    const AgendaItem& standUp = agenda.items().front();
    EXPECT_EQ(standUp.start, berlin(3, 30, 9, 30));
    EXPECT_EQ(standUp.externalIdentifier, "standup@tarnwick.test");
    // The web page of the event is no meeting; the location's link is.
    EXPECT_EQ(standUp.meetingURL, QUrl("https://meet.google.com/abc-defg-hij"));
    EXPECT_TRUE(standUp.calendarColor.isValid());
}

TEST_F(EdsCalendarStoreTest, FollowsCalendarsThatAreAdded) {
    int changes = 0;
    store->setChangeHandler([&] { ++changes; });
    // Written while the service is already running, so the store has to notice it without a
    // restart. The file's base name becomes the calendar's identifier.
    ASSERT_TRUE(writeFile(sharedHome().config() + "/evolution/sources/tarnwick-extra.source",
                          "[Data Source]\nDisplayName=Extra\nEnabled=true\nParent=local-stub\n\n"
                          "[Calendar]\nBackendName=local\nColor=#ff0000\n"));
    auto extra = [&]() -> std::optional<CalendarInfo> {
        for (const auto& calendar : store->calendars(CalendarEntity::events))
            if (calendar.identifier == "tarnwick-extra") return calendar;
        return std::nullopt;
    };
    // Waits for both the new list entry and the notice, as either may come first.
    ASSERT_TRUE(waitFor([&] { return extra().has_value() && changes > 0; }, 30));
    EXPECT_EQ(extra()->title, "Extra");
    EXPECT_EQ(extra()->color, QColor("#ff0000"));
}
