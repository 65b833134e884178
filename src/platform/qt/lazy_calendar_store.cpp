/*
 * Stands in for a calendar store until the first question makes the real one. Each question with a
 * completion is wrapped in a closure and given to withStore, which runs it at once when the store
 * exists, or parks it in waiting_ and schedules load. That makes the store, gives it the change
 * handler and then runs the parked closures with the store or null. Each closure picks its own
 * answer for null.
 */
#include "platform/qt/lazy_calendar_store.h"

namespace tw {

LazyCalendarStore::LazyCalendarStore(MainQueue& queue, Loader load) : queue_(queue), load_(std::move(load)) {}

void LazyCalendarStore::withStore(std::function<void(CalendarStore*)> ask) {
    if (store_) return ask(store_.get());
    // Also when loading failed: completions never run inside the call.
    waiting_.push_back(std::move(ask));
    // Several questions before the load share one timer. After a failed load, a new question
    // schedules load again, which then only hands out null.
    if (!loading_.isPending()) loading_ = queue_.after(0, [this] { load(); });
}

void LazyCalendarStore::load() {
    if (!tried_) {
        tried_ = true;
        if (load_) store_ = load_();
        // Set before the waiting questions run, so a change they cause can already be reported.
        if (store_ && changeHandler_) store_->setChangeHandler(changeHandler_);
    }
    // Taken out first, because a completion may ask again and so append to waiting_, which must
    // not grow while it is being walked.
    auto waiting = std::exchange(waiting_, {});
    for (auto& ask : waiting) ask(store_.get());
}

void LazyCalendarStore::requestAccess(CalendarEntity entity, std::function<void(CalendarAccess)> completion) {
    withStore([entity, completion = std::move(completion)](CalendarStore* store) mutable {
        if (store) store->requestAccess(entity, std::move(completion));
        else completion(CalendarAccess::noService);
    });
}

// Answers at once and does not start a load, so the list is empty until some other question has
// brought the store in.
std::vector<CalendarInfo> LazyCalendarStore::calendars(CalendarEntity entity) const {
    return store_ ? store_->calendars(entity) : std::vector<CalendarInfo>{};
}

void LazyCalendarStore::fetchEvents(const QDateTime& start, const QDateTime& end, const QStringList& calendarIds,
                                    std::function<void(std::vector<CalendarEvent>)> completion) {
    withStore([start, end, calendarIds, completion = std::move(completion)](CalendarStore* store) mutable {
        if (store) store->fetchEvents(start, end, calendarIds, std::move(completion));
        else completion({});
    });
}

void LazyCalendarStore::fetchIncompleteReminders(const QDateTime& dueBefore,
                                                 std::function<void(std::vector<CalendarReminder>)> completion) {
    withStore([dueBefore, completion = std::move(completion)](CalendarStore* store) mutable {
        if (store) store->fetchIncompleteReminders(dueBefore, std::move(completion));
        else completion({});
    });
}

void LazyCalendarStore::completeReminder(const QString& identifier, std::function<void(bool)> completion) {
    withStore([identifier, completion = std::move(completion)](CalendarStore* store) mutable {
        if (store) store->completeReminder(identifier, std::move(completion));
        else completion(false);
    });
}

void LazyCalendarStore::setChangeHandler(std::function<void()> handler) {
    // Kept as well as passed on, for a store that is made later.
    changeHandler_ = std::move(handler);
    if (store_) store_->setChangeHandler(changeHandler_);
}

} // namespace tw
