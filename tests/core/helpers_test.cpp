/*
 * Pins small helpers for colours, numbers, times, folders and web addresses to exact results.
 * Locales are passed in explicitly, so the expected texts do not follow the locale of the machine.
 * Only the folder test touches the disk: it works in a temporary home and writes a user-dirs.dirs
 * file there between two rounds of lookups.
 */
#include "core/clock_format.h"
#include "core/colors.h"
#include "core/number_text.h"
#include "core/standard_folders.h"
#include "core/url_host.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

using namespace tw;

TEST(Helpers, ColourComparisonIsStrictAndIgnoresAlpha) {
    const QColor base = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
    // The channels differ by at most 0.01, within 0.02, and the alpha of 0.2 against 1.0 does not
    // count. Below, red is off by 0.03.
    EXPECT_TRUE(isApproximately(base, QColor::fromRgbF(0.51f, 0.49f, 0.5f, 0.2f), 0.02));
    EXPECT_FALSE(isApproximately(base, QColor::fromRgbF(0.53f, 0.5f, 0.5f, 1.0f), 0.02));
    // A difference of exactly the tolerance is not close enough.
    const QColor blue(0, 0, 10);
    // Taken from the colour itself, 10/255, so the tolerance equals the difference as QColor
    // stores it. nextafter gives the smallest larger double, which is already enough to match.
    const double gap = blue.blueF();
    EXPECT_FALSE(isApproximately(QColor(0, 0, 0), blue, gap));
    EXPECT_TRUE(isApproximately(QColor(0, 0, 0), blue, std::nextafter(gap, 1.0)));
    // An invalid colour matches nothing, even with a tolerance wider than any channel difference
    // here.
    EXPECT_FALSE(isApproximately(QColor(), base, 1.0));
}

TEST(Helpers, AdjustedRaisesOnlyTooDarkOrTooGreyColours) {
    // 0.42 is the least brightness and 0.22 the least saturation. Black has neither, so both are
    // raised to the minimum; it has no hue of its own, and the result takes hue 0.
    const QColor lifted = adjusted(QColor(0, 0, 0), 0.42, 0.22);
    EXPECT_NEAR(lifted.valueF(), 0.42, 0.005);
    EXPECT_NEAR(lifted.hsvSaturationF(), 0.22, 0.005);
    EXPECT_NEAR(lifted.hsvHueF(), 0.0, 0.005);
    // Brightness is 230/255, about 0.90, and saturation 210/230, about 0.91. Both are over the
    // minimum, so the colour comes back as it was, alpha included.
    const QColor red(230, 20, 20, 128);
    EXPECT_EQ(adjusted(red, 0.42, 0.22), red);
    EXPECT_EQ(adjusted(red, 0.42, 0.22).alpha(), 128);
}

TEST(Helpers, TwelveHourClockByLocale) {
    EXPECT_TRUE(hasTwelveHourClock(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_FALSE(hasTwelveHourClock(QLocale(QLocale::German, QLocale::Germany)));
    const QTime quarterToFour(15, 45);
    EXPECT_EQ(timeOfDayText(quarterToFour, QLocale(QLocale::English, QLocale::UnitedStates)), "3:45 PM");
    EXPECT_EQ(timeOfDayText(quarterToFour, QLocale(QLocale::German, QLocale::Germany)), "15:45");
    EXPECT_EQ(timeOfDayText(QTime(9, 5), QLocale(QLocale::English, QLocale::UnitedStates)), "9:05 AM");
}

// Qt on Linux always names a folder (its own defaults under HOME when the
// user has none), so the fallback argument is never reached here.
// Numbers in the locale's digits and marks; the parts of a time filled with
// the locale's own zero.
TEST(Helpers, NumbersInTheLocalesDigits) {
    struct Case {
        QLocale locale;
        QString digits, padded, decimal, clock, hours, percent;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "1234", "07", "0.05", "0:08", "25:01:05", "42%"},
        {QLocale("de_DE"), "1234", "07", "0,05", "0:08", "25:01:05", "42%"},
        {QLocale("ar_EG"), QStringLiteral("١٢٣٤"), QStringLiteral("٠٧"), QStringLiteral("٠٫٠٥"), QStringLiteral("٠:٠٨"),
         QStringLiteral("٢٥:٠١:٠٥"), QStringLiteral("٤٢٪\u061C")},
        {QLocale("fa_IR"), QStringLiteral("۱۲۳۴"), QStringLiteral("۰۷"), QStringLiteral("۰٫۰۵"), QStringLiteral("۰:۰۸"),
         QStringLiteral("۲۵:۰۱:۰۵"), QStringLiteral("۴۲٪")},
    };
    for (const Case& c : cases) {
        const std::string name = c.locale.name().toStdString();
        EXPECT_EQ(localDigits(1234, 1, c.locale), c.digits) << name;
        EXPECT_EQ(localDigits(7, 2, c.locale), c.padded) << name;
        EXPECT_EQ(localDecimal(0.05, 2, c.locale), c.decimal) << name;
        EXPECT_EQ(clockDuration(8, c.locale), c.clock) << name;
        // 90065 seconds are 25 * 3600 + 65. Hours run on past 24, and minutes get two digits once
        // an hour stands before them.
        EXPECT_EQ(clockDuration(90065, c.locale), c.hours) << name;
        EXPECT_EQ(percentText(42, c.locale), c.percent) << name;
    }
    // A negative duration is shown as zero, and 3599 is the last second shown without an hour
    // part.
    EXPECT_EQ(clockDuration(-5, QLocale::c()), "0:00");
    EXPECT_EQ(clockDuration(3599, QLocale::c()), "59:59");
}

TEST(Helpers, StandardFoldersFollowTheUsersXdgFolders) {
    test::TempHome home;
    EXPECT_EQ(standardDirectory(StandardFolder::caches, "Library/Caches"), home.cache());
    EXPECT_EQ(standardDirectory(StandardFolder::downloads, "Downloads"), home.path() + "/Downloads");

    QFile dirs(home.config() + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\nXDG_PICTURES_DIR=\"$HOME/Photos\"\n"
               "XDG_DESKTOP_DIR=\"$HOME/Table\"\n");
    // Closing puts the buffered text on disk before the lookups below read it. The same process
    // must then follow the new folders.
    dirs.close();
    EXPECT_EQ(standardDirectory(StandardFolder::downloads, "Downloads"), home.path() + "/Fetched");
    EXPECT_EQ(standardDirectory(StandardFolder::pictures, "Pictures"), home.path() + "/Photos");
    EXPECT_EQ(standardDirectory(StandardFolder::desktop, "Desktop"), home.path() + "/Table");
}

TEST(Helpers, HostOfAddresses) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"https://WWW.Example.COM:8443/path?q=1", "example.com"},
        {"https://www2.example.com/", "www2.example.com"},
        {"http://news.example.org", "news.example.org"},
        {"WWW.Example.COM:8443/path", std::nullopt},
        {"example.com", std::nullopt},
        {"", std::nullopt},
        {"file:///tmp/x", std::nullopt},
    };
    for (const auto& [address, host] : cases) EXPECT_EQ(hostOf(address), host) << address.toStdString();
}
