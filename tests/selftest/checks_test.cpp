/*
 * Runs the self test's check groups and the file probe in this process, against a shelf and
 * settings that already hold something of the user's. Each test stores data, runs one group, then
 * compares both the reported lines and what is left behind. The last test covers the store that
 * lets such a run write without reaching the real settings: reads fall through to the base, and
 * writes stay in the overlay.
 */
#include "diagnostics/file_access_probe.h"
#include "diagnostics/self_test.h"
#include "diagnostics/self_test_checks.h"
#include "game/breakout_game.h"
#include "platform/overlay_defaults_store.h"
#include "shelf/shelf_fixture.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

class Checks : public test::ShelfFixture {
protected:
    QStringList lines;
    // The callback appends to `lines`, which is declared first so that it outlives the self test.
    SelfTest selfTest{[this](const QString& line) { lines.append(line); }};
};

TEST_F(Checks, ShelfRoundTripLeavesTheShelfAsItWasAndNeverTakesTheUsersItem) {
    const QString mine = userFile("parked.txt");
    ASSERT_TRUE(shelf->add(url(mine), false));
    SelfTestChecks::shelfRoundTrip(selfTest, *shelf, home.path());
    EXPECT_EQ(itemNames(), QStringList{"parked.txt"});
    EXPECT_TRUE(selfTest.failures().isEmpty()) << lines.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(home.path() + "/tarnwick-selftest.txt"));

    // The user parked a file of the test's name: the group fails, the item stays.
    const QString same = userFile("tarnwick-selftest.txt", "the user's own");
    ASSERT_TRUE(shelf->add(url(same), false));
    lines.clear();
    SelfTestChecks::shelfRoundTrip(selfTest, *shelf, home.path());
    // Both items remain, the one added last in front.
    EXPECT_EQ(itemNames(), (QStringList{"tarnwick-selftest.txt", "parked.txt"}));
    EXPECT_TRUE(lines.contains("[FAIL] a file can be added to the shelf"));
}

TEST_F(Checks, FileProbeTakesAndGivesBackOnlyWhatItAdded) {
    const QString mine = userFile("parked.txt");
    ASSERT_TRUE(shelf->add(url(mine), false));
    const QString other = userFile("other.bin", "12345678901");

    const QStringList probed = FileAccessProbe::run(other, *shelf, bookmarks);
    EXPECT_TRUE(probed.contains("ShelfManager.add: true, shelf now holds 2"));
    // The probe reads at most 8 bytes from the start, while the size of 11 is the whole file's.
    EXPECT_TRUE(probed.contains("first bytes readable: 8"));
    EXPECT_TRUE(probed.contains("size: 11"));
    EXPECT_EQ(itemNames(), QStringList{"parked.txt"});

    // This file is already parked, so add() gives false and the count stays at 1. The probe must
    // then not remove the item, since it did not add it.
    const QStringList again = FileAccessProbe::run(mine, *shelf, bookmarks);
    EXPECT_TRUE(again.contains("ShelfManager.add: false, shelf now holds 1"));
    EXPECT_EQ(itemNames(), QStringList{"parked.txt"});
}

TEST_F(Checks, GamePassesOnAFreshGameAndLeavesTheStoredBestScore) {
    settings.set(key::gameHighScore, 7);
    BreakoutGame game(settings, 42);
    SelfTestChecks::game(selfTest, game, settings);
    EXPECT_TRUE(selfTest.failures().isEmpty()) << lines.join('\n').toStdString();
    // One line for each thing the group reports, so a check added to or taken from the group
    // changes this number.
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(settings.get(key::gameHighScore), 7);
}

TEST(OverlayStore, ReadsThroughAndKeepsEveryWriteInMemory) {
    test::MemoryDefaultsStore base;
    base.setValue("kept", 1);
    base.setValue("removed", "x");
    OverlayDefaultsStore overlay(base);
    EXPECT_EQ(overlay.value("kept"), QVariant(1));
    overlay.setValue("kept", 2);
    overlay.setValue("new", true);
    // The overlay has to remember a removal. If it merely forgot the key, the lookup would fall
    // through to the base, which still holds "x".
    overlay.remove("removed");
    EXPECT_EQ(overlay.value("kept"), QVariant(2));
    EXPECT_EQ(overlay.value("new"), QVariant(true));
    EXPECT_FALSE(overlay.contains("removed"));
    EXPECT_EQ(base.value("kept"), QVariant(1));
    EXPECT_FALSE(base.contains("new"));
    EXPECT_EQ(base.value("removed"), QVariant("x"));
}

} // namespace
} // namespace tw
