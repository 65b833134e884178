/*
 * Builds the form for what the agenda shows and which calendars feed it. Two lambdas ask
 * services_.calendar for access and for its calendars whenever a condition is evaluated, and they
 * decide whether the grant button, the empty notice or the checkbox list is visible. The list is
 * built from the manager's calendars, while the ticks are stored as identifiers in the settings.
 * The manager's changes refresh the page only while it is visible.
 */
#include "settings/calendar_page.h"

#include "agenda/calendar_manager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tw {

namespace {

namespace k = key;

// Sized for the screen `on` is shown on: at a ratio of 2 the pixmap has 18 by 18 real pixels, and
// setting the ratio before the painter opens keeps the drawing in 9 by 9 units. The transparent
// fill is needed because a new pixmap starts with undefined contents.
QPixmap dot(const QColor& color, const QWidget* on) {
    const qreal ratio = on->devicePixelRatioF();
    QPixmap pixmap(QSize(9, 9) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, 9, 9));
    return pixmap;
}

} // namespace

CalendarPage::CalendarPage(SettingsServices& services) : FormPage(services.settings), services_(services) {
    Settings& s = settings_;

    auto* agenda = section(QStringLiteral("Agenda"));
    agenda->toggle(QStringLiteral("Show the calendar in the notch"), k::showCalendar);
    agenda->toggle(QStringLiteral("Hide all-day events"), k::hideAllDayEvents);
    agenda->toggle(QStringLiteral("Show full event titles"), k::showFullEventTitles);
    agenda->toggle(QStringLiteral("Include reminders"), k::showReminders);
    agenda->toggle(QStringLiteral("Hide completed reminders"), k::hideCompletedReminders)->disabledUnless([&s] {
        return s.get(k::showReminders);
    });

    auto* calendars = section(QStringLiteral("Calendars"));
    auto access = [this] { return services_.calendar && services_.calendar->hasEventAccess(); };
    // access() comes first and also covers a null manager, which counts as no access, so
    // calendars() is never called on null here.
    auto any = [this, access] { return access() && !services_.calendar->calendars().empty(); };
    calendars
        ->add(new ButtonRow(QStringLiteral("Grant calendar access"),
                            [this] {
                                if (services_.calendar) services_.calendar->requestAccess();
                            }))
        ->hiddenUnless([access] { return !access(); });
    auto* none = textLabel(QStringLiteral("No calendars found."), secondaryColor(this), nullptr);
    calendars->add(new CustomRow(QString(), none))->hiddenUnless([access, any] { return access() && !any(); });
    calendars->note(QStringLiteral("Leave everything unchecked to include all calendars."))->hiddenUnless(any);
    calendars
        ->add(new ListRow([this, &s, any](ListRow& list) {
            if (!any()) return;
            const QStringList selected = s.get(k::selectedCalendarIdentifiers);
            for (const CalendarInfo& calendar : services_.calendar->calendars()) {
                auto* item = new QWidget;
                auto* row = new QHBoxLayout(item);
                row->setContentsMargins(0, 4, 0, 4);
                row->setSpacing(6);
                auto* colour = textLabel({}, item);
                colour->setObjectName(QStringLiteral("colour"));
                // A calendar without a valid colour gets a fixed blue. The property below keeps
                // the colour readable without inspecting the pixmap.
                const QColor shown = calendar.color.isValid() ? calendar.color : QColor(0x0a, 0x84, 0xff);
                colour->setProperty("colour", shown);
                colour->setPixmap(dot(shown, this));
                row->addWidget(colour);
                row->addWidget(textLabel(calendar.title, item), 1);
                auto* box = new QCheckBox(item);
                box->setAccessibleName(calendar.title);
                box->setChecked(selected.contains(calendar.identifier));
                // clicked fires for the user's action and not for the setChecked() above. The
                // stored list is read again on each click, since other boxes may have changed it
                // after `selected` was taken; removeAll() also clears an identifier stored twice.
                // The identifier is copied because `calendar` is only a loop reference.
                connect(box, &QCheckBox::clicked, this, [&s, id = calendar.identifier](bool on) {
                    QStringList stored = s.get(k::selectedCalendarIdentifiers);
                    if (on) stored << id;
                    else stored.removeAll(id);
                    s.set(k::selectedCalendarIdentifiers, stored);
                });
                row->addWidget(box);
                list.addWidget(item, calendar.title);
            }
        }))
        ->hiddenUnless(any);

    if (services_.calendar) connect(services_.calendar, &CalendarManager::changed, this, [this] {
            if (isVisible()) refresh();
        });
}

} // namespace tw
