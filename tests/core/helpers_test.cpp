#include "app/core/helpers.h"
#include "support/temp_home.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tw;

TEST(Helpers, ColourComparisonIsStrictAndIgnoresAlpha) {
    const QColor base = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_TRUE(isApproximately(base, QColor::fromRgbF(0.51f, 0.49f, 0.5f, 0.2f), 0.02));
    EXPECT_FALSE(isApproximately(base, QColor::fromRgbF(0.53f, 0.5f, 0.5f, 1.0f), 0.02));
    EXPECT_FALSE(isApproximately(QColor(0, 0, 0), QColor(0, 0, 10), 10.0 / 255.0 - 1e-9));
    EXPECT_FALSE(isApproximately(QColor(), base, 1.0));
}

TEST(Helpers, AdjustedRaisesOnlyTooDarkOrTooGreyColours) {
    const QColor lifted = adjusted(QColor(0, 0, 0), 0.42, 0.22);
    EXPECT_NEAR(lifted.valueF(), 0.42, 0.005);
    EXPECT_NEAR(lifted.hsvSaturationF(), 0.22, 0.005);
    EXPECT_NEAR(lifted.hsvHueF(), 0.0, 0.005);
    const QColor red(230, 20, 20, 128);
    EXPECT_EQ(adjusted(red, 0.42, 0.22), red);
    EXPECT_EQ(adjusted(red, 0.42, 0.22).alpha(), 128);
}

TEST(Helpers, TwelveHourClockByLocale) {
    EXPECT_TRUE(hasTwelveHourClock(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_FALSE(hasTwelveHourClock(QLocale(QLocale::German, QLocale::Germany)));
}

TEST(Helpers, StandardFolderFallsBackInsideHome) {
    test::TempHome home;
    EXPECT_TRUE(standardDirectory(StandardFolder::caches, "Library/Caches").startsWith(home.path()));
    EXPECT_TRUE(standardDirectory(StandardFolder::downloads, "Downloads").startsWith(home.path()));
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
