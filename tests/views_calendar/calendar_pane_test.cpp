/*
 * Builds the agenda column in a host 186 points wide and checks what it shows and what a click on
 * it does. A test fills the in-memory store, sets access and the clock, and only then calls
 * pane(), which starts a new manager on that state and runs the queue before the column is built.
 * Elements are looked up by tag, the rows' tags ending in the item's identifier. Time is read from
 * the queue's manual clock, so "now" stands still until a test moves it.
 */
#include "agenda/calendar_manager.h"
#include "agenda/calendar_service_texts.h"
#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "support/fake_calendar_store.h"
#include "support/fake_workspace.h"
#include "support/memory_defaults_store.h"
#include "support/render_on_black.h"
#include "support/temp_home.h"
#include "views/calendar/calendar_pane.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using namespace tw::ui;

const CalendarInfo work{"work", "Work", QColor("#8e44ad")};
const CalendarInfo chores{"chores", "Chores", QColor("#27ae60")};

// Local time, in the zone the test runs in. The fixture's clock is set through the same helper, so
// events and "now" shift together and the tests hold in other zones.
QDateTime at(int hour, int minute = 0) { return QDateTime(QDate(2026, 3, 11), QTime(hour, minute)); }

// The identifier is the title in lower case plus "@test", so event("Soon", ...) is found as
// "agenda.row.soon@test". Two events of one title would share a tag. The length is in minutes: 15
// becomes 900 seconds.
CalendarEvent event(const QString& title, const QDateTime& start, int minutes) {
    CalendarEvent e;
    e.identifier = title.toLower() + "@test";
    e.title = title;
    e.start = start;
    e.end = start.addSecs(minutes * 60);
    e.calendar = work;
    return e;
}

// The agenda column on a calendar store in memory, on Wednesday 11 March
// 2026 at 14:00.
struct CalendarPaneTest : ::testing::Test {
    TempHome home;
    MemoryDefaultsStore defaults;
    NotificationCenter notifications;
    // Built on the two members above it, as the store is on the queue, so the order of declaration
    // matters here.
    Settings settings{defaults, notifications};
    ManualMainQueue queue;
    FakeCalendarStore store{queue};
    FakeWorkspace workspace;
    // Replaced by each call of pane(). The builder of an earlier host reads this pointer anew, so
    // after a second call use only the newer host.
    std::unique_ptr<CalendarManager> manager;

    CalendarPaneTest() {
        // The wall clock counts seconds as a double, hence the division of the milliseconds.
        queue.manualClock().wall = at(14).toMSecsSinceEpoch() / 1000.0;
        store.eventCalendars = {work};
        store.reminderLists = {chores};
    }
    // The height is that of the visible column: a low one, such as 110, makes a full day overflow
    // and scroll. The host's builder captures the fixture, so the host must not outlive it.
    std::unique_ptr<TestHost> pane(double height = 150) {
        const double width = 186;
        manager = std::make_unique<CalendarManager>(store, workspace, settings, queue, notifications);
        manager->start();
        // Runs what start() put on the queue, so that the first build already has the store's
        // answers.
        queue.runPending();
        auto h = std::make_unique<TestHost>(
            queue,
            [this, height, width](BuildContext& c) { return CalendarPane::view(c, *manager, settings).frame(width, height); },
            QSizeF(width, height), std::make_shared<QtTextMeasurer>());
        // Both ends are QObjects, so the connection ends with whichever is destroyed first, the
        // manager or the host.
        QObject::connect(manager.get(), &CalendarManager::changed, &h->host(), &ViewHost::setNeedsRebuild);
        // Two steps without any time passing: the second handles a rebuild that the first one
        // asked for.
        h->advance(0);
        h->advance(0);
        return h;
    }
};

TEST_F(CalendarPaneTest, WeekStripShowsThisWeekFromTheLocalesFirstDay) {
    // 11 March 2026 is a Wednesday. With weeks from Monday its strip runs from the 9th to the
    // 15th, with weeks from Sunday from the 8th to the 14th.
    const auto monday = CalendarPane::weekDays(QDate(2026, 3, 11), QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(monday.size(), 7u);
    EXPECT_EQ(monday.front(), QDate(2026, 3, 9));
    const auto sunday = CalendarPane::weekDays(QDate(2026, 3, 11), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(sunday.front(), QDate(2026, 3, 8));
    // A default QDate is invalid and has no week, so the result is empty.
    EXPECT_EQ(CalendarPane::weekDays(QDate()).size(), 0u);

    store.events = {event("Standup", at(15), 15)};
    auto h = pane();
    const QString today = QDate(2026, 3, 11).toString(Qt::ISODate);
    ASSERT_TRUE(h->exists("agenda.day." + today));
    // Picking another day selects it and loads its agenda.
    const QDate friday(2026, 3, 13);
    // The 13th lies in the strip whether the default locale starts its week on Saturday (7th to
    // 13th), Sunday or Monday.
    h->clickOn("agenda.day." + friday.toString(Qt::ISODate));
    queue.runPending();
    h->advance(0);
    EXPECT_EQ(manager->selectedDate(), friday);
    EXPECT_FALSE(store.eventQueries.empty());
}

// Day numbers in the digits the dates and times beside them use.
TEST_F(CalendarPaneTest, DayNumbersUseTheLocalesDigits) {
    // A default-constructed QLocale is a copy of the current default. It is put back as soon as
    // the texts are read, so that later tests in this process do not inherit Arabic digits.
    const QLocale before;
    QLocale::setDefault(QLocale("ar_EG"));
    auto h = pane();
    const QStringList texts = h->texts();
    QLocale::setDefault(before);
    EXPECT_TRUE(texts.contains(QLocale("ar_EG").toString(11))) << texts.join(' ').toStdString();
    EXPECT_FALSE(texts.contains("11"));
}

TEST_F(CalendarPaneTest, OpensAtTheFirstItemStillAhead) {
    // At 14:00 "Early" is over and "Running" (13:30 to 14:30) has begun, so "Soon" at 14:15 is the
    // first still to start and belongs at the top. The rows after it give the list enough length
    // to scroll that far.
    store.events = {event("Early", at(10, 30), 30), event("Running", at(13, 30), 60), event("Soon", at(14, 15), 30),
                    event("Later", at(16, 45), 30), event("Evening", at(19), 30), event("Night", at(21), 30)};
    auto h = pane(110);
    h->advance(0);
    ASSERT_TRUE(h->exists("agenda.list"));
    const QRectF list = h->frame("agenda.list");
    const QRectF soon = h->frame("agenda.row.soon@test");
    EXPECT_NEAR(soon.top(), list.top(), 0.5);
    renderOnBlack(*h, "calendar_scrolled");

    // Nothing ahead: no scroll.
    queue.manualClock().wall = at(23).toMSecsSinceEpoch() / 1000.0;
    // The clock was moved before this call because a new manager and host start from it. By 23:00
    // even "Night", which ends at 21:30, has passed.
    auto later = pane(110);
    later->advance(0);
    EXPECT_NEAR(later->frame("agenda.row.early@test").top(), later->frame("agenda.list").top(), 0.5);
}

TEST_F(CalendarPaneTest, JoinButtonJoinsWhileTheRowOpensTheEvent) {
    CalendarEvent call = event("Call", at(15), 30);
    call.url = "https://meet.google.com/abc-defg-hij";
    // "Review" has no link, which is why its row gets no join button.
    store.events = {call, event("Review", at(16), 30)};
    auto h = pane();
    ASSERT_TRUE(h->exists("agenda.row.call@test.join"));
    EXPECT_FALSE(h->exists("agenda.row.review@test.join"));
    EXPECT_EQ(h->toolTip("agenda.row.call@test.join"), "Join the meeting");
    h->clickOn("agenda.row.call@test.join");
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0].host(), "meet.google.com");
    // The button's click must not reach the row beneath it as well: the link is opened and nothing
    // is launched. The click on the title below does the reverse, leaving opened at 1 and taking
    // launched from 0 to 1.
    EXPECT_TRUE(workspace.launched.empty());
    h->clickOn("agenda.row.call@test.title");
    EXPECT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.launched.size(), 1u);
    renderOnBlack(*h, "calendar_join");
}

TEST_F(CalendarPaneTest, ReminderCircleCompletesTheReminder) {
    CalendarReminder r;
    r.identifier = "milk@tasks";
    r.title = "Buy milk";
    r.due = at(17);
    r.dueHasTime = true;
    r.list = chores;
    store.reminders = {r};
    store.events = {event("Standup", at(15), 15)};
    auto h = pane();
    ASSERT_TRUE(h->exists("agenda.row.milk@tasks.complete"));
    h->clickOn("agenda.row.milk@tasks.complete");
    // Two rounds, so that work posted while the first one runs is done too before the tree is
    // read.
    queue.runPending();
    queue.runPending();
    h->advance(0);
    EXPECT_FALSE(h->exists("agenda.row.milk@tasks"));
    // The event is still listed, so the reminder's row went by itself and not with an emptied
    // list.
    EXPECT_TRUE(h->exists("agenda.row.standup@test"));
    EXPECT_TRUE(workspace.launched.empty()); // the circle's click is its own, not the row's
}

// A completed reminder's title is struck through (line by line, as the
// view layer draws struck text), and an item without a time keeps its
// second line, empty. The samples have both: "Ship 1.0" is done, "Renew the
// domain" has no time.
TEST_F(CalendarPaneTest, CompletedRemindersAreStruckAndTimelessItemsKeepTheirSecondLine) {
    // Access is refused and samples are asked for; together these bring up the sample agenda,
    // whose row tags keep the title's capitals and spaces.
    store.grantEvents = false;
    settings.set(key::showSampleAgenda, true);
    auto h = pane(300);
    const QString done = "agenda.row.sample-reminder-Ship 1.0", open = "agenda.row.sample-reminder-Renew the domain";
    ASSERT_TRUE(h->exists(done + ".title"));
    EXPECT_TRUE(h->find(done + ".title")->data().textStyle().strikeOut);
    EXPECT_FALSE(h->find(open + ".title")->data().textStyle().strikeOut);
    renderOnBlack(*h, "calendar_samples_struck");

    ASSERT_TRUE(h->exists(open + ".time"));
    // The element must exist with an empty text. Left out, it would make this row lower than that
    // of "Dentist", which the next check compares it with.
    EXPECT_EQ(h->find(open + ".time")->data().text(), "");
    EXPECT_NEAR(h->frame(open).height(), h->frame("agenda.row.sample-event-Dentist").height(), 0.5);
}

TEST_F(CalendarPaneTest, EmptyDayAndAccessPrompt) {
    auto h = pane();
    EXPECT_TRUE(h->exists("agenda.empty"));
    EXPECT_TRUE(h->texts().contains("No events"));
    renderOnBlack(*h, "calendar_empty");

    store.grantEvents = false;
    // A second pane() is needed to see the refusal, since the manager behind the first one started
    // with access granted.
    auto denied = pane();
    EXPECT_TRUE(denied->exists("agenda.prompt"));
    EXPECT_TRUE(denied->texts().contains("Calendar access needed"));
    renderOnBlack(*denied, "calendar_access");

    // With samples asked for, the sample agenda shows instead, marked as such.
    settings.set(key::showSampleAgenda, true);
    auto samples = pane();
    EXPECT_FALSE(samples->exists("agenda.prompt"));
    EXPECT_TRUE(samples->texts().contains("Sample"));
    renderOnBlack(*samples, "calendar_samples");
}

// Without a calendar service there is nothing to grant: the prompt says what
// the report says, and its button looks again once one is installed.
TEST_F(CalendarPaneTest, WithoutACalendarServiceThePromptSaysWhatToInstall) {
    store.noService = true;
    auto h = pane();
    ASSERT_TRUE(h->exists("agenda.prompt"));
    EXPECT_FALSE(h->texts().contains("Calendar access needed"));
    EXPECT_EQ(h->find("agenda.prompt.title")->data().text(), "No calendar service answers");
    EXPECT_EQ(h->find("agenda.prompt.remedy")->data().text(), QString::fromUtf8(calendarService::remedy));
    // The pane's whole area, equal to the width and default height in pane(); change them
    // together. A remedy that wraps to too many lines would push the button out of it and fail
    // here.
    const QRectF shown(QPointF(0, 0), QSizeF(186, 150));
    for (const char* part : {"agenda.prompt.title", "agenda.prompt.remedy", "agenda.grant"})
        EXPECT_TRUE(shown.contains(h->frame(part))) << part;
    renderOnBlack(*h, "calendar_no_service");
    renderOnBlack(*h, "calendar_no_service_1x", 1.0);

    // With the service still absent, asking again must leave the same state and the same prompt.
    h->clickOn("agenda.grant");
    h->advance(0);
    EXPECT_EQ(manager->eventAccess(), CalendarAccess::noService);
    EXPECT_TRUE(h->exists("agenda.prompt.remedy"));

    // The same manager and host go on from here, so the button alone has to take the pane from the
    // prompt to the empty day.
    store.noService = false;
    h->clickOn("agenda.grant");
    h->advance(0);
    EXPECT_TRUE(manager->hasEventAccess());
    EXPECT_TRUE(h->exists("agenda.empty"));
}

} // namespace
} // namespace tw::test
