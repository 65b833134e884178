#pragma once

#include "ui/view_host.h"

#include <QDate>
#include <QLocale>

#include <vector>

namespace tw {

class CalendarManager;
class Settings;
struct AgendaItem;

// The agenda column of the open notch's home page: the days of this week
// over the selected day's agenda, the empty-day notice or the access prompt.
// It keeps no state beyond hover; the day lives in the manager.
struct CalendarPane {
    static ui::Node view(const ui::BuildContext& context, CalendarManager& manager, const Settings& settings);

    // The seven days of the week holding `today`, from the locale's first day.
    static std::vector<QDate> weekDays(const QDate& today, const QLocale& locale = QLocale());
    // The first item starting at or after `now` (an item without a start
    // counts as long past); none when all have begun.
    static const AgendaItem* firstUpcoming(const std::vector<AgendaItem>& items, const QDateTime& now);
    // The tag of an item's row, e.g. "agenda.row.<id>".
    static QString rowTag(const AgendaItem& item);
};

} // namespace tw
