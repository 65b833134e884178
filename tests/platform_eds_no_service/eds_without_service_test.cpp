#include "agenda/calendar_manager.h"
#include "core/settings.h"
#include "platform/eds/eds_calendar_store.h"
#include "platform/qt/qt_main_queue.h"
#include "support/child_services.h"
#include "support/fake_workspace.h"
#include "support/memory_defaults_store.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

std::optional<CalendarAccess> askAccess(CalendarStore& store, CalendarEntity entity) {
    std::optional<CalendarAccess> answer;
    store.requestAccess(entity, [&](CalendarAccess a) { answer = a; });
    EXPECT_TRUE(waitFor([&] { return answer.has_value(); }, 60));
    return answer;
}

} // namespace

// Every round asks again and lets go of what it found, the way the start,
// "Grant Access" and "Grant calendar access" ask one after the other, also
// before the answers to the last round are in.
TEST(EdsWithoutService, EveryAccessRequestAnswersThatNoServiceIsThere) {
    QtMainQueue queue;
    EdsCalendarStore store(queue);
    std::vector<CalendarAccess> answers;
    constexpr int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        for (CalendarEntity entity : {CalendarEntity::events, CalendarEntity::reminders})
            store.requestAccess(entity, [&](CalendarAccess a) { answers.push_back(a); });
    }
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2 * rounds; }, 60)) << answers.size();
    for (CalendarAccess answer : answers) EXPECT_EQ(answer, CalendarAccess::noService);
    EXPECT_TRUE(store.calendars(CalendarEntity::events).empty());
    EXPECT_TRUE(store.calendars(CalendarEntity::reminders).empty());
    EXPECT_EQ(askAccess(store, CalendarEntity::events), CalendarAccess::noService);

    std::optional<std::vector<CalendarEvent>> events;
    const QDate day(2026, 3, 30);
    store.fetchEvents(day.startOfDay(), day.addDays(1).startOfDay(), {}, [&](auto found) { events = found; });
    ASSERT_TRUE(waitFor([&] { return events.has_value(); }, 60));
    EXPECT_TRUE(events->empty());
}

TEST(EdsWithoutService, GrantAccessRepeatsTheRequestAndTheAgendaSaysNoServiceAnswers) {
    FakeWorkspace desktop;
    QtMainQueue queue;
    EdsCalendarStore store(queue);
    MemoryDefaultsStore defaults;
    NotificationCenter notifications;
    Settings settings(defaults, notifications);
    CalendarManager agenda(store, desktop, settings, queue, notifications);
    agenda.start();
    for (int click = 0; click < 3; ++click) agenda.requestAccess();
    // The store answers in the order asked: once this answer is in, so are
    // the manager's.
    EXPECT_EQ(askAccess(store, CalendarEntity::reminders), CalendarAccess::noService);
    EXPECT_EQ(agenda.reminderAccess(), CalendarAccess::noService);
    EXPECT_EQ(agenda.eventAccess(), CalendarAccess::noService);
    EXPECT_FALSE(agenda.hasEventAccess());
}
