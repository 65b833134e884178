/*
 * Checks the size of the closed notch, the names and lookup of screens, and the choice of the
 * screen that carries the notch. Most tests describe screens with FakeScreens, and the two larger
 * ones run through tables that write settings into an in-memory store and compare one result per
 * row. The last test reads the real Qt screens instead, so it needs a running QGuiApplication.
 */
#include "core/settings.h"
#include "notch/screen_choice.h"
#include "platform/qt/qt_screens.h"
#include "platform/screens.h"
#include "support/fake_screens.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace tw {
namespace {

using test::FakeScreens;

struct ScreensTest : ::testing::Test {
    test::TempHome home;
    test::MemoryDefaultsStore store;
    // The store and the notification center are handed to Settings, so they must be declared
    // before it.
    NotificationCenter notifications;
    Settings settings{store, notifications};
    FakeScreens screens;
};

// A screen with a camera housing and the menu-bar areas beside it.
ScreenInfo housingScreen(double width, double left, double right) {
    ScreenInfo s = FakeScreens::plain("Built-in", 1, QRectF(0, 0, width, 982), 37);
    // One more than the 37 of the menu bar, so that a height taken from the inset (38) can be told
    // from one taken from the menu bar (37).
    s.topInset = 38;
    s.auxiliaryTopLeftArea = QRectF(0, 0, left, 37);
    // The right area is placed from the right edge: with a width of 1512 and sides of 665 it
    // starts at 847, which leaves 182 for the housing.
    s.auxiliaryTopRightArea = QRectF(width - right, 0, right, 37);
    return s;
}

TEST_F(ScreensTest, MeasuresTheCollapsedNotch) {
    const ScreenInfo withStrut = FakeScreens::plain("DELL", 7, QRectF(0, 0, 1920, 1080), 27);
    const ScreenInfo noStrut = FakeScreens::plain("DELL", 7, QRectF(0, 0, 1920, 1080), 0);
    // MATE's hidden panel keeps a 1-pixel strut.
    ScreenInfo hidingPanel = FakeScreens::plain("DELL", 7, QRectF(0, 0, 1920, 1080), 1);
    // Without this flag the 1-pixel strut would look like a very thin bar; with it the notch takes
    // the non-notch height.
    hidingPanel.topPanelHides = true;
    // The gap between the areas is 1512 - 665 - 665 = 182, and the expected width is 186, four
    // more than the gap.
    const ScreenInfo housing = housingScreen(1512, 665, 665);
    ScreenInfo oneSideOnly = housing;
    // With one area missing the gap can't be measured, so the width falls back to 185 while the
    // height still comes from the inset.
    oneSideOnly.auxiliaryTopRightArea.reset();

    struct Case {
        const char* what;
        const ScreenInfo* screen;
        // Settings are given by raw key and stored value, so a row can hold what the typed
        // interface might not offer, such as a height of -5, which reads as 20.
        std::map<QString, QVariant> values;
        QSizeF expected;
    };
    // The padding counts once per side: 10 makes 185 into 205, and 186 into 206 on the housing
    // screen.
    const Case cases[] = {
        {"no screen", nullptr, {{"nonNotchHeight", 40.0}}, {185, 40}},
        {"top panel strut", &withStrut, {}, {185, 27}},
        {"no strut: the non-notch height", &noStrut, {{"nonNotchHeight", 30.0}}, {185, 30}},
        {"a hiding panel's edge is no bar", &hidingPanel, {{"nonNotchHeight", 30.0}}, {185, 30}},
        {"custom non-notch height", &withStrut, {{"nonNotchHeightMode", "Custom height"}, {"nonNotchHeight", 44.0}},
         {185, 44}},
        {"real-notch mode on a plain screen", &withStrut, {{"nonNotchHeightMode", "Match real notch size"}},
         {185, 32}},
        {"padding on both sides", &withStrut, {{"notchWidthPadding", 10.0}}, {205, 27}},
        {"a height below the slider's reads as its lowest", &noStrut, {{"nonNotchHeight", -5.0}}, {185, 20}},
        {"housing: width between the areas", &housing, {}, {186, 38}},
        {"housing with padding", &housing, {{"notchWidthPadding", 10.0}}, {206, 38}},
        {"housing, menu bar mode", &housing, {{"notchHeightMode", "Match menubar height"}}, {186, 37}},
        {"housing, custom height", &housing, {{"notchHeightMode", "Custom height"}, {"notchHeight", 50.0}},
         {186, 50}},
        {"housing without both areas", &oneSideOnly, {}, {185, 38}},
    };
    for (const Case& c : cases) {
        // Every row starts from the defaults, so a mode or padding from the row before can't leak
        // into it.
        settings.resetAll();
        for (const auto& [key, value] : c.values) settings.write(key, value);
        EXPECT_EQ(measureClosedNotch(c.screen, settings), c.expected) << c.what;
    }
}

TEST_F(ScreensTest, ZeroOrNegativeMenuBarOnAHousingScreenGivesOnePoint) {
    ScreenInfo housing = housingScreen(1512, 665, 665);
    // Moves the top of the visible area 3 points above the top of the screen, which amounts to a
    // menu bar of -3. The notch must keep a height of 1 and not vanish or turn negative.
    housing.visibleFrame = housing.frame.adjusted(0, -3, 0, 0);
    settings.set(key::notchHeightMode, WindowHeightMode::matchMenuBar);
    EXPECT_EQ(measureClosedNotch(&housing, settings).height(), 1);
}

TEST_F(ScreensTest, IdentifiersAndLookup) {
    ScreenInfo unnumbered = FakeScreens::plain("Projector", 0, QRectF(1920, 0, 1024, 768));
    // A missing number is not the same as the number 0, so it is cleared and the identifier
    // becomes the bare name.
    unnumbered.number.reset();
    screens.list = {FakeScreens::plain("DELL U2720Q", 4, QRectF(0, 0, 1920, 1080)),
                    FakeScreens::plain("DELL U2720Q", 4, QRectF(0, 1080, 1920, 1080)), unnumbered};
    // Both monitors have the same name, so the number is all that tells them apart.
    screens.list[1].number = 5;

    EXPECT_EQ(displayIdentifier(screens.list[0]), "DELL U2720Q-4");
    EXPECT_EQ(displayIdentifier(screens.list[2]), "Projector");
    // The second monitor is the one whose top is at 1080, so this shows that the number was
    // compared and not just the name.
    EXPECT_EQ(screens.screenWithIdentifier("DELL U2720Q-5")->frame.top(), 1080);
    EXPECT_EQ(screens.screenWithIdentifier("Projector"), screens.list[2]);
    // A name without its number finds neither monitor: identifiers have to match in full.
    EXPECT_FALSE(screens.screenWithIdentifier("DELL U2720Q"));
}

TEST_F(ScreensTest, TwinMonitorsGetDifferentNumbers) {
    const std::vector<quint32> numbers = QtScreens::numbersFor({"DP-1", "DP-2", "HDMI-1"});
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_NE(numbers[1], numbers[2]);
    EXPECT_NE(numbers[0], numbers[2]);
    // DP-2 gets the same number alone as it did in second place, so the number can't come from the
    // position in the list. Identifiers built from it are kept in the settings and must still
    // match after a monitor is unplugged.
    EXPECT_EQ(QtScreens::numbersFor({"DP-2"})[0], numbers[1]) << "stable when other screens come and go";

    // Even a repeated connector (a broken driver) never yields a shared number.
    const std::vector<quint32> repeated = QtScreens::numbersFor({"DP-1", "DP-1"});
    // Two equal names can't both keep the number their name would give, so the second has to get
    // another one.
    EXPECT_NE(repeated[0], repeated[1]);
}

TEST_F(ScreensTest, PreferredScreen) {
    ScreenInfo left = FakeScreens::plain("Left", 1, QRectF(0, 0, 1920, 1080));
    ScreenInfo right = FakeScreens::plain("Right", 2, QRectF(1920, 0, 1920, 1080));
    ScreenInfo housing = housingScreen(1512, 665, 665);
    // Placed to the right of the two others. The frame and the visible frame have to move
    // together, or the screen would seem to have a huge menu bar or none.
    housing.frame.moveLeft(3840);
    housing.visibleFrame.moveLeft(3840);

    struct Case {
        const char* what;
        bool automatic;
        QString preferred;
        // No value means that the pointer's place can't be known, which is treated differently
        // from a known place outside every screen.
        std::optional<QPointF> pointer;
        std::vector<ScreenInfo> list;
        // An index into list, with -1 for no main screen. Several rows use 1, so that falling back
        // to the main screen can't be mistaken for taking the first one.
        int main;
        std::optional<QString> expected;
    };
    // With automatic choice a known pointer place decides and the stored name is ignored; the name
    // counts when the place is unknown, and the main screen comes last. With a fixed choice the
    // order is stored name, housing screen, main screen. The point x = 1920 touches both screens,
    // and the one that starts there wins.
    const Case cases[] = {
        {"pointer on the second screen", true, "", QPointF(2000, 10), {left, right}, 0, "Right-2"},
        {"right edge belongs to the next screen", true, "", QPointF(1920, 0), {left, right}, 0, "Right-2"},
        {"pointer off every screen: main", true, "", QPointF(-50, -50), {left, right}, 1, "Right-2"},
        {"automatic ignores the stored name", true, "Left-1", QPointF(2000, 10), {left, right}, 0, "Right-2"},
        {"pointer's place unknown: main", true, "", std::nullopt, {left, right}, 1, "Right-2"},
        {"pointer's place unknown: stored name", true, "Left-1", std::nullopt, {left, right}, 1, "Left-1"},
        {"stored name", false, "Right-2", QPointF(10, 10), {left, right}, 0, "Right-2"},
        {"stored name gone: housing screen", false, "Gone-9", QPointF(10, 10), {left, right, housing}, 0, "Built-in-1"},
        {"no name: housing screen", false, "", QPointF(10, 10), {left, housing}, 0, "Built-in-1"},
        {"no match, no housing: main", false, "Gone-9", QPointF(10, 10), {left, right}, 1, "Right-2"},
        {"no screens at all", true, "", QPointF(0, 0), {}, -1, std::nullopt},
        {"no screens, fixed choice", false, "Left-1", QPointF(0, 0), {}, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each row sets both settings and all the fields of the fake, so no reset is needed
        // between rows.
        settings.set(key::automaticallySwitchDisplay, c.automatic);
        settings.write(key::preferredScreenName.key(), c.preferred);
        screens.list = c.list;
        screens.main = c.main;
        screens.pointer = c.pointer;
        const auto chosen = preferredScreen(screens, settings, screens.pointer);
        // Screens are compared by identifier, and no screen at all gives an empty optional on both
        // sides.
        EXPECT_EQ(chosen ? std::optional(displayIdentifier(*chosen)) : std::nullopt, c.expected) << c.what;
    }
}

TEST_F(ScreensTest, QtAdapterDescribesTheOffscreenScreen) {
    QtScreens qtScreens;
    const auto all = qtScreens.screens();
    ASSERT_EQ(all.size(), size_t(QGuiApplication::screens().size()));
    ASSERT_FALSE(all.empty());
    const ScreenInfo& first = all.front();
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The model name is preferred, and the connector name steps in where the platform reports no
    // model.
    EXPECT_EQ(first.name, primary->model().isEmpty() ? primary->name() : primary->model());
    EXPECT_TRUE(first.number.has_value());
    EXPECT_EQ(first.frame, QRectF(primary->geometry()));
    EXPECT_EQ(first.topInset, 0);
    EXPECT_FALSE(first.auxiliaryTopLeftArea);
    // Qt lists the primary screen first, so the main screen and the first entry are the same one.
    EXPECT_EQ(qtScreens.mainScreen(), first);
    EXPECT_EQ(qtScreens.screenWithIdentifier(displayIdentifier(first)), first);
    // A second adapter built from nothing describes the screens identically, so the numbers don't
    // depend on one instance's memory.
    EXPECT_EQ(QtScreens().screens(), all) << "the same numbers on every rebuild";
}

} // namespace
} // namespace tw
