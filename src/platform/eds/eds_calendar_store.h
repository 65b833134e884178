#pragma once

#include "platform/calendar_store.h"
#include "platform/main_queue.h"

#include <memory>

namespace tw {

class GlibThread;

// The calendars and task lists of Evolution Data Server. The service is
// reached on a thread of its own; answers come back through the main queue.
// Access is granted while the source registry answers.
class EdsCalendarStore final : public CalendarStore {
public:
    explicit EdsCalendarStore(MainQueue& queue);
    ~EdsCalendarStore() override;

    void requestAccess(CalendarEntity entity, std::function<void(CalendarAccess)> completion) override;
    std::vector<CalendarInfo> calendars(CalendarEntity entity) const override;
    void fetchEvents(const QDateTime& start, const QDateTime& end, const QStringList& calendarIds,
                     std::function<void(std::vector<CalendarEvent>)> completion) override;
    void fetchIncompleteReminders(const QDateTime& dueBefore,
                                  std::function<void(std::vector<CalendarReminder>)> completion) override;
    void completeReminder(const QString& identifier, std::function<void(bool)> completion) override;
    void setChangeHandler(std::function<void()> handler) override { changeHandler_ = std::move(handler); }

    struct Service; // the thread's side

private:
    // Runs `work` on the main thread while this store still exists.
    void toMain(std::function<void()> work);
    void publishCalendars(std::vector<CalendarInfo> events, std::vector<CalendarInfo> reminders);

    MainQueue& queue_;
    // Ends after the thread, which posts with it, has stopped.
    Lifetime lifetime_;
    std::function<void()> changeHandler_;
    std::vector<CalendarInfo> eventCalendars_;
    std::vector<CalendarInfo> reminderLists_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<GlibThread> thread_;
};

} // namespace tw
