/*
 * Keeps the agenda of one selected day in step with the calendar store, the settings and the
 * clock. Once start has run, store changes, relevant settings, a timer and access answers all lead
 * to reload, as does choosing a date. It asks for events and reminders separately, collects both
 * answers in one shared PendingReload, and finish merges, sorts and publishes them. A generation
 * number decides which reload may publish, so overlapping ones cannot overwrite newer items.
 */
#include "agenda/calendar_manager.h"

#include "agenda/meeting_link_finder.h"
#include "core/desktop_applications.h"
#include "core/settings.h"
#include "platform/outside_text.h"
#include "platform/workspace.h"

#include <QUuid>
#include <algorithm>

namespace tw {

// The state of one reload, shared by its fetch callbacks. The day is fixed when the reload begins,
// so a later selection cannot mix two days, and waiting counts the answers still to come.
struct CalendarManager::PendingReload {
    quint64 generation = 0;
    QDate day;
    int waiting = 0;
    std::vector<AgendaItem> events;
    std::vector<AgendaItem> reminders;
};

namespace {
constexpr Seconds reloadInterval = 60;
constexpr Seconds storeQuiet = 0.4;

template <typename T> std::optional<T> presentIf(bool present, const T& value) {
    return present ? std::optional<T>(value) : std::nullopt;
}

// Compares by code point after composing accents, so an "é" stored as one character or as two
// sorts alike. No locale or case folding is involved: "Zoo" comes before "apple".
bool titleBefore(const QString& a, const QString& b) {
    const auto x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const auto y = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}
} // namespace

CalendarManager::CalendarManager(CalendarStore& store, Workspace& workspace, Settings& settings, MainQueue& queue,
                                 NotificationCenter& notifications)
    : store_(store), workspace_(workspace), settings_(settings), queue_(queue), notifications_(notifications),
      storeChanges_(queue, storeQuiet, [this] { reload(); }) {
    selectedDate_ = today();
}

// The store is held by reference and its handler captures this object, so the handler must go
// before the object does.
CalendarManager::~CalendarManager() { store_.setChangeHandler({}); }

// Nothing is loaded directly here: the first items come with the access answers. The timer also
// carries the agenda over midnight, because each reload checks the date first.
void CalendarManager::start() {
    store_.setChangeHandler([this] { storeChanges_.trigger(); });
    settingsSubscription_ = notifications_.observe(notice::settingsChanged, [this](const Notification& n) {
        // No key: a reset changed every key, these among them.
        if (!n.key || reloadTriggeringKeys().contains(*n.key)) reload();
    });
    requestAccess();
    timer_ = queue_.every(reloadInterval, [this] { reload(); });
}

// The two answers arrive independently and each starts its own reload, so the agenda can show one
// kind of item before the other has been granted.
void CalendarManager::requestAccess() {
    store_.requestAccess(CalendarEntity::events, lifetime_.guard([this](CalendarAccess access) {
        eventAccess_ = access;
        calendars_ = store_.calendars(CalendarEntity::events);
        emit changed();
        reload();
    }));
    store_.requestAccess(CalendarEntity::reminders, lifetime_.guard([this](CalendarAccess access) {
        reminderAccess_ = access;
        emit changed();
        reload();
    }));
}

QDate CalendarManager::today() const { return momentAt(queue_.clock().now()).toLocalTime().date(); }

// Moves the selection only while it is following today; a day picked by hand stays put. It
// announces the new day but loads nothing, which is left to reload.
void CalendarManager::followToday() {
    if (!followsToday_) return;
    const QDate day = today();
    if (day == selectedDate_) return;
    selectedDate_ = day;
    emit changed();
}

void CalendarManager::selectDate(const QDate& day) {
    // Picking today resumes following the date; picking any other day pins the agenda to it.
    followsToday_ = day == today();
    // Observers see the new day at once; its items follow with the answer.
    if (day != selectedDate_) {
        selectedDate_ = day;
        emit changed();
    }
    reload();
}

void CalendarManager::reload() {
    followToday();
    auto pending = std::make_shared<PendingReload>();
    // Taking a new number makes every earlier reload stale, even one whose answers are still on
    // their way.
    pending->generation = ++generation_;
    pending->day = selectedDate_;

    // The start of the day is asked for rather than assumed to be 00:00, since some zones skip
    // midnight when clocks change. Taking the next day's start as the end also suits days of 23 or
    // 25 hours.
    const QDateTime dayStart = pending->day.startOfDay();
    const QDateTime dayEnd = pending->day.addDays(1).startOfDay();
    const bool dayFormed = dayStart.isValid() && dayEnd.isValid();
    const bool wantEvents = hasEventAccess() && dayFormed;
    const bool wantReminders = hasReminderAccess() && settings_.get(key::showReminders) && dayFormed;
    // Set in full before either fetch, so an answer given during the call cannot finish the reload
    // early. With both wanted it goes 2, 1, 0, and only the last step publishes.
    pending->waiting = int(wantEvents) + int(wantReminders);
    // With nothing to ask for, finishing at once still replaces the old items, with an empty list
    // or with samples.
    if (pending->waiting == 0) {
        finish(pending);
        return;
    }

    if (wantEvents) {
        store_.fetchEvents(dayStart, dayEnd, activeCalendarIds(),
                           lifetime_.guard([this, pending](const std::vector<CalendarEvent>& events) {
                               pending->events = eventItems(events);
                               --pending->waiting;
                               finish(pending);
                           }));
    }
    if (wantReminders) {
        // Only the end of the day is passed on; reminders due before the day are dropped in
        // reminderItems.
        store_.fetchIncompleteReminders(dayEnd,
                                        lifetime_.guard([this, pending](const std::vector<CalendarReminder>& reminders) {
                                            pending->reminders = reminderItems(reminders, pending->day);
                                            --pending->waiting;
                                            finish(pending);
                                        }));
    }
}

void CalendarManager::finish(const std::shared_ptr<PendingReload>& pending) {
    if (pending->waiting > 0) return;
    // A newer reload is under way; its answer is the one to show.
    if (pending->generation != generation_) return;
    // Moving the events out is fine because a reload gets this far once, when its last answer is
    // in.
    std::vector<AgendaItem> list = std::move(pending->events);
    // Events go in first, and the stable sort keeps them ahead of reminders that start at the same
    // instant.
    list.insert(list.end(), pending->reminders.begin(), pending->reminders.end());
    publish(sorted(filledIfEmpty(std::move(list), pending->day, settings_.get(key::showSampleAgenda),
                                settings_.get(key::showReminders))));
}

void CalendarManager::publish(std::vector<AgendaItem> items) {
    items_ = std::move(items);
    emit changed();
}

// An empty result stands for no restriction. Chosen calendars the store no longer lists drop out:
// with A and B chosen and B deleted, only A remains.
QStringList CalendarManager::activeCalendarIds() const {
    const QStringList chosen = settings_.get(key::selectedCalendarIdentifiers);
    if (chosen.isEmpty()) return {};
    QStringList ids;
    for (const CalendarInfo& calendar : store_.calendars(CalendarEntity::events)) {
        if (chosen.contains(calendar.identifier)) ids << calendar.identifier;
    }
    // Only deleted calendars chosen: read them all rather than show nothing.
    return ids;
}

std::vector<AgendaItem> CalendarManager::eventItems(const std::vector<CalendarEvent>& events) const {
    const bool hideAllDay = settings_.get(key::hideAllDayEvents);
    std::vector<AgendaItem> items;
    for (const CalendarEvent& event : events) {
        if (hideAllDay && event.isAllDay) continue;
        const bool hasIdentifier = !event.identifier.isEmpty();
        AgendaItem item;
        // An event without an identifier gets a random id, different after every reload, so such
        // an id cannot be used to recognise the event later. Its externalIdentifier stays empty,
        // which makes open ignore it.
        item.id = hasIdentifier ? event.identifier : QUuid::createUuid().toString(QUuid::WithoutBraces);
        item.title = event.title.isEmpty() ? QStringLiteral("Untitled") : cappedOutsideText(event.title);
        item.start = event.start;
        item.end = event.end;
        item.isAllDay = event.isAllDay;
        item.calendarColor = event.calendar.color.isValid() ? event.calendar.color : agendaColor::blue;
        item.calendarTitle = cappedOutsideText(event.calendar.title);
        item.kind = AgendaItem::Kind::event();
        item.location = event.location;
        item.externalIdentifier = presentIf(hasIdentifier, event.identifier);
        item.meetingURL = MeetingLinkFinder::find({event.url, event.location, event.notes});
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<AgendaItem> CalendarManager::reminderItems(const std::vector<CalendarReminder>& reminders,
                                                       const QDate& day) const {
    const bool hideCompleted = settings_.get(key::hideCompletedReminders);
    const QDateTime dayStart = day.startOfDay();
    const QDateTime dayEnd = day.addDays(1).startOfDay();
    std::vector<AgendaItem> items;
    for (const CalendarReminder& reminder : reminders) {
        if (hideCompleted && reminder.isCompleted) continue;
        if (!reminder.due || !reminder.due->isValid()) continue;
        // The day includes its start and excludes its end: a reminder due at 00:00 tomorrow
        // belongs to tomorrow.
        if (*reminder.due < dayStart || *reminder.due >= dayEnd) continue;
        AgendaItem item;
        item.id = reminder.identifier;
        item.title = reminder.title.isEmpty() ? QStringLiteral("Reminder") : cappedOutsideText(reminder.title);
        item.start = reminder.due;
        // A reminder has no length, so isCurrent holds for it only at the exact due instant.
        item.end = reminder.due;
        item.isAllDay = !reminder.dueHasTime;
        item.calendarColor = reminder.list.color.isValid() ? reminder.list.color : agendaColor::orange;
        item.calendarTitle = cappedOutsideText(reminder.list.title);
        item.kind = AgendaItem::Kind::reminder(reminder.isCompleted);
        item.externalIdentifier = reminder.identifier;
        items.push_back(std::move(item));
    }
    return items;
}

// Samples stand in only when the whole list is empty, which can also happen because the filters
// removed everything. They never mix with real items.
std::vector<AgendaItem> CalendarManager::filledIfEmpty(std::vector<AgendaItem> items, const QDate& day,
                                                       bool showSamples, bool includeReminders) {
    if (!items.empty() || !showSamples) return items;
    return sampleItems(day, includeReminders);
}

std::vector<AgendaItem> CalendarManager::sampleItems(const QDate& day, bool includeReminders) {
    struct Sample {
        const char* title;
        int hour, minute, minutes;
        QColor color;
    };
    const Sample events[] = {
        {"Design review", 10, 30, 45, agendaColor::blue},
        {"Call with Mara", 14, 15, 30, agendaColor::green},
        {"Dentist", 16, 45, 60, agendaColor::orange},
    };
    std::vector<AgendaItem> items;
    for (const Sample& sample : events) {
        AgendaItem item;
        item.title = QString::fromUtf8(sample.title);
        // Built from the title, so a sample keeps its id across reloads; titles must therefore
        // stay distinct within each kind.
        item.id = QStringLiteral("sample-event-") + item.title;
        // Wall-clock times of that day, so a change of clocks moves nothing.
        const QDateTime start(day, QTime(sample.hour, sample.minute));
        // A time that does not exist on that day leaves the sample without start and end. Normally
        // 10:30 plus 45 minutes ends at 11:15.
        if (start.isValid()) {
            item.start = start;
            item.end = start.addSecs(sample.minutes * 60);
        }
        item.calendarColor = sample.color;
        item.calendarTitle = QStringLiteral("Sample");
        item.kind = AgendaItem::Kind::event();
        item.isSample = true;
        items.push_back(std::move(item));
    }
    if (includeReminders) {
        // These have no start, so they show no time and sort after the dated rows.
        for (const auto& [title, completed] : {std::pair{"Renew the domain", false}, std::pair{"Ship 1.0", true}}) {
            AgendaItem item;
            item.title = QString::fromUtf8(title);
            item.id = QStringLiteral("sample-reminder-") + item.title;
            item.calendarColor = agendaColor::orange;
            item.calendarTitle = QStringLiteral("Sample");
            item.kind = AgendaItem::Kind::reminder(completed);
            item.isSample = true;
            items.push_back(std::move(item));
        }
    }
    return items;
}

// Dated items come first by start, undated ones follow by title. When just one of two has a start,
// that one wins, which keeps the ordering consistent as the sort requires.
std::vector<AgendaItem> CalendarManager::sorted(std::vector<AgendaItem> items) {
    std::stable_sort(items.begin(), items.end(), [](const AgendaItem& a, const AgendaItem& b) {
        if (a.start && b.start) return *a.start < *b.start;
        if (a.start || b.start) return a.start.has_value();
        return titleBefore(a.title, b.title);
    });
    return items;
}

// Expects the order made by sorted, since the first match is returned. At 10:15 a meeting from
// 10:00 to 11:00 is chosen over one at 10:30. Samples, completed reminders and undated items are
// passed over.
std::optional<AgendaItem> CalendarManager::next(const std::vector<AgendaItem>& items, const QDateTime& now) {
    for (const AgendaItem& item : items) {
        if (item.isSample || (item.kind.isReminder() && item.kind.isCompleted) || !item.start) continue;
        if (item.isCurrent(now) || *item.start >= now) return item;
    }
    return std::nullopt;
}

// These are the settings a reload reads. One that is read there but not listed here would take
// effect only at the next reload from another cause.
const QStringList& CalendarManager::reloadTriggeringKeys() {
    static const QStringList keys{key::selectedCalendarIdentifiers.key(), key::hideAllDayEvents.key(),
                                  key::showReminders.key(), key::hideCompletedReminders.key(),
                                  key::showSampleAgenda.key()};
    return keys;
}

// The list is not touched here: the reminder changes on screen through the reload, which happens
// only if the store found it.
void CalendarManager::complete(const QString& reminderID) {
    store_.completeReminder(reminderID, lifetime_.guard([this](bool found) {
        if (found) reload();
    }));
}

void CalendarManager::open(const AgendaItem& item) {
    // Linux calendar applications take no link to one event, so the event's
    // application is brought up instead.
    if (item.kind.isReminder()) {
        workspace_.launch(reminderApplications());
        return;
    }
    // Sample events carry no identifier, so opening one does nothing, whereas a sample reminder
    // still launches its application.
    if (!item.externalIdentifier) return;
    workspace_.launch(calendarApplications());
}

// The link was picked out of event data, so it is opened only if isOpenable accepts it. Without an
// accepted link the item is opened like any other.
void CalendarManager::joinMeeting(const AgendaItem& item) {
    if (item.meetingURL && MeetingLinkFinder::isOpenable(*item.meetingURL)) {
        workspace_.openUrl(*item.meetingURL);
        return;
    }
    open(item);
}

} // namespace tw
