#include "platform/calendar_module.h"
#include "platform/manual_main_queue.h"
#include "platform/qt/lazy_calendar_store.h"
#include "support/fake_calendar_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tw {
namespace {

// What is asked before the store is made waits for it and reaches it in
// order; the store is made once, on the queue's next turn, never inside a
// call.
TEST(LazyCalendarStore, MakesTheStoreOnTheNextTurnAndPassesOnWhatWaited) {
    ManualMainQueue queue;
    int loads = 0;
    test::FakeCalendarStore* made = nullptr;
    LazyCalendarStore store(queue, [&]() -> std::unique_ptr<CalendarStore> {
        ++loads;
        auto fake = std::make_unique<test::FakeCalendarStore>(queue);
        fake->eventCalendars = {CalendarInfo{"work", "Work", QColor(Qt::blue)}};
        // A plain pointer for looking inside the fake; ownership passes to the lazy store, so use
        // it only while `store` lives.
        made = fake.get();
        return fake;
    });
    int changes = 0;
    // Set before there is a store to notify, so the handler has to be kept and handed on once one
    // is made.
    store.setChangeHandler([&] { ++changes; });
    std::vector<QString> answers;
    store.requestAccess(CalendarEntity::events, [&](CalendarAccess access) {
        answers.push_back(access == CalendarAccess::granted ? "granted" : "refused");
    });
    store.fetchEvents(QDateTime::fromSecsSinceEpoch(0), QDateTime::fromSecsSinceEpoch(3600), {},
                      [&](std::vector<CalendarEvent>) { answers.push_back("events"); });
    EXPECT_EQ(loads, 0) << "nothing is loaded inside the call";
    EXPECT_TRUE(store.calendars(CalendarEntity::events).empty());

    queue.runPending();
    ASSERT_EQ(loads, 1);
    // Gives a turn to answers that were themselves put on the queue during the first run.
    queue.runPending();
    EXPECT_EQ(answers, (std::vector<QString>{"granted", "events"}));
    ASSERT_EQ(made->eventQueries.size(), 1u);
    EXPECT_EQ(store.calendars(CalendarEntity::events).size(), 1u);
    made->notifyChange();
    EXPECT_EQ(changes, 1);

    bool found = true;
    store.completeReminder("none", [&](bool f) { found = f; });
    queue.runPending();
    EXPECT_FALSE(found);
    EXPECT_EQ(loads, 1);
}

// No calendar module (Evolution not installed) is no calendar service.
TEST(LazyCalendarStore, WithoutAStoreThereIsNoServiceAndNothingIsFound) {
    ManualMainQueue queue;
    LazyCalendarStore store(queue, [] { return std::unique_ptr<CalendarStore>(); });
    // Starting out empty, these tell a callback that has not run from one that answered zero or
    // false.
    std::optional<CalendarAccess> granted;
    std::optional<size_t> reminders;
    std::optional<bool> found;
    store.requestAccess(CalendarEntity::reminders, [&](CalendarAccess g) { granted = g; });
    store.fetchIncompleteReminders(QDateTime::currentDateTimeUtc(),
                                   [&](std::vector<CalendarReminder> r) { reminders = r.size(); });
    queue.runPending();
    EXPECT_EQ(granted, CalendarAccess::noService);
    EXPECT_EQ(reminders, 0u);
    // By now the factory has run and given nothing, yet the answer must still wait for a turn of
    // the queue.
    store.completeReminder("x", [&](bool f) { found = f; });
    EXPECT_FALSE(found.has_value()) << "answered on a later turn, not inside the call";
    queue.runPending();
    EXPECT_EQ(found, false);
}

TEST(CalendarModule, LoadsFromItsFolderAndSaysWhyWhenMissing) {
    ManualMainQueue queue;
    QString error;
    EXPECT_NE(loadCalendarModule(QStringLiteral(TW_CALENDAR_MODULE_DIR), queue, &error), nullptr) << qPrintable(error);
    // A new folder holds no module, so loading answers null and puts the reason in `error`.
    QTemporaryDir empty;
    EXPECT_EQ(loadCalendarModule(empty.path(), queue, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace tw
