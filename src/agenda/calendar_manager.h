#pragma once

#include "agenda/agenda_item.h"
#include "platform/calendar_store.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"

#include <QDate>
#include <QObject>
#include <memory>
#include <vector>

namespace tw {

class Settings;
class Workspace;

// The agenda of one day: the events and the incomplete reminders of the
// selected day from the calendar store, sorted, with sample rows when asked
// for. Views observe `changed()`.
class CalendarManager : public QObject {
    Q_OBJECT
public:
    CalendarManager(CalendarStore& store, Workspace& workspace, Settings& settings, MainQueue& queue,
                    NotificationCenter& notifications);
    ~CalendarManager() override;

    // Subscribes to the reload triggers, asks for access and starts the
    // minute timer. Call once.
    void start();
    void requestAccess();
    void reload();

    const std::vector<AgendaItem>& items() const { return items_; }
    const std::vector<CalendarInfo>& calendars() const { return calendars_; }
    bool hasEventAccess() const { return eventAccess_ == CalendarAccess::granted; }
    bool hasReminderAccess() const { return reminderAccess_ == CalendarAccess::granted; }
    // None until the store answered the request.
    std::optional<CalendarAccess> eventAccess() const { return eventAccess_; }
    std::optional<CalendarAccess> reminderAccess() const { return reminderAccess_; }
    QDate selectedDate() const { return selectedDate_; }
    // A day chosen by the user; the agenda then stays on it past midnight,
    // unless it is today.
    void selectDate(const QDate& day);

    void complete(const QString& reminderID);
    void open(const AgendaItem& item);
    void joinMeeting(const AgendaItem& item);

    // The item under way or the next to start; never a sample or a completed
    // reminder.
    static std::optional<AgendaItem> next(const std::vector<AgendaItem>& items, const QDateTime& now);
    static std::vector<AgendaItem> sampleItems(const QDate& day, bool includeReminders);
    // The agenda's fill rule: only an empty day, and only while samples are
    // wanted, gets the day's samples.
    static std::vector<AgendaItem> filledIfEmpty(std::vector<AgendaItem> items, const QDate& day, bool showSamples,
                                                 bool includeReminders);
    static const QStringList& reloadTriggeringKeys();
    static std::vector<AgendaItem> sorted(std::vector<AgendaItem> items);

signals:
    void changed();

private:
    struct PendingReload;

    QDate today() const;
    void followToday();
    QStringList activeCalendarIds() const;
    std::vector<AgendaItem> eventItems(const std::vector<CalendarEvent>& events) const;
    std::vector<AgendaItem> reminderItems(const std::vector<CalendarReminder>& reminders, const QDate& day) const;
    void finish(const std::shared_ptr<PendingReload>& pending);
    void publish(std::vector<AgendaItem> items);

    CalendarStore& store_;
    Workspace& workspace_;
    Settings& settings_;
    MainQueue& queue_;
    NotificationCenter& notifications_;

    std::vector<AgendaItem> items_;
    std::vector<CalendarInfo> calendars_;
    std::optional<CalendarAccess> eventAccess_;
    std::optional<CalendarAccess> reminderAccess_;
    QDate selectedDate_;
    bool followsToday_ = true;

    // Each reload takes the next number; only the latest may publish.
    quint64 generation_ = 0;
    Debouncer storeChanges_;
    NotificationCenter::Subscription settingsSubscription_;
    TimerToken timer_;
    // Store answers that arrive after the manager is gone find it ended.
    Lifetime lifetime_;
};

} // namespace tw
