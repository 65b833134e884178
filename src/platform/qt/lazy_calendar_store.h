#pragma once

#include "platform/calendar_store.h"
#include "platform/main_queue.h"

#include <memory>
#include <vector>

namespace tw {

// A calendar store made by `load` on the queue's next turn after it is first
// asked for anything, so that loading it never holds up the caller; what is
// asked before then waits and is passed on in order. When `load` gives
// nothing, there is no calendar service and every fetch finds nothing.
class LazyCalendarStore final : public CalendarStore {
public:
    using Loader = std::function<std::unique_ptr<CalendarStore>()>;
    LazyCalendarStore(MainQueue& queue, Loader load);

    void requestAccess(CalendarEntity entity, std::function<void(CalendarAccess)> completion) override;
    std::vector<CalendarInfo> calendars(CalendarEntity entity) const override;
    void fetchEvents(const QDateTime& start, const QDateTime& end, const QStringList& calendarIds,
                     std::function<void(std::vector<CalendarEvent>)> completion) override;
    void fetchIncompleteReminders(const QDateTime& dueBefore,
                                  std::function<void(std::vector<CalendarReminder>)> completion) override;
    void completeReminder(const QString& identifier, std::function<void(bool found)> completion) override;
    void setChangeHandler(std::function<void()> handler) override;

    bool isLoaded() const { return store_ != nullptr; }

private:
    // Runs `ask` with the store, or with null when there is none.
    void withStore(std::function<void(CalendarStore*)> ask);
    void load();

    MainQueue& queue_;
    Loader load_;
    bool tried_ = false;
    std::unique_ptr<CalendarStore> store_;
    std::vector<std::function<void(CalendarStore*)>> waiting_;
    TimerToken loading_;
    std::function<void()> changeHandler_;
};

} // namespace tw
