/*
 * Answers calendar requests from vectors the test fills. Each request works out its result at once
 * and passes only the completion to answer(), which posts it to the queue or holds it for
 * deliver(). A completion therefore reports the data as it stood when asked, even if the test
 * changes the vectors before delivery.
 */
#include "support/fake_calendar_store.h"

namespace tw::test {

void FakeCalendarStore::answer(std::function<void()> work) {
    if (holdAnswers) held.push_back(std::move(work));
    else queue_.post(std::move(work));
}

void FakeCalendarStore::deliver(size_t index) {
    // The answer leaves the list before it runs, because its completion may ask again and add to
    // `held`. Later answers move down one: after deliver(0), the former index 1 is 0.
    auto work = std::move(held.at(index));
    held.erase(held.begin() + static_cast<long>(index));
    work();
}

void FakeCalendarStore::requestAccess(CalendarEntity entity, std::function<void(CalendarAccess)> completion) {
    const bool granted = entity == CalendarEntity::events ? grantEvents : grantReminders;
    // A missing service outranks both grant flags.
    const CalendarAccess access = noService ? CalendarAccess::noService
                                  : granted ? CalendarAccess::granted
                                            : CalendarAccess::denied;
    answer([completion = std::move(completion), access] { completion(access); });
}

std::vector<CalendarInfo> FakeCalendarStore::calendars(CalendarEntity entity) const {
    return entity == CalendarEntity::events ? eventCalendars : reminderLists;
}

void FakeCalendarStore::fetchEvents(const QDateTime& start, const QDateTime& end, const QStringList& calendarIds,
                                    std::function<void(std::vector<CalendarEvent>)> completion) {
    eventQueries.push_back({start, end, calendarIds});
    std::vector<CalendarEvent> found;
    for (const CalendarEvent& event : events) {
        // An empty id list means every calendar.
        if (!calendarIds.isEmpty() && !calendarIds.contains(event.calendar.identifier)) continue;
        // Overlapping the span; an event of no length counts at its start.
        const bool overlaps = event.start < end && (event.end > start || event.start >= start);
        // For a span from 9:00 to 10:00, an event from 8:00 to 9:00 is left out, one of no length
        // at 9:00 is found, and one starting at 10:00 is left out.
        if (overlaps) found.push_back(event);
    }
    answer([completion = std::move(completion), found = std::move(found)] { completion(found); });
}

void FakeCalendarStore::fetchIncompleteReminders(const QDateTime& dueBefore,
                                                 std::function<void(std::vector<CalendarReminder>)> completion) {
    reminderQueries.push_back(dueBefore);
    std::vector<CalendarReminder> found;
    for (const CalendarReminder& reminder : reminders) {
        if (!reminder.isCompleted && reminder.due && *reminder.due < dueBefore) found.push_back(reminder);
    }
    answer([completion = std::move(completion), found = std::move(found)] { completion(found); });
}

void FakeCalendarStore::completeReminder(const QString& identifier, std::function<void(bool)> completion) {
    bool found = false;
    // The loop does not stop at a match, so reminders sharing an identifier are all completed; an
    // unknown one answers false.
    for (CalendarReminder& reminder : reminders) {
        if (reminder.identifier == identifier) {
            reminder.isCompleted = true;
            found = true;
        }
    }
    answer([completion = std::move(completion), found] { completion(found); });
}

} // namespace tw::test
