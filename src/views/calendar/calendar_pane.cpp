/*
 * Builds the calendar pane as a tree of nodes: a strip of day buttons for the week above one of
 * three bodies, which are the agenda list, a notice for an empty day and a prompt for access. A
 * call to view() reads the manager, the settings and the build's clock afresh. Presses go back to
 * the manager through a captured pointer, so it must outlive the tree. An item's row tag holds its
 * row together: it names the row and its parts, keys its hover state and serves as the scroll
 * target.
 */
#include "views/calendar/calendar_pane.h"

#include "agenda/agenda_item.h"
#include "agenda/calendar_manager.h"
#include "agenda/calendar_service_texts.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "ui/hover_state.h"
#include "views/controls/tones.h"

namespace tw {

using namespace ui;

namespace {

// One day of the strip: a letter over a number, pressed as one button. A reader hears the full
// date in the locale's long format, while the id and the tag use the ISO date and so don't change
// with the locale.
Node dayCell(const QDate& date, bool isSelected, bool isToday, std::function<void()> action) {
    const QLocale locale;
    QString letter = locale.dayName(date.dayOfWeek(), QLocale::NarrowFormat);
    // The C locale names days by number; its short name's initial reads better.
    if (!letter.isEmpty() && letter.at(0).isDigit()) letter = locale.dayName(date.dayOfWeek(), QLocale::ShortFormat).left(1);
    // Being selected wins over being today: a selected today is black on white like any selected
    // day, and only its bold number still sets it apart.
    const QColor number = isSelected ? QColor(Qt::black) : isToday ? QColor(255, 59, 48) : QColor(Qt::white);
    return vstack({text(letter, textStyle(8, QFont::Medium), isSelected ? withAlpha(Qt::black, 0.55) : whiteAt(0.45)),
                   text(localNumber(date.day(), locale), textStyle(11, isToday ? QFont::Bold : QFont::Medium), number)
                       .testTag(QStringLiteral("agenda.day.number"))},
                  1)
        .frame(24, 30)
        .background(
            shape(ShapeSpec::roundedRect(6), Fill::solid(isSelected ? QColor(Qt::white) : QColor(Qt::transparent))))
        .button(std::move(action))
        .accessible({.role = AccessibleRole::button, .name = locale.toString(date, QLocale::LongFormat),
                     .selected = isSelected})
        .id(date.toString(Qt::ISODate))
        .testTag(QStringLiteral("agenda.day.") + date.toString(Qt::ISODate));
}

Node weekStrip(const BuildContext& context, CalendarManager& manager) {
    // The time comes from the build's clock, as in the agenda. It is turned to local time before
    // the date is taken, because the date depends on the zone.
    const QDate today = momentAt(context.now()).toLocalTime().date();
    std::vector<Node> cells;
    // The callbacks run after this function has returned, so they hold the manager's pointer and
    // their own copy of the day, not references to locals.
    CalendarManager* m = &manager;
    for (const QDate& day : CalendarPane::weekDays(today))
        cells.push_back(dayCell(day, day == manager.selectedDate(), day == today, [m, day] { m->selectDate(day); }));
    return hstack(cells, 2).testTag("agenda.week");
}

// One item's row: a marker, the title over the time, and a join button if there is a meeting.
// Tapping the row opens the item; the marker of a reminder and the join button have actions of
// their own.
Node agendaRow(const BuildContext& context, CalendarManager& manager, const Settings& settings, const AgendaItem& item) {
    const QString tag = CalendarPane::rowTag(item);
    // The key contains the item's id, so one row's hover does not light up another.
    const HoverState hover(context, tag + QStringLiteral(".hovering"));
    const bool hovering = hover.isOn();
    const QDateTime now = momentAt(context.now());
    const bool current = item.isCurrent(now);
    const bool completed = item.kind.isReminder() && item.kind.isCompleted;
    CalendarManager* m = &manager;

    Node marker;
    if (item.kind.isReminder()) {
        // Copied for the callback: item is only a reference, and the object behind it may be gone
        // when the button is pressed.
        const QString id = item.id;
        marker = symbol(completed ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"), 10,
                        QFont::Normal, item.calendarColor)
                     .padding(QMarginsF(0, 1, 0, 0))
                     .button([m, id] { m->complete(id); })
                     .accessible({.role = AccessibleRole::toggle, .name = QStringLiteral("Completed"), .checked = completed})
                     .testTag(tag + QStringLiteral(".complete"));
    } else {
        // The bar is 3 wide with no fixed height. Its range from 0 to infinity lets it follow the
        // row, whether the title takes one line or three.
        FlexFrame tall;
        tall.minHeight = 0;
        tall.maxHeight = infinity;
        marker = shape(ShapeSpec::roundedRect(1.5), Fill::solid(item.calendarColor))
                     .frame(3, std::nullopt)
                     .frame(tall)
                     .padding(QMarginsF(0, 1, 0, 1));
    }

    TextStyle titleStyle = textStyle(10, current ? QFont::DemiBold : QFont::Normal);
    // With the setting on, a long title wraps over at most three lines; otherwise the style's
    // defaults stand.
    if (settings.get(key::showFullEventTitles)) {
        titleStyle.wraps = true;
        titleStyle.lineLimit = 3;
    }
    // Struck through line by line.
    titleStyle.strikeOut = completed;
    const Node title = text(item.title, titleStyle, whiteAt(completed ? 0.4 : 0.9)).testTag(tag + QStringLiteral(".title"));
    const Node sample = when(item.isSample, text(QStringLiteral("Sample"), textStyle(7, QFont::DemiBold), whiteAt(0.55))
                                                .padding(3, 1)
                                                .background(shape(ShapeSpec::roundedRect(2.5), Fill::solid(whiteAt(0.12))))
                                                .fixedSize()
                                                .testTag(tag + QStringLiteral(".sample")));
    // The second line joins the time and the countdown: "10:00" and "in 5m" give "10:00 · in 5m".
    // The two code points around the countdown are the invisible Unicode marks that open and close
    // a left-to-right isolate; they must stay a pair.
    QString second = item.timeText();
    // The countdown kept in its own order: after a time in a right-to-left
    // locale, "in ٥m" would otherwise read "٥m in".
    if (const auto countdown = item.countdownText(now))
        second += QStringLiteral(" · ") + QChar(0x2066) + *countdown + QChar(0x2069);
    // Empty for an item without a time, but there all the same.
    const Node texts = vstack({hstack({title, sample}, 4),
                               text(second, textStyle(9), current ? item.calendarColor : whiteAt(0.45))
                                   .testTag(tag + QStringLiteral(".time"))},
                              0, 0);

    // Stays an empty node when the item has no meeting URL, and goes into the row's stack all the
    // same.
    Node join;
    if (item.meetingURL) {
        const AgendaItem copy = item;
        join = symbol(QStringLiteral("video.fill"), 9, QFont::DemiBold, QColor(Qt::white))
                   .padding(6, 3)
                   .background(shape(ShapeSpec::capsule(), Fill::solid(settings.effectiveAccentColor())))
                   .button([m, copy] { m->joinMeeting(copy); })
                   .toolTip(QStringLiteral("Join the meeting"))
                   .testTag(tag + QStringLiteral(".join"));
    }
    const AgendaItem copy = item;
    // A reader gets the row as one list item named by its title and second line, with the comma
    // left out when that line is empty. The item's own id identifies the row, so its place in the
    // list doesn't matter.
    return hstack({marker, texts, spacer(), join}, 6, 0)
        .padding(4, 2)
        .background(shape(ShapeSpec::roundedRect(5), Fill::solid(whiteAt(hovering ? 0.08 : 0))))
        .onTap([m, copy] { m->open(copy); })
        .accessible(AccessibleRole::listItem, second.isEmpty() ? item.title : item.title + QStringLiteral(", ") + second)
        .onHover(hover.follower())
        .id(item.id)
        .testTag(tag);
}

Node agenda(const BuildContext& context, CalendarManager& manager, const Settings& settings) {
    std::vector<Node> rows;
    for (const AgendaItem& item : manager.items()) rows.push_back(agendaRow(context, manager, settings, item));
    // Each time the agenda comes on screen it starts at the first item still ahead.
    const AgendaItem* upcoming = CalendarPane::firstUpcoming(manager.items(), momentAt(context.now()));
    // This has to be the same string that agendaRow() puts on the row, which is why both take it
    // from rowTag(). It is empty when nothing is ahead, and the list is then not scrolled.
    const QString target = upcoming ? CalendarPane::rowTag(*upcoming) : QString();
    // The context is copied because onAppear runs later, when the reference may no longer hold.
    const BuildContext ctx = context;
    return scrollView(vstack(rows, 4, 0).padding(QMarginsF(0, 0, 2, 0)), false)
        .frame(filling())
        .onAppear([ctx, target] {
            if (!target.isEmpty()) ctx.scrollTo(target);
        })
        .id(QStringLiteral("agenda"))
        .testTag("agenda.list");
}

Node emptyDay() {
    return vstack({symbol(QStringLiteral("calendar"), 16, QFont::Normal, whiteAt(0.35)),
                   text(QStringLiteral("No events"), textStyle(10), whiteAt(0.4))},
                  4)
        .frame(filling())
        .testTag("agenda.empty");
}

// Without a calendar service there is nothing to grant: the prompt says what
// the report says, and its button looks again once one is installed.
Node accessPrompt(CalendarManager& manager) {
    TextStyle needed = textStyle(10, QFont::Medium);
    needed.wraps = true;
    CalendarManager* m = &manager;
    std::vector<Node> lines;
    if (manager.eventAccess() == CalendarAccess::noService) {
        QString absent = QString::fromUtf8(calendarService::absent);
        // The text serves as a title here, so its first letter is raised. It must not be empty, as
        // there has to be a character at index 0.
        absent[0] = absent[0].toUpper();
        TextStyle remedy = textStyle(9);
        remedy.wraps = true;
        lines.push_back(text(absent, needed, whiteAt(0.7)).testTag("agenda.prompt.title"));
        lines.push_back(
            text(QString::fromUtf8(calendarService::remedy), remedy, whiteAt(0.5)).testTag("agenda.prompt.remedy"));
    } else {
        lines.push_back(
            text(QStringLiteral("Calendar access needed"), needed, whiteAt(0.7)).testTag("agenda.prompt.title"));
    }
    // Both cases end in this button, and it calls requestAccess() in either of them.
    lines.push_back(text(QStringLiteral("Grant Access"), textStyle(10, QFont::Medium), QColor(Qt::white))
                        .padding(8, 3)
                        .background(shape(ShapeSpec::capsule(), Fill::solid(whiteAt(0.15))))
                        .button([m] { m->requestAccess(); })
                        .testTag("agenda.grant"));
    return vstack(std::move(lines), 5).frame(filling()).testTag("agenda.prompt");
}

} // namespace

// Gives the week around today, starting on the locale's first day. Days count from Monday as 1 to
// Sunday as 7, and adding 7 keeps the remainder from going negative. On a Wednesday with Sunday
// first, (3 - 7 + 7) % 7 is 3, so the week starts three days back. An invalid date gives an empty
// list.
std::vector<QDate> CalendarPane::weekDays(const QDate& today, const QLocale& locale) {
    if (!today.isValid()) return {};
    const int first = int(locale.firstDayOfWeek());
    const QDate start = today.addDays(-((today.dayOfWeek() - first + 7) % 7));
    std::vector<QDate> days;
    // At the edge of the range QDate can hold, addDays() gives invalid dates, which are left out.
    // If none remain, today stands alone, so a valid today gives at least one day.
    for (int i = 0; i < 7; ++i)
        if (const QDate d = start.addDays(i); d.isValid()) days.push_back(d);
    if (days.empty()) days.push_back(today);
    return days;
}

// Takes the first match in list order, so it is the next item only if the list is sorted by start.
// Items without a start are passed over, as is one already running; one that starts exactly now
// counts. The pointer is into the given vector and lasts no longer than its elements.
const AgendaItem* CalendarPane::firstUpcoming(const std::vector<AgendaItem>& items, const QDateTime& now) {
    for (const AgendaItem& item : items)
        if (item.start && *item.start >= now) return &item;
    return nullptr;
}

// Parts of a row add a suffix: id "42" gives "agenda.row.42", and its join button
// "agenda.row.42.join".
QString CalendarPane::rowTag(const AgendaItem& item) { return QStringLiteral("agenda.row.") + item.id; }

Node CalendarPane::view(const BuildContext& context, CalendarManager& manager, const Settings& settings) {
    Node content;
    // Items are asked about first, so a list that has any is shown even when hasEventAccess() is
    // false.
    if (!manager.items().empty()) content = agenda(context, manager, settings);
    else if (manager.hasEventAccess()) content = emptyDay();
    else content = accessPrompt(manager);
    return vstack({weekStrip(context, manager), content}, 6, 0).testTag("agenda");
}

} // namespace tw
