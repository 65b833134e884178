#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"
#include "ui/focus_ring.h"

#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// A tab bar, a row of controls and a field, over black: what the notch's
// open header and pages give the keyboard.
struct Controls {
    QString selectedTab = "shelf";
    QStringList items{"a", "b", "c"};
    QString field;
    int plays = 0, taps = 0;
    QStringList tabsChosen;

    Node chip(const QString& tab) {
        return text(tab)
            .padding(9, 4)
            .background(shape(ShapeSpec::capsule(), Fill::solid(QColor(255, 255, 255, tab == selectedTab ? 46 : 0))))
            .button([this, tab] { tabsChosen << tab; })
            .accessible({.role = AccessibleRole::pageTab, .name = tab, .selected = tab == selectedTab})
            .id("tab." + tab)
            .testTag("tab." + tab);
    }
    Node view() {
        std::vector<Node> row;
        for (const QString& item : items)
            row.push_back(text(item).frame(30, 20).onTap([] {}).id("item." + item).testTag("item." + item));
        return zstack({color(Qt::black),
                       vstack({hstack({chip("home"), chip("shelf"), chip("clipboard")}),
                               hstack({symbol("play.fill", 16).frame(24, 24).button([this] { ++plays; })
                                           .accessible(AccessibleRole::button, "Play").testTag("play"),
                                       text("off").button([] {}, false).testTag("disabled"),
                                       text("hidden").onTap([] {}).allowsHitTesting(false).testTag("unhittable"),
                                       text("faded").onTap([] {}).opacity(0).testTag("faded"),
                                       text("tap").onTap([this] { ++taps; }).testTag("tap"),
                                       text("label").testTag("label")}),
                               hstack(row),
                               textField(field, "Search", TextStyle{}, [this](const QString& t) { field = t; })
                                   .testTag("field")
                                   .frame(120, 20)},
                              12)
                           // A panel that takes a click as a whole is no control of its own.
                           .onTap([] {})});
    }
};

class KeyboardFocus : public ::testing::Test {
protected:
    KeyboardFocus() {
        QObject::connect(&host.host(), &ViewHost::focusedControlChanged, [this](const QString& id) { changes << id; });
        QObject::connect(&host.host(), &ViewHost::closeRequested, [this] { ++closeRequests; });
        QObject::connect(&host.host(), &ViewHost::needsDisplayIn, [this](const QRectF& r) { damage |= r; });
    }
    // The tag of the focused control.
    QString focused() {
        Element* e = host.host().find(host.host().focusedControl());
        return e ? e->data().tag : QString();
    }
    QStringList tabThrough(int presses, Qt::KeyboardModifiers m = Qt::NoModifier, int key = Qt::Key_Tab) {
        QStringList seen;
        for (int i = 0; i < presses; ++i) {
            host.pressKey(key, m);
            seen << focused();
        }
        return seen;
    }
    QColor pixel(const QImage& image, QPointF at) {
        return image.pixelColor((at * image.devicePixelRatio()).toPoint());
    }

    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    Controls controls;
    TestHost host{queue, [this](BuildContext&) { return controls.view(); }, {400, 200}};
    QStringList changes;
    int closeRequests = 0;
    QRectF damage;
};

TEST_F(KeyboardFocus, TabVisitsTheControlsInReadingOrderAndWraps) {
    host.host().beginKeyboardNavigation();
    // The keyboard starts on the current tab's chip.
    EXPECT_EQ(focused(), "tab.shelf");
    EXPECT_TRUE(host.host().showsFocusRing());
    // Disabled, unhittable, invisible and plain texts are passed over.
    EXPECT_EQ(tabThrough(8), (QStringList{"tab.clipboard", "play", "tap", "item.a", "item.b", "item.c", "field",
                                          "tab.home"}));
    EXPECT_EQ(tabThrough(2, Qt::ShiftModifier), (QStringList{"field", "item.c"}));
    EXPECT_EQ(tabThrough(1, Qt::ShiftModifier, Qt::Key_Backtab), QStringList{"item.b"});
    EXPECT_EQ(changes.size(), 12);
    EXPECT_EQ(changes.back(), host.host().focusedControl());
}

TEST_F(KeyboardFocus, WithoutATabTheFirstControlTakesTheKeyboard) {
    controls.selectedTab.clear();
    host.host().rebuild();
    host.host().beginKeyboardNavigation();
    EXPECT_EQ(focused(), "tab.home");
    host.host().endKeyboardNavigation();
    EXPECT_TRUE(host.host().focusedControl().isEmpty());
    EXPECT_FALSE(host.host().showsFocusRing());
    EXPECT_EQ(changes, (QStringList{host.find("tab.home")->identity, QString()}));
}

TEST_F(KeyboardFocus, SpaceAndReturnActOnTheFocusedControl) {
    host.host().beginKeyboardNavigation();
    tabThrough(1);
    host.pressKey(Qt::Key_Return);
    EXPECT_EQ(controls.tabsChosen, QStringList{"clipboard"});
    tabThrough(1);
    host.pressKey(Qt::Key_Space);
    host.pressKey(Qt::Key_Enter);
    EXPECT_EQ(controls.plays, 2);
    tabThrough(1);
    host.pressKey(Qt::Key_Space);
    EXPECT_EQ(controls.taps, 1);
    // Keys with Ctrl are someone else's shortcuts.
    EXPECT_FALSE(host.host().keyPressed(Qt::Key_Tab, Qt::ControlModifier, {}));
    EXPECT_EQ(focused(), "tap");
}

TEST_F(KeyboardFocus, LeftAndRightMoveBetweenTheTabChipsOnly) {
    host.host().beginKeyboardNavigation();
    host.pressKey(Qt::Key_Right);
    EXPECT_EQ(focused(), "tab.clipboard");
    host.pressKey(Qt::Key_Right);
    EXPECT_EQ(focused(), "tab.home");
    host.pressKey(Qt::Key_Left);
    EXPECT_EQ(focused(), "tab.clipboard");
    // Moving is not choosing.
    EXPECT_TRUE(controls.tabsChosen.isEmpty());
    tabThrough(1);
    EXPECT_FALSE(host.host().keyPressed(Qt::Key_Right, Qt::NoModifier, {}));
    EXPECT_EQ(focused(), "play");
}

TEST_F(KeyboardFocus, TheFocusFollowsItsControlAcrossRebuilds) {
    host.host().beginKeyboardNavigation();
    tabThrough(5);
    ASSERT_EQ(focused(), "item.b");
    // Moved within the tree, the same control keeps the focus.
    controls.items = {"x", "a", "b", "c"};
    host.host().rebuild();
    EXPECT_EQ(focused(), "item.b");
    // Gone: the next after it takes it, at the end the one before.
    controls.items = {"x", "a", "c"};
    host.host().rebuild();
    EXPECT_EQ(focused(), "item.c");
    controls.items = {"x", "a"};
    host.host().rebuild();
    EXPECT_EQ(focused(), "field");
    EXPECT_EQ(changes.back(), host.find("field")->identity);
}

TEST_F(KeyboardFocus, AControlThatGoesWithEverythingAfterItLeavesTheFocusBeforeIt) {
    host.host().beginKeyboardNavigation();
    tabThrough(7); // the field
    ASSERT_EQ(focused(), "field");
    controls.items.clear();
    host.host().rebuild();
    EXPECT_EQ(focused(), "field");
    host.pressKey(Qt::Key_Backtab);
    EXPECT_EQ(focused(), "tap");
}

TEST_F(KeyboardFocus, EscapeLetsGoOfAFieldFirstThenAsksToClose) {
    host.host().beginKeyboardNavigation();
    tabThrough(7);
    ASSERT_EQ(focused(), "field");
    std::vector<bool> wanted;
    QObject::connect(&host.host(), &ViewHost::keyboardFocusWanted, [&](bool w) { wanted.push_back(w); });
    // Return on a field starts editing; typed keys go into it.
    host.pressKey(Qt::Key_Return);
    ASSERT_TRUE(host.host().hasFocusedField());
    host.type("ab ");
    EXPECT_EQ(controls.field, "ab ");
    host.pressKey(Qt::Key_Escape);
    EXPECT_FALSE(host.host().hasFocusedField());
    EXPECT_EQ(focused(), "field");
    EXPECT_EQ(closeRequests, 0);
    host.pressKey(Qt::Key_Escape);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(wanted, (std::vector<bool>{true, false}));
}

TEST_F(KeyboardFocus, TabLeavesAFieldForTheNextControl) {
    host.clickOn("field");
    ASSERT_TRUE(host.host().hasFocusedField());
    // A press in a field gives it the keyboard's focus, without a ring.
    EXPECT_EQ(focused(), "field");
    EXPECT_FALSE(host.host().showsFocusRing());
    host.pressKey(Qt::Key_Tab);
    EXPECT_FALSE(host.host().hasFocusedField());
    EXPECT_EQ(focused(), "tab.home");
    EXPECT_TRUE(host.host().showsFocusRing());
}

TEST_F(KeyboardFocus, APointerPressMovesNoFocusAndHidesTheRing) {
    host.host().beginKeyboardNavigation();
    tabThrough(2);
    ASSERT_EQ(focused(), "play");
    host.clickOn("tap");
    EXPECT_EQ(controls.taps, 1);
    EXPECT_EQ(focused(), "play");
    EXPECT_FALSE(host.host().showsFocusRing());
    // The next key shows it again, moving on from where it was.
    host.pressKey(Qt::Key_Tab);
    EXPECT_EQ(focused(), "tap");
    EXPECT_TRUE(host.host().showsFocusRing());
}

TEST_F(KeyboardFocus, TheRingIsDrawnAroundTheControlOnlyWithKeyboardFocus) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QRectF chip = host.frame("tab.shelf");
        const QRectF play = host.frame("play");
        // On the ring's line: just above the chip and the button.
        const QPointF onChipRing = QPointF(chip.center().x(), chip.top() - 3);
        const QPointF onPlayRing = QPointF(play.center().x(), play.top() - 3);
        QImage plain = host.render(ratio);
        EXPECT_LT(pixel(plain, onChipRing).lightness(), 30);

        host.host().beginKeyboardNavigation();
        QImage ringed = host.render(ratio);
        EXPECT_GT(pixel(ringed, onChipRing).lightness(), 170);
        EXPECT_LT(pixel(ringed, onPlayRing).lightness(), 30);
        // Inside the chip nothing changed.
        EXPECT_EQ(pixel(ringed, chip.center() + QPointF(0, 6)), pixel(plain, chip.center() + QPointF(0, 6)));

        // Moving on repaints where the ring was and where it goes.
        damage = {};
        tabThrough(2);
        EXPECT_TRUE(damage.contains(QRectF(onChipRing, QSizeF(1, 1))));
        EXPECT_TRUE(damage.contains(QRectF(onPlayRing, QSizeF(1, 1))));
        ringed = host.render(ratio);
        EXPECT_LT(pixel(ringed, onChipRing).lightness(), 30);
        EXPECT_GT(pixel(ringed, onPlayRing).lightness(), 170);
        if (const QString dir = qEnvironmentVariable("TW_RENDER_DIR"); !dir.isEmpty())
            ringed.save(dir + QStringLiteral("/focus_ring_play_%1x.png").arg(ratio));

        // A press of the pointer takes the ring away, and repaints there.
        damage = {};
        host.clickOn("label");
        EXPECT_TRUE(damage.contains(QRectF(onPlayRing, QSizeF(1, 1))));
        EXPECT_LT(pixel(host.render(ratio), onPlayRing).lightness(), 30);
        host.host().endKeyboardNavigation();
    }
}

TEST(KeyboardFocusScrolling, TheFocusedControlIsScrolledIntoView) {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    TestHost host(queue,
                  [](BuildContext&) {
                      std::vector<Node> tiles;
                      for (int i = 0; i < 10; ++i)
                          tiles.push_back(text(QString::number(i)).frame(30, 20).onTap([] {}).testTag(
                              QStringLiteral("tile.%1").arg(i)));
                      return scrollView(hstack(tiles, 0)).frame(100, 20).testTag("row");
                  },
                  {100, 20});
    const QRectF row = host.frame("row");
    host.host().beginKeyboardNavigation();
    for (int i = 0; i < 5; ++i) host.pressKey(Qt::Key_Tab);
    // The sixth tile shows whole, at the trailing edge.
    EXPECT_EQ(host.find("tile.5")->identity, host.host().focusedControl());
    EXPECT_NEAR(host.frame("tile.5").right(), row.right(), 1e-6);
    // Back past the leading edge: the tile shows at the start.
    for (int i = 0; i < 4; ++i) host.pressKey(Qt::Key_Backtab);
    EXPECT_NEAR(host.frame("tile.1").left(), row.left(), 1e-6);
    // Wrapping to the last tile scrolls to the end.
    host.pressKey(Qt::Key_Backtab);
    host.pressKey(Qt::Key_Backtab);
    EXPECT_NEAR(host.frame("tile.9").right(), row.right(), 1e-6);
}

// A control that shows whole at a scroll view's edge (the last tile of a
// row) shows its whole ring, beyond the view.
TEST(KeyboardFocusScrolling, TheRingOfAControlAtTheEdgeShowsWhole) {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    TestHost host(queue,
                  [](BuildContext&) {
                      std::vector<Node> tiles;
                      for (int i = 0; i < 5; ++i)
                          tiles.push_back(color(Qt::darkGray).frame(30, 20).onTap([] {}).testTag(
                              QStringLiteral("tile.%1").arg(i)));
                      return zstack({color(Qt::black), scrollView(hstack(tiles, 0)).frame(100, 20).testTag("row")})
                          .frame(140, 60);
                  },
                  {140, 60});
    const QRectF row = host.frame("row");
    host.host().beginKeyboardNavigation();
    for (int i = 0; i < 4; ++i) host.pressKey(Qt::Key_Tab);
    ASSERT_EQ(host.find("tile.4")->identity, host.host().focusedControl());
    const QImage image = host.render();
    const auto lightness = [&](double x, double y) { return image.pixelColor(QPointF(x, y).toPoint()).lightness(); };
    const double y = row.center().y();
    // The ring's line is drawn gap + half its width out of the tile.
    const double ringX = row.right() + FocusRing::gap + FocusRing::width / 2;
    EXPECT_GT(lightness(ringX, y), 150);
    EXPECT_GT(lightness(host.frame("tile.4").center().x(), row.top() - FocusRing::gap - FocusRing::width / 2), 150);
}

} // namespace
