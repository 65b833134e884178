#pragma once

#include "platform/main_queue.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUrl>
#include <optional>

namespace tw {

// The colours the agenda falls back to and paints its samples with.
namespace agendaColor {
inline const QColor blue{0x00, 0x7a, 0xff};
inline const QColor green{0x34, 0xc7, 0x59};
inline const QColor orange{0xff, 0x95, 0x00};
} // namespace agendaColor

// One row of the agenda: an event, a reminder, or a sample of either.
struct AgendaItem {
    // Reminder comes first so that the cases order as they are declared.
    struct Kind {
        enum class Case { reminder, event };
        Case kase = Case::event;
        bool isCompleted = false; // reminders only

        static Kind event() { return {Case::event, false}; }
        static Kind reminder(bool completed) { return {Case::reminder, completed}; }
        bool isEvent() const { return kase == Case::event; }
        bool isReminder() const { return kase == Case::reminder; }
        bool operator==(const Kind& other) const {
            return kase == other.kase && (kase == Case::event || isCompleted == other.isCompleted);
        }
    };

    QString id;
    QString title;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    bool isAllDay = false;
    QColor calendarColor;
    QString calendarTitle;
    Kind kind;
    std::optional<QString> location;
    std::optional<QString> externalIdentifier;
    std::optional<QUrl> meetingURL;
    bool isSample = false;

    bool operator==(const AgendaItem& other) const = default;

    // Start and end both present and `now` between them, ends included.
    bool isCurrent(const QDateTime& now) const;
    // "now", "in under a minute", "in 5m", "in 1h 5m"; none without a start,
    // for past starts and for starts six hours or more ahead.
    std::optional<QString> countdownText(const QDateTime& now) const;
    // "All day", empty without a start, else the local start time on a 12- or
    // 24-hour clock as `locale` writes times.
    QString timeText(const QLocale& locale = QLocale()) const;
};

// The instant of a wall-clock reading of the main queue.
inline QDateTime momentAt(Seconds wall) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(wall * 1000.0));
}

} // namespace tw
