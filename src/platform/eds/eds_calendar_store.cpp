/*
 * Reads calendars and tasks from Evolution Data Server with blocking calls on a GLib thread, and
 * hands the results to the main queue. A request enters through the store, runs in Service on that
 * thread, and its completion is posted back with toMain, as are changes to the store's calendar
 * lists. requestAccess has to come first: it makes the registry, without which the fetches answer
 * with nothing. Clients are kept open with a view on their contents; signals from the registry and
 * the views drop stale clients, renew the lists and call the change handler.
 */
#include "platform/eds/eds_calendar_store.h"

#include "platform/gio/glib_session_bus.h"
#include "platform/gio/glib_thread.h"

#include <QTimeZone>
// GLib's headers use "signals" as a name; Qt defines it as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>
#pragma pop_macro("signals")
#include <map>
#include <string>
#include <utility>

namespace tw {

namespace {

// No waiting for a calendar to come online: without a network even local ones
// never report it, and a remote one is read from its cache meanwhile (its
// view reports what arrives later).
constexpr guint32 dontWaitForConnected = guint32(-1);
// The service's index may place an event by another zone than its own, so the
// span asked for is a day wider on each side and trimmed here.
constexpr qint64 spanMarginSeconds = 24 * 60 * 60;
// The service evaluates this expression, so finished tasks need not be sent over; openTasks still
// checks what comes back with isCompleted.
const char* const openTasksQuery = "(not (is-completed?))";

// Owns a list and one reference to each source in it. Copying is off because two owners would free
// the same list twice; a null list is an empty one. A source taken from it must not be used after
// the SourceList ends unless it is referenced again.
struct SourceList {
    GList* sources = nullptr;
    explicit SourceList(GList* list) : sources(list) {}
    ~SourceList() { g_list_free_full(sources, g_object_unref); }
    SourceList(const SourceList&) = delete;
    SourceList& operator=(const SourceList&) = delete;
};

// The extension marks what a source can hold, and its settings, such as the colour, are read from
// the same extension. Anything but events is taken as tasks.
const char* extensionFor(ECalClientSourceType type) {
    return type == E_CAL_CLIENT_SOURCE_TYPE_EVENTS ? E_SOURCE_EXTENSION_CALENDAR : E_SOURCE_EXTENSION_TASK_LIST;
}

// For fields that must have a text: a null becomes an empty string.
QString text(const gchar* value) { return value ? QString::fromUtf8(value) : QString(); }

// For fields that may be missing: null and "" both give none, so callers need only one test.
std::optional<QString> optionalText(const gchar* value) {
    if (!value || !*value) return std::nullopt;
    return QString::fromUtf8(value);
}

// The colour stays an invalid QColor when the source names none. The dup call returns a string of
// our own, hence the g_free.
CalendarInfo infoOf(ESource* source, ECalClientSourceType type) {
    CalendarInfo info{text(e_source_get_uid(source)), text(e_source_get_display_name(source)), QColor()};
    auto* selectable = E_SOURCE_SELECTABLE(e_source_get_extension(source, extensionFor(type)));
    if (gchar* color = e_source_selectable_dup_color(selectable)) {
        info.color = QColor(QString::fromUtf8(color));
        g_free(color);
    }
    return info;
}

// The zone that floating times are read in: the one the user lives in.
ICalTimezone* localZone() {
    // Null when the system zone has no id or the library does not know it; toDateTime then falls
    // back to Qt's local time.
    const QByteArray id = QTimeZone::systemTimeZoneId();
    ICalTimezone* zone = id.isEmpty() ? nullptr : i_cal_timezone_get_builtin_timezone(id.constData());
    return zone;
}

// A date value is the start of that local day; a floating time is local; a
// time with a zone is that instant.
QDateTime toDateTime(const ICalTime* time, ICalTimezone* zone) {
    // An invalid QDateTime stands for "no usable time"; callers test isValid() instead of getting
    // an error.
    if (!time || i_cal_time_is_null_time(time) || !i_cal_time_is_valid_time(time)) return {};
    const QDate date(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time));
    // startOfDay() rather than 00:00, because a clock change can skip midnight in some zones.
    if (i_cal_time_is_date(time)) return date.startOfDay();
    const QTime clock(i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time));
    // The result is in local time: 23:30 UTC becomes 00:30 of the next day where the clock is one
    // hour ahead.
    if (i_cal_time_is_utc(time)) return QDateTime(date, clock, QTimeZone::utc()).toLocalTime();
    // The zone the time carries wins; `zone` is only for times that carry none.
    ICalTimezone* own = i_cal_time_get_timezone(time);
    if (!own) own = zone;
    if (!own) return QDateTime(date, clock);
    return QDateTime::fromSecsSinceEpoch(i_cal_time_as_timet_with_zone(time, own));
}

// Any one of three marks is enough: the status, a completion time, or 100 percent. A task without
// a percentage gives -1 and so stays open.
bool isCompleted(ECalComponent* component) {
    if (e_cal_component_get_status(component) == I_CAL_STATUS_COMPLETED) return true;
    if (ICalTime* completed = e_cal_component_get_completed(component)) {
        g_object_unref(completed);
        return true;
    }
    return e_cal_component_get_percent_complete(component) >= 100;
}

} // namespace

// Everything that touches the service; used on the GLib thread only.
struct EdsCalendarStore::Service {
    explicit Service(EdsCalendarStore& owner) : owner(owner) {}

    // Holds one reference to each object, given back by drop(). The view is null when it could not
    // be made.
    struct Connection {
        ECalClient* client = nullptr;
        ECalClientView* view = nullptr;
    };

    // Apart from toMain, the owner's members are used only inside work posted to the main thread.
    EdsCalendarStore& owner;
    std::unique_ptr<GlibSessionBus> bus;
    ESourceRegistry* registry = nullptr;
    // Keyed by source type and UID, since one source may carry both extensions and then needs a
    // client for each.
    std::map<std::pair<int, std::string>, Connection> connections;

    // Makes the registry once and keeps it. On failure `registry` stays null, so the next call
    // tries again with the bus that is already there.
    bool ensureRegistry() {
        if (registry) return true;
        if (!bus) bus = std::make_unique<GlibSessionBus>();
        registry = e_source_registry_new_sync(nullptr, nullptr);
        if (!registry) return false;
        // Each of these can change which sources are enabled, so they share one handler. `this` is
        // the handlers' data, by which release() disconnects them.
        for (const char* signal : {"source-added", "source-removed", "source-changed", "source-enabled",
                                   "source-disabled"}) {
            g_signal_connect_swapped(registry, signal, G_CALLBACK(+[](Service* self, ESource* source) {
                                         // Mail accounts and address books change often; they are not ours.
                                         if (e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR) ||
                                             e_source_has_extension(source, E_SOURCE_EXTENSION_TASK_LIST)) {
                                             self->sourcesChanged();
                                         }
                                     }),
                                     this);
        }
        return true;
    }

    // The registry is made whether or not a service owns its bus name; a
    // running one always lists its built-in sources. Without one the
    // registry is let go, so that a later request looks again.
    bool serviceAnswers() {
        if (!ensureRegistry()) return false;
        // No extension is named, so sources of every kind count, switched off or not: a user
        // without any calendar still gets access.
        GList* all = e_source_registry_list_sources(registry, nullptr);
        const bool any = all != nullptr;
        g_list_free_full(all, g_object_unref);
        if (!any) release();
        return any;
    }

    // Without a registry the list is empty, which lets infos() be called after release().
    SourceList enabled(ECalClientSourceType type) const {
        return SourceList(registry ? e_source_registry_list_enabled(registry, extensionFor(type)) : nullptr);
    }

    std::vector<CalendarInfo> infos(ECalClientSourceType type) const {
        std::vector<CalendarInfo> list;
        const SourceList sources = enabled(type);
        for (GList* node = sources.sources; node; node = node->next) {
            list.push_back(infoOf(E_SOURCE(node->data), type));
        }
        return list;
    }

    // A connected client of the source, watched for changes; null when the
    // calendar cannot be opened.
    ECalClient* client(ESource* source, ECalClientSourceType type) {
        // The type is part of the key: a client opened for events cannot serve tasks of the same
        // source.
        const auto key = std::pair{int(type), std::string(e_source_get_uid(source))};
        if (auto found = connections.find(key); found != connections.end()) return found->second.client;
        // Blocks this thread until the client is opened or fails. A failure is not remembered, so
        // the next request tries the source again.
        EClient* opened = e_cal_client_connect_sync(source, type, dontWaitForConnected, nullptr, nullptr);
        if (!opened) return nullptr;
        Connection connection{E_CAL_CLIENT(opened), nullptr};
        // "#t" matches every object, so the view reports changes to any of them.
        if (e_cal_client_get_view_sync(connection.client, "#t", &connection.view, nullptr, nullptr)) {
            // Only later changes matter; what is there now is read by fetches.
            e_cal_client_view_set_flags(connection.view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
            for (const char* signal : {"objects-added", "objects-modified", "objects-removed"}) {
                g_signal_connect_swapped(connection.view, signal,
                                         G_CALLBACK(+[](Service* self) { self->contentsChanged(); }), this);
            }
            // Started last, so that no change is reported before the flags and handlers are in
            // place.
            e_cal_client_view_start(connection.view, nullptr);
        }
        // Kept even without a view: the calendar can still be read, but its changes are then not
        // reported.
        connections.emplace(key, connection);
        return connection.client;
    }

    // Opens each enabled source for the sake of its view, so changes are reported before anything
    // has been fetched. Sources already open are only looked up.
    void watchAll() {
        for (auto type : {E_CAL_CLIENT_SOURCE_TYPE_EVENTS, E_CAL_CLIENT_SOURCE_TYPE_TASKS}) {
            const SourceList sources = enabled(type);
            for (GList* node = sources.sources; node; node = node->next) client(E_SOURCE(node->data), type);
        }
    }

    // The handlers go first, so that stopping the view cannot call back into this service. The
    // entry in `connections` is left to the caller, who must remove it, as its pointers are dead
    // afterwards.
    void drop(Connection& connection) {
        if (connection.view) {
            g_signal_handlers_disconnect_by_data(connection.view, this);
            e_cal_client_view_stop(connection.view, nullptr);
            g_object_unref(connection.view);
        }
        g_object_unref(connection.client);
    }

    // Stale clients are dropped before new ones are opened, and the new lists are posted ahead of
    // the change report, because its handler may ask calendars() for them.
    void sourcesChanged() {
        // Forget calendars that went away or were switched off.
        for (auto it = connections.begin(); it != connections.end();) {
            // Null when the source is gone from the registry; otherwise a new reference, which
            // must be given back whether the connection is kept or not.
            ESource* source = e_source_registry_ref_source(registry, it->first.second.c_str());
            const bool keep = source && e_source_registry_check_enabled(registry, source);
            if (source) g_object_unref(source);
            if (keep) {
                ++it;
            } else {
                drop(it->second);
                it = connections.erase(it);
            }
        }
        watchAll();
        publishCalendars();
        contentsChanged();
    }

    // The lists are built here, on the GLib thread, and only finished values travel to the main
    // thread; no ESource leaves this one.
    void publishCalendars() {
        owner.toMain([&owner = owner, events = infos(E_CAL_CLIENT_SOURCE_TYPE_EVENTS),
                      reminders = infos(E_CAL_CLIENT_SOURCE_TYPE_TASKS)]() mutable {
            owner.publishCalendars(std::move(events), std::move(reminders));
        });
    }

    // The handler is looked up when the work runs on the main thread, so one set or replaced in
    // the meantime is the one called. Each signal posts its own report; none are gathered.
    void contentsChanged() {
        owner.toMain([&owner = owner] {
            if (owner.changeHandler_) owner.changeHandler_();
        });
    }

    // Collects the occurrences that overlap [start, end), so a repeating event gives one entry for
    // each of its occurrences. The result is grouped by calendar, not sorted by time. No ids means
    // all enabled calendars, and one that cannot be opened is left out without failing the rest.
    std::vector<CalendarEvent> events(const QDateTime& start, const QDateTime& end, const QStringList& ids) {
        std::vector<CalendarEvent> found;
        if (!registry) return found;
        struct Context {
            std::vector<CalendarEvent>* out;
            CalendarInfo calendar;
            QDateTime start, end;
            ICalTimezone* zone;
        };
        ICalTimezone* zone = localZone();
        const SourceList sources = enabled(E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
        for (GList* node = sources.sources; node; node = node->next) {
            ESource* source = E_SOURCE(node->data);
            if (!ids.isEmpty() && !ids.contains(text(e_source_get_uid(source)))) continue;
            ECalClient* calendar = client(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
            if (!calendar) continue;
            // Has the library expand floating times in the same zone that toDateTime reads them
            // in; two different zones would shift them.
            if (zone) e_cal_client_set_default_timezone(calendar, zone);
            // May live on the stack, since the call below returns only after its last callback.
            Context span{&found, infoOf(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS), start, end, zone};
            // For a span of one 24-hour day this asks for 72 hours; the callback drops what lies
            // in the margins.
            e_cal_client_generate_instances_sync(
                calendar, start.toSecsSinceEpoch() - spanMarginSeconds, end.toSecsSinceEpoch() + spanMarginSeconds,
                nullptr,
                [](ICalComponent* component, ICalTime* instanceStart, ICalTime* instanceEnd, gpointer data,
                   GCancellable*, GError**) -> gboolean {
                    auto* context = static_cast<Context*>(data);
                    CalendarEvent event;
                    event.start = toDateTime(instanceStart, context->zone);
                    event.end = toDateTime(instanceEnd, context->zone);
                    // TRUE means "go on": a skipped occurrence must not end the walk through the
                    // others.
                    if (!event.start.isValid()) return TRUE;
                    // A missing or reversed end makes the event a moment at its start, so end is
                    // never before start in the result.
                    if (!event.end.isValid() || event.end < event.start) event.end = event.start;
                    // The library also hands over occurrences that only touch the span.
                    const bool overlaps = event.start < context->end &&
                                          (event.end > context->start || event.start >= context->start);
                    // With a span from 09:00 to 10:00, an event from 08:00 to 09:00 is dropped,
                    // while one that starts and ends at 09:00 is kept by the second test on its
                    // start.
                    if (!overlaps) return TRUE;
                    // Whether it is all-day is read from the component's own start, which is a
                    // plain date for such events.
                    ICalTime* dtstart = i_cal_component_get_dtstart(component);
                    event.isAllDay = dtstart && i_cal_time_is_date(dtstart);
                    if (dtstart) g_object_unref(dtstart);
                    event.identifier = text(i_cal_component_get_uid(component));
                    event.title = text(i_cal_component_get_summary(component));
                    event.calendar = context->calendar;
                    event.location = optionalText(i_cal_component_get_location(component));
                    event.notes = optionalText(i_cal_component_get_description(component));
                    if (ICalProperty* url = i_cal_component_get_first_property(component, I_CAL_URL_PROPERTY)) {
                        event.url = optionalText(i_cal_property_get_url(url));
                        g_object_unref(url);
                    }
                    context->out->push_back(std::move(event));
                    return TRUE;
                },
                &span);
        }
        return found;
    }

    // The zone a task's due time names, as the task's calendar knows it.
    static ICalTimezone* zoneNamed(ECalClient* client, const gchar* tzid) {
        // No name means a floating time; the null makes toDateTime read it as local.
        if (!tzid || !*tzid) return nullptr;
        ICalTimezone* zone = nullptr;
        // The calendar may define zones of its own, so it is asked before the built-in list.
        if (e_cal_client_get_timezone_sync(client, tzid, &zone, nullptr, nullptr) && zone) return zone;
        return i_cal_timezone_get_builtin_timezone(tzid);
    }

    // Collects the unfinished tasks due before `dueBefore`; tasks without a due time are left out.
    // One due exactly at `dueBefore` is not included. A list that cannot be opened or queried is
    // skipped.
    std::vector<CalendarReminder> openTasks(const QDateTime& dueBefore) {
        std::vector<CalendarReminder> found;
        if (!registry) return found;
        const SourceList sources = enabled(E_CAL_CLIENT_SOURCE_TYPE_TASKS);
        for (GList* node = sources.sources; node; node = node->next) {
            ESource* source = E_SOURCE(node->data);
            ECalClient* tasks = client(source, E_CAL_CLIENT_SOURCE_TYPE_TASKS);
            if (!tasks) continue;
            const CalendarInfo list = infoOf(source, E_CAL_CLIENT_SOURCE_TYPE_TASKS);
            GSList* components = nullptr;
            if (!e_cal_client_get_object_list_as_comps_sync(tasks, openTasksQuery, &components, nullptr, nullptr)) {
                continue;
            }
            for (GSList* item = components; item; item = item->next) {
                auto* component = E_CAL_COMPONENT(item->data);
                // The query alone does not settle it: the status or the percentage may mark a task
                // as finished too.
                if (isCompleted(component)) continue;
                ECalComponentDateTime* due = e_cal_component_get_due(component);
                if (!due) continue;
                const ICalTime* value = e_cal_component_datetime_get_value(due);
                CalendarReminder reminder;
                // A due date without a time becomes the start of that day, so it passes the limit
                // below as if due at midnight; dueHasTime keeps the difference.
                reminder.due = toDateTime(value, zoneNamed(tasks, e_cal_component_datetime_get_tzid(due)));
                reminder.dueHasTime = value && !i_cal_time_is_date(value);
                // `value` belongs to `due`, so everything needed from it is read before this.
                e_cal_component_datetime_free(due);
                if (!reminder.due->isValid() || *reminder.due >= dueBefore) continue;
                ICalComponent* ical = e_cal_component_get_icalcomponent(component);
                reminder.identifier = text(i_cal_component_get_uid(ical));
                reminder.title = text(i_cal_component_get_summary(ical));
                reminder.list = list;
                found.push_back(std::move(reminder));
            }
            // Frees the list together with its components, which is why the loop can skip any of
            // them without cleaning up.
            e_util_free_nullable_object_slist(components);
        }
        return found;
    }

    // Takes the first task list that knows the UID and stops there. The result tells that a task
    // was found, not that the change was saved.
    bool complete(const QString& identifier) {
        if (!registry || identifier.isEmpty()) return false;
        const QByteArray uid = identifier.toUtf8();
        const SourceList sources = enabled(E_CAL_CLIENT_SOURCE_TYPE_TASKS);
        for (GList* node = sources.sources; node; node = node->next) {
            ECalClient* tasks = client(E_SOURCE(node->data), E_CAL_CLIENT_SOURCE_TYPE_TASKS);
            ICalComponent* ical = nullptr;
            if (!tasks || !e_cal_client_get_object_sync(tasks, uid.constData(), nullptr, &ical, nullptr, nullptr)) {
                continue;
            }
            // Takes over `ical`, so only the component has to be released.
            ECalComponent* component = e_cal_component_new_from_icalcomponent(ical);
            if (!component) continue;
            // All three marks that isCompleted accepts are set together, so the task reads as
            // finished whichever of them is looked at. The completion time is written in UTC.
            ICalTime* now = i_cal_time_new_current_with_zone(i_cal_timezone_get_utc_timezone());
            e_cal_component_set_status(component, I_CAL_STATUS_COMPLETED);
            e_cal_component_set_completed(component, now);
            e_cal_component_set_percent_complete(component, 100);
            g_object_unref(now);
            // A failed save is not retried; the next reload shows the truth.
            e_cal_client_modify_object_sync(tasks, e_cal_component_get_icalcomponent(component), E_CAL_OBJ_MOD_THIS,
                                            E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr);
            g_object_unref(component);
            return true;
        }
        return false;
    }

    // Forgotten before they are let go: letting go of a registry runs the
    // thread's context, and whatever runs there must find none of them.
    void release() {
        auto gone = std::exchange(connections, {});
        for (auto& [key, connection] : gone) drop(connection);
        if (ESourceRegistry* last = std::exchange(registry, nullptr)) {
            // Disconnected first, so that letting go of the registry cannot call sourcesChanged()
            // on a service that is half released.
            g_signal_handlers_disconnect_by_data(last, this);
            g_object_unref(last);
        }
        // Last, because the clients and the registry were made while this bus was held.
        bus.reset();
    }
};

// `service_` is declared before `thread_`, so the pointer captured here is already set. The
// function given to the thread is its clean-up.
EdsCalendarStore::EdsCalendarStore(MainQueue& queue)
    : queue_(queue), service_(std::make_unique<Service>(*this)),
      thread_(std::make_unique<GlibThread>([service = service_.get()] { service->release(); })) {}

// Work on the thread uses a bare `this` and `service_`, so the thread has to be gone before any
// member is.
EdsCalendarStore::~EdsCalendarStore() {
    // The thread lets go of the service's objects before it ends.
    thread_.reset();
}

// Tied to `lifetime_`, which is what allows posted work to capture a bare `this` or a reference to
// the store.
void EdsCalendarStore::toMain(std::function<void()> work) {
    queue_.post(lifetime_, std::move(work));
}

// Runs on the main thread only, where calendars() reads the same lists.
void EdsCalendarStore::publishCalendars(std::vector<CalendarInfo> events, std::vector<CalendarInfo> reminders) {
    eventCalendars_ = std::move(events);
    reminderLists_ = std::move(reminders);
}

// The entity makes no difference: one answer covers events and tasks, and both lists are renewed.
// When no service answers, the registry is gone, so both lists become empty. They are stored
// before `completion` runs, so it can call calendars() at once.
void EdsCalendarStore::requestAccess(CalendarEntity, std::function<void(CalendarAccess)> completion) {
    thread_->invoke([this, completion = std::move(completion)]() mutable {
        // Evolution keeps no permissions: a service that answers is read.
        const CalendarAccess granted =
            service_->serviceAnswers() ? CalendarAccess::granted : CalendarAccess::noService;
        if (granted == CalendarAccess::granted) service_->watchAll();
        auto events = service_->infos(E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
        auto reminders = service_->infos(E_CAL_CLIENT_SOURCE_TYPE_TASKS);
        toMain([this, granted, events = std::move(events), reminders = std::move(reminders),
                completion = std::move(completion)]() mutable {
            publishCalendars(std::move(events), std::move(reminders));
            completion(granted);
        });
    });
}

// Returns what was last published without asking the service; empty until a requestAccess has been
// answered.
std::vector<CalendarInfo> EdsCalendarStore::calendars(CalendarEntity entity) const {
    return entity == CalendarEntity::events ? eventCalendars_ : reminderLists_;
}

void EdsCalendarStore::fetchEvents(const QDateTime& start, const QDateTime& end, const QStringList& calendarIds,
                                   std::function<void(std::vector<CalendarEvent>)> completion) {
    thread_->invoke([this, start, end, calendarIds, completion = std::move(completion)]() mutable {
        // events() runs here, on the GLib thread, while the captures are built; only its result
        // and the completion go to the main thread. An empty list can also mean that there is no
        // registry or that no calendar could be opened.
        toMain([events = service_->events(start, end, calendarIds), completion = std::move(completion)] {
            completion(events);
        });
    });
}

void EdsCalendarStore::fetchIncompleteReminders(const QDateTime& dueBefore,
                                                std::function<void(std::vector<CalendarReminder>)> completion) {
    thread_->invoke([this, dueBefore, completion = std::move(completion)]() mutable {
        toMain([reminders = service_->openTasks(dueBefore), completion = std::move(completion)] {
            completion(reminders);
        });
    });
}

void EdsCalendarStore::completeReminder(const QString& identifier, std::function<void(bool)> completion) {
    thread_->invoke([this, identifier, completion = std::move(completion)]() mutable {
        // As with the fetches, the service's work is done before the post, and `completion` is
        // called on the main thread.
        toMain([found = service_->complete(identifier), completion = std::move(completion)] { completion(found); });
    });
}

} // namespace tw
