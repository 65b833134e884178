/*
 * Checks AgendaItem's time-dependent answers: whether an item is under way, the countdown to its
 * start and the time text it shows. The first two tests describe items as second offsets from one
 * fixed instant and hand that instant in, so the results don't depend on the real clock. The other
 * two set the zone to Berlin, because the time text is in local time, and pass the locale in
 * explicitly.
 */
#include "agenda/agenda_item.h"
#include "scoped_time_zone.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

// Held in UTC, so adding offsets to it gives the same instants whatever zone the machine is in.
const QDateTime now = QDateTime(QDate(2026, 1, 31), QTime(8, 5, 9), QTimeZone::utc());

// An absent offset leaves that end unset, which is not the same as 0, an end exactly at `now`.
AgendaItem eventFrom(std::optional<qint64> startOffset, std::optional<qint64> endOffset) {
    AgendaItem item;
    item.title = "Review";
    if (startOffset) item.start = now.addSecs(*startOffset);
    if (endOffset) item.end = now.addSecs(*endOffset);
    return item;
}

} // namespace

TEST(AgendaItemTest, IsCurrentIncludesBothEndsAndNeedsBoth) {
    struct Case {
        const char* what;
        std::optional<qint64> start, end;
        bool current;
    };
    // Rows at 0 and one second beyond it fix the comparison on each side: an end at 0 is still
    // current but at -1 is over, and a start at 0 is current but at 1 is not.
    const Case cases[] = {
        {"in progress", -60, 60, true},
        {"starting this instant", 0, 60, true},
        {"ending this instant", -60, 0, true},
        {"already over", -120, -1, false},
        {"not yet begun", 1, 60, false},
        {"started without an end", -60, std::nullopt, false},
        {"no start", std::nullopt, 60, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eventFrom(c.start, c.end).isCurrent(now), c.current) << c.what;
    }
}

TEST(AgendaItemTest, CountdownText) {
    struct Case {
        std::optional<qint64> start, end;
        std::optional<QString> text;
    };
    // Minutes are rounded down: 59 * 60 + 59 = 3599 s gives 59m, and one second more gives 1h 0m.
    // From 21600 s, six hours, there is no countdown.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {-60, 60, QString("now")},
        {-60, std::nullopt, std::nullopt},   // started, no end: not current, and past
        {0, std::nullopt, std::nullopt},     // starts this instant without an end
        {30, 90, QString("in under a minute")},
        {59, 90, QString("in under a minute")},
        {60, 120, QString("in 1m")},
        {45 * 60, 50 * 60, QString("in 45m")},
        {59 * 60 + 59, 4000, QString("in 59m")},
        {60 * 60, 4000, QString("in 1h 0m")},
        {65 * 60, 5000, QString("in 1h 5m")},
        {2 * 3600, 8000, QString("in 2h 0m")},
        {5 * 3600 + 59 * 60, 22000, QString("in 5h 59m")},
        {21599, 22000, QString("in 5h 59m")},
        {21600, 22000, std::nullopt},
        {30000, 32000, std::nullopt},
    };
    for (const Case& c : cases) {
        const AgendaItem item = eventFrom(c.start, c.end);
        // The row without a start prints as -1, an offset that no other row uses.
        EXPECT_EQ(item.countdownText(now), c.text) << "start offset " << c.start.value_or(-1);
    }
}

TEST(AgendaItemTest, TimeTextFollowsTheLocalesClock) {
    const ScopedTimeZone berlin("Europe/Berlin");
    AgendaItem morning;
    morning.start = QDateTime(QDate(2026, 1, 31), QTime(9, 5), QTimeZone("Europe/Berlin"));
    AgendaItem evening;
    evening.start = QDateTime(QDate(2026, 1, 31), QTime(21, 40), QTimeZone("Europe/Berlin"));
    // Keeps the 9:05 start, so "All day" shows that the flag wins over a time that is present.
    AgendaItem allDay = morning;
    allDay.isAllDay = true;
    AgendaItem noStart;
    noStart.kind = AgendaItem::Kind::reminder(true);

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(morning.timeText(us), "9:05 AM");
    EXPECT_EQ(evening.timeText(us), "9:40 PM");
    EXPECT_EQ(morning.timeText(german), "09:05");
    EXPECT_EQ(evening.timeText(german), "21:40");
    for (const QLocale& locale : {us, german}) {
        EXPECT_EQ(allDay.timeText(locale), "All day");
        EXPECT_EQ(noStart.timeText(locale), "");
    }
}

TEST(AgendaItemTest, TimeTextShowsTheStartInLocalTime) {
    const ScopedTimeZone berlin("Europe/Berlin");
    AgendaItem item;
    // The start stays in UTC, so the check fails if timeText prints the stored hour without
    // converting it.
    item.start = QDateTime(QDate(2026, 7, 1), QTime(12, 0), QTimeZone::utc()); // 14:00 in summer
    EXPECT_EQ(item.timeText(QLocale(QLocale::German, QLocale::Germany)), "14:00");
}
