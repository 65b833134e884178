#pragma once

#include "platform/calendar_store.h"
#include "platform/main_queue.h"

#include <deque>

namespace tw::test {

// A calendar store in memory. Answers go through the main queue like real
// ones; with `holdAnswers` they wait in `held` until the test delivers them,
// in any order.
class FakeCalendarStore final : public CalendarStore {
public:
    explicit FakeCalendarStore(MainQueue& queue) : queue_(queue) {}

    void requestAccess(CalendarEntity entity, std::function<void(CalendarAccess)> completion) override;
    std::vector<CalendarInfo> calendars(CalendarEntity entity) const override;
    void fetchEvents(const QDateTime& start, const QDateTime& end, const QStringList& calendarIds,
                     std::function<void(std::vector<CalendarEvent>)> completion) override;
    void fetchIncompleteReminders(const QDateTime& dueBefore,
                                  std::function<void(std::vector<CalendarReminder>)> completion) override;
    void completeReminder(const QString& identifier, std::function<void(bool)> completion) override;
    void setChangeHandler(std::function<void()> handler) override { changeHandler_ = std::move(handler); }

    // Tells the manager the store changed, as the service would.
    void notifyChange() {
        if (changeHandler_) changeHandler_();
    }
    // Runs the held answer at `index` and drops it.
    void deliver(size_t index);

    bool grantEvents = true;
    bool grantReminders = true;
    // No calendar service on the session: neither can be granted.
    bool noService = false;
    std::vector<CalendarInfo> eventCalendars;
    std::vector<CalendarInfo> reminderLists;
    std::vector<CalendarEvent> events;
    std::vector<CalendarReminder> reminders;
    bool holdAnswers = false;
    std::deque<std::function<void()>> held;

    // What was asked, newest last.
    struct EventQuery {
        QDateTime start, end;
        QStringList calendarIds;
    };
    std::vector<EventQuery> eventQueries;
    std::vector<QDateTime> reminderQueries;

private:
    void answer(std::function<void()> work);

    MainQueue& queue_;
    std::function<void()> changeHandler_;
};

} // namespace tw::test
