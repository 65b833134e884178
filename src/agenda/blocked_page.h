#pragma once

#include "platform/main_queue.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace tw {

// The local page blocked browser tabs are pointed at during a focus session.
namespace BlockedPage {

// <user caches>/app.tarnwick.Tarnwick/blocked.html
QString defaultPath();
// The page's file URL, percent-encoded, as browsers are told to open it.
QString address(const QString& path);
// The interval's end as the locale writes times of day; empty without one.
QString timeText(std::optional<Seconds> endDate, const QLocale& locale);
QString html(const QString& timeText);
// Writes the page atomically, creating its folder; false when that failed.
bool write(const QString& path, const QString& timeText);

} // namespace BlockedPage
} // namespace tw
