/*
 * Checks the page that stands in for a blocked site: its place in the cache folder, the wording of
 * its end time, and the exact text that reaches the disk. The tests that touch files build their
 * paths from a fresh TempHome.
 */
#include "agenda/blocked_page.h"
#include "support/temp_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// A file that cannot be opened reads as empty, so a missing page fails the content checks.
QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(BlockedPage, LivesInTheAppCacheFolderUnderAFileAddress) {
    TempHome home;
    EXPECT_EQ(BlockedPage::defaultPath(), home.cache() + "/app.tarnwick.Tarnwick/blocked.html");
    EXPECT_EQ(BlockedPage::address("/tmp/my cache/blocked.html"), "file:///tmp/my%20cache/blocked.html");
}

TEST(BlockedPage, ShowsTheEndTimeAsTheLocaleWritesIt) {
    // Built from local time, so the expected clock reading does not hang on the machine's zone.
    const Seconds end = Seconds(QDateTime(QDate(2026, 3, 2), QTime(15, 45)).toSecsSinceEpoch());
    EXPECT_EQ(BlockedPage::timeText(end, QLocale("en_US")), "3:45 PM");
    // "a": the locale's own day-period text, not forced to capitals.
    EXPECT_EQ(BlockedPage::timeText(end, QLocale("en_AU")), "3:45 " + QLocale("en_AU").pmText());
    EXPECT_EQ(BlockedPage::timeText(end, QLocale("en_AU")), "3:45 pm");
    EXPECT_EQ(BlockedPage::timeText(end, QLocale("de_DE")), "15:45");
    EXPECT_EQ(BlockedPage::timeText(std::nullopt, QLocale("de_DE")), "");
}

TEST(BlockedPage, IsWrittenWholeIntoItsFolder) {
    TempHome home;
    const QString path = home.cache() + "/app.tarnwick.Tarnwick/blocked.html";
    // The folder must be absent beforehand, or the write would not prove that it makes it.
    ASSERT_FALSE(QDir(home.cache() + "/app.tarnwick.Tarnwick").exists());
    ASSERT_TRUE(BlockedPage::write(path, "15:45"));
    const QString first = read(path);
    EXPECT_TRUE(first.startsWith("<!doctype html>\n<meta charset=\"utf-8\">\n<title>Blocked \u2014 Focus</title>\n"));
    EXPECT_TRUE(first.contains("  <div class=\"until\">until 15:45</div>\n"));
    EXPECT_TRUE(first.endsWith("Stop the session from the notch to unblock.</p>\n</div>"));

    ASSERT_TRUE(BlockedPage::write(path, "<b>&"));
    // Only the time may differ from the first page, with its markup escaped; leftovers of the old
    // text would show here.
    EXPECT_EQ(read(path), QString(first).replace("until 15:45<", "until &lt;b&gt;&amp;<"));
    EXPECT_EQ(QDir(home.cache() + "/app.tarnwick.Tarnwick").entryList(QDir::Files), QStringList{"blocked.html"});
}

TEST(BlockedPage, ReportsAFolderThatCannotBeMade) {
    TempHome home;
    QFile blocker(home.cache() + "/file");
    QDir().mkpath(home.cache());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "file" is a regular file, so no folder can be made under that name.
    EXPECT_FALSE(BlockedPage::write(home.cache() + "/file/blocked.html", "15:45"));
}

} // namespace
} // namespace tw::test
