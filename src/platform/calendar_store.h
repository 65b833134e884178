#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tw {

// What a calendar store holds: calendars of events and lists of reminders.
enum class CalendarEntity { events, reminders };

// The answer to an access request. No service: nothing on this session keeps
// calendars (no Evolution Data Server), so there is nothing to grant.
enum class CalendarAccess { granted, denied, noService };

// A calendar or a reminder list.
struct CalendarInfo {
    QString identifier;
    QString title;
    QColor color; // invalid when the store has none that reads as a colour
    bool operator==(const CalendarInfo&) const = default;
};

// One occurrence of an event, recurrences already expanded by the store.
struct CalendarEvent {
    QString identifier; // empty when the event has none
    QString title;      // empty when the event has none
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;
    CalendarInfo calendar;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<QString> url;
};

struct CalendarReminder {
    QString identifier;
    QString title;
    // The due moment; for a due date without an hour, the start of that day.
    std::optional<QDateTime> due;
    bool dueHasTime = false;
    bool isCompleted = false;
    CalendarInfo list;
};

// The user's calendars and reminders. Called on the main thread; every
// completion and the change handler run on the main thread too, never inside
// the call that asked.
class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    // Granted when the store can be read for that entity.
    virtual void requestAccess(CalendarEntity entity, std::function<void(CalendarAccess)> completion) = 0;
    // The calendars or lists known from the last answer; may be empty.
    virtual std::vector<CalendarInfo> calendars(CalendarEntity entity) const = 0;
    // Occurrences overlapping [start, end) in the given calendars (all when
    // empty), in the store's own order.
    virtual void fetchEvents(const QDateTime& start, const QDateTime& end, const QStringList& calendarIds,
                             std::function<void(std::vector<CalendarEvent>)> completion) = 0;
    // Incomplete reminders of every list due before `dueBefore`, without a
    // lower bound.
    virtual void fetchIncompleteReminders(const QDateTime& dueBefore,
                                          std::function<void(std::vector<CalendarReminder>)> completion) = 0;
    // Marks a reminder done; `found` is false when no reminder has that
    // identifier. A failed save still counts as found.
    virtual void completeReminder(const QString& identifier, std::function<void(bool found)> completion) = 0;
    // Called after the store's contents or calendars change.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

} // namespace tw
