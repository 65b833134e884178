/*
 * Builds the page from two constant halves with the end time between them and stores it as one
 * file. No state is kept between calls: the result of timeText is what write expects, write passes
 * it through html, and address turns the same path into the URL that shows the page.
 */
#include "agenda/blocked_page.h"

#include "core/app_identity.h"
#include "core/clock_format.h"
#include "core/standard_folders.h"
#include "platform/whole_file_write.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <sys/stat.h>

namespace tw::BlockedPage {

namespace {

// Stops inside the open "until" div, so the time must follow directly and tail must begin by
// closing that div.
const char* const head =
    "<!doctype html>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>Blocked \u2014 Focus</title>\n"
    "<style>\n"
    "  :root { color-scheme: dark light; }\n"
    "  body { margin: 0; min-height: 100vh; display: grid; place-items: center; "
    "font: 16px/1.5 -apple-system, BlinkMacSystemFont, system-ui, sans-serif; "
    "background: #0b0b0d; color: #f2f2f7; text-align: center; }\n"
    "  .card { max-width: 34rem; padding: 2rem; }\n"
    "  h1 { font-size: 1.6rem; margin: 0 0 .5rem; letter-spacing: -0.02em; }\n"
    "  p { margin: .35rem 0; color: #a1a1aa; }\n"
    "  .until { margin-top: 1.5rem; font-size: 2.6rem; font-weight: 600; color: #f2f2f7; "
    "letter-spacing: -0.03em; }\n"
    "  .hint { margin-top: 1.75rem; font-size: .8rem; color: #71717a; }\n"
    "</style>\n"
    "<div class=\"card\">\n"
    "  <h1>Not right now</h1>\n"
    "  <p>This site is on your blocklist while Focus is running.</p>\n"
    "  <div class=\"until\">until ";

const char* const tail =
    "</div>\n"
    "  <p class=\"hint\">Stop the session from the notch to unblock.</p>\n"
    "</div>";

} // namespace

QString defaultPath() {
    return standardDirectory(StandardFolder::caches, QStringLiteral(".cache")) + QLatin1Char('/') + appId +
           QStringLiteral("/blocked.html");
}

QString address(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Without an end the result is empty and the page reads just "until". Otherwise seconds since the
// epoch become milliseconds, and the QDateTime made from them is in local time, so the hour shown
// is that of the user's zone.
QString timeText(std::optional<Seconds> endDate, const QLocale& locale) {
    if (!endDate) return {};
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(qint64(*endDate * 1000.0));
    return timeOfDayText(end.time(), locale);
}

QString html(const QString& timeText) {
    // The time comes from locale data; escape it like any outside text.
    return QString::fromUtf8(head) + timeText.toHtmlEscaped() + QString::fromUtf8(tail);
}

// The mode lets the owner write and everybody read. The result reflects the file replacement
// alone, where 0 means success.
bool write(const QString& path, const QString& timeText) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Whole or not at all: a browser never gets half a page.
    return replaceWholeFile(path, html(timeText).toUtf8(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) == 0;
}

} // namespace tw::BlockedPage
