/*
 * Checks a hover button, a slider and a battery gauge, each on its own in a small host. The view
 * closures read the tests' locals by reference, so a test changes a local and rebuilds to give the
 * control new input. Sizes and places come from tagged frames, colours from the host's
 * presentation or from the pixels of a picture drawn on black. Hover effects run on the host's
 * time, so a test advances it before reading their result.
 */
#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/render_on_black.h"
#include "support/temp_home.h"
#include "views/controls/battery_pill.h"
#include "views/controls/hover_button.h"
#include "views/controls/notch_slider.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::ui;

namespace {

struct ControlsTest : ::testing::Test {
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;

    // The host keeps the closure and calls it again at each rebuild, so what the closure captures
    // by reference must outlive the host. The tests therefore declare their state before the host.
    std::unique_ptr<TestHost> host(ViewHost::ViewFn view, QSizeF size) {
        return std::make_unique<TestHost>(queue, std::move(view), size);
    }
};

// ---- HoverButton ----

TEST_F(ControlsTest, HoverButtonGrowsAndShowsItsCircleUnderThePointer) {
    int clicks = 0;
    HoverButton button{QStringLiteral("gearshape"), 13, 5, false, Qt::red, std::nullopt, [&] { ++clicks; }};
    auto h = host([&](BuildContext& c) { return button.view(c, "gear"); }, {60, 40});
    const QRectF rest = h->frame("gear");
    EXPECT_EQ(rest.size(), QSizeF(23, 23)); // 13 + 2 × 5
    // Reads the fill as presented at this moment, so that a fade can be caught between its two
    // ends.
    auto circleAlpha = [&] {
        return h->host().presentation().color(*h->find("gear.circle"), ui::Animated::fill, Qt::red).alphaF();
    };
    EXPECT_NEAR(circleAlpha(), 0, 1e-6);
    EXPECT_EQ(h->host().presentation().color(*h->find("gear.icon"), ui::Animated::fill, Qt::red), QColor(Qt::white));

    // A corner of the square, away from the icon, still takes the pointer.
    h->hover(rest.topLeft() + QPointF(2, 2));
    h->advance(0.07);
    // After 0.07 seconds the fade must have begun but not finished, which rules out a circle that
    // appears at once. After 0.27 seconds in all it has to be at its full hover opacity.
    EXPECT_GT(circleAlpha(), 0.01);
    EXPECT_LT(circleAlpha(), 0.159);
    h->advance(0.2);
    EXPECT_NEAR(circleAlpha(), HoverButton::hoverCircleOpacity, 0.005);
    EXPECT_NEAR(h->frame("gear").width(), 23 * HoverButton::hoverScale, 0.01);
    // The button grows about its centre: the 23-point square gets wider on both sides alike and
    // does not shift.
    EXPECT_NEAR(h->frame("gear").center().x(), rest.center().x(), 0.01);
    test::renderOnBlack(*h, "hover_button_hovered");

    h->clickOn("gear");
    EXPECT_EQ(clicks, 1);
    h->leave();
    h->advance(0.3);
    EXPECT_NEAR(circleAlpha(), 0, 0.005);
    EXPECT_NEAR(h->frame("gear").width(), 23, 0.01);
}

TEST_F(ControlsTest, HoverButtonBadgeTakesTheIconsColour) {
    for (bool active : {false, true}) {
        HoverButton button{QStringLiteral("arrow.2.squarepath"), 12, 5, active, QColor(255, 140, 0),
                           QStringLiteral("1"), {}};
        auto h = host([&](BuildContext& c) { return button.view(c, "repeat"); }, {40, 40});
        // The colour passed in counts only while the button is active; otherwise the icon is
        // white.
        const QColor expected = active ? QColor(255, 140, 0) : QColor(Qt::white);
        const auto& p = h->host().presentation();
        EXPECT_EQ(p.color(*h->find("repeat.icon"), ui::Animated::fill, Qt::red), expected) << active;
        Element* badge = h->find("repeat.badge");
        ASSERT_NE(badge, nullptr);
        EXPECT_TRUE(h->texts().contains("1"));
        // The badge's box is black and centred on the icon.
        EXPECT_NEAR(h->frame(*badge).center().x(), h->frame("repeat.icon").center().x(), 0.01);
        const QImage img = test::renderOnBlack(*h, active ? "hover_button_badge_active" : "hover_button_badge");
        EXPECT_FALSE(img.isNull());
    }
}

// ---- NotchSlider ----

TEST_F(ControlsTest, SliderFillFollowsTheFraction) {
    struct Case {
        double value, lower, upper, expectedFraction;
    };
    // Values beyond the range stop at its ends: −5 gives 0 and 500 gives 1. A range without
    // length, 5 to 5, gives 0 at 5 and 1 just past it. NaN as the value or as the upper end gives
    // 0, so the fill still gets a width that can be laid out.
    const Case cases[] = {
        {0, 0, 200, 0},     {100, 0, 200, 0.5}, {200, 0, 200, 1},         {-5, 0, 200, 0},
        {500, 0, 200, 1},   {5, 5, 5, 0},       {5.0001, 5, 5, 1},        {NAN, 0, 200, 0},
        {50, 0, NAN, 0},
    };
    for (const Case& c : cases) {
        NotchSlider s;
        s.value = c.value;
        s.lower = c.lower;
        s.upper = c.upper;
        s.color = QColor(200, 40, 40);
        auto h = host([&](BuildContext& ctx) { return s.view(ctx, "slider").frame(200, 12); }, {200, 12});
        h->advance(0);
        const double w = h->frame("slider").width();
        EXPECT_EQ(w, 200);
        EXPECT_NEAR(h->frame("slider.fill").width(), w * c.expectedFraction, 1e-6) << c.value;
        EXPECT_EQ(h->frame("slider.fill").height(), 4);
        if (c.value == 100) {
            // Half the bar is red, the other half the faint track.
            const QImage img = test::renderOnBlack(*h, "slider_half");
            // The fill is 100 wide, so x = 50 lies in it and x = 150 beyond it. The second point
            // has to be dim but still above 20, because a missing track would be plain black.
            EXPECT_GT(test::pixelAt(img, {50, 6}).red(), 150);
            EXPECT_LT(test::pixelAt(img, {150, 6}).red(), 100);
            EXPECT_GT(test::pixelAt(img, {150, 6}).red(), 20);
        } else if (c.value == 0) {
            test::renderOnBlack(*h, "slider_zero");
        } else if (c.value == 200) {
            test::renderOnBlack(*h, "slider_full");
        }
    }
}

TEST_F(ControlsTest, SliderThickensUnderThePointerEvenWhenDisabled) {
    // Being disabled stops edits, as the drag test shows, but not the answer to the pointer: both
    // states must grow from 4 to 7.
    for (bool enabled : {true, false}) {
        NotchSlider s;
        s.value = 0.3;
        s.isEnabled = enabled;
        auto h = host([&](BuildContext& ctx) { return s.view(ctx, "slider").frame(120, 12); }, {120, 12});
        h->advance(0);
        const QRectF rest = h->frame("slider.fill");
        EXPECT_EQ(rest.height(), 4);
        h->hover(h->frame("slider").topLeft() + QPointF(100, 1)); // above the bar, inside the slider
        h->advance(0.3);
        const QRectF hovered = h->frame("slider.fill");
        EXPECT_NEAR(hovered.height(), 7, 1e-6) << enabled;
        EXPECT_NEAR(hovered.center().y(), rest.center().y(), 1e-6); // it thickens, it does not move
        if (!enabled) test::renderOnBlack(*h, "slider_hovered_disabled");
        else test::renderOnBlack(*h, "slider_hovered");
    }
}

TEST_F(ControlsTest, SliderDragWritesTheValueUnderThePointerAndFramesItWithEditingCalls) {
    double value = 0.25;
    std::vector<bool> editing;
    std::vector<double> writes;
    bool enabled = true;
    // The slider is made anew at each build and holds nothing between builds. setValue writes to
    // `value`, which the next build reads, and that is how a drag shows on the bar.
    auto view = [&](BuildContext& ctx) {
        NotchSlider s;
        s.value = value;
        s.lower = 10;
        s.upper = 30;
        s.isEnabled = enabled;
        s.setValue = [&](double v) {
            writes.push_back(v);
            value = v;
        };
        s.onEditingChanged = [&](bool e) { editing.push_back(e); };
        // The padding moves the slider 20 points in from the host's edge, so the pointer positions
        // below are counted from its frame and not from the host's corner.
        return s.view(ctx, "slider").frame(100, 12).padding(20, 0);
    };
    auto h = host(view, {140, 12});
    h->advance(0);
    const QRectF f = h->frame("slider");
    ASSERT_EQ(f.width(), 100);

    h->press(f.topLeft() + QPointF(25, 6));
    h->advance(0);
    h->move(f.topLeft() + QPointF(50, 6));
    h->move(f.topLeft() + QPointF(-40, 6)); // off to the left
    h->move(f.topLeft() + QPointF(400, 6)); // off to the right
    h->release(f.topLeft() + QPointF(400, 6));
    h->advance(0);
    EXPECT_EQ(editing, (std::vector<bool>{true, false}));
    // Positions map evenly onto 10 to 30: 25 of 100 gives 10 + 0.25 × 20 = 15, and 50 gives 20.
    // Past the left end the value stays at 10, past the right end at 30. The press writes at once
    // and each move writes again.
    EXPECT_EQ(writes, (std::vector<double>{15, 20, 10, 30})); // nothing more on release

    // A plain click jumps to its point, framed the same way.
    editing.clear();
    writes.clear();
    // (The pointer reaches the bar before it presses, as a real one does.)
    h->hover(f.topLeft() + QPointF(75, 6));
    h->advance(0);
    h->click(f.topLeft() + QPointF(75, 6));
    h->advance(0);
    EXPECT_EQ(editing, (std::vector<bool>{true, false}));
    // 75 of 100 gives 10 + 0.75 × 20 = 25, written once although a click is both a press and a
    // release.
    EXPECT_EQ(writes, (std::vector<double>{25}));

    // Disabled: a drag reports nothing and writes nothing.
    enabled = false;
    // isEnabled is copied into the slider when the view is built, so without this rebuild the drag
    // would still meet an enabled one.
    h->host().setNeedsRebuild();
    h->advance(0);
    editing.clear();
    writes.clear();
    h->press(f.topLeft() + QPointF(10, 6));
    h->move(f.topLeft() + QPointF(90, 6));
    h->release(f.topLeft() + QPointF(90, 6));
    EXPECT_TRUE(editing.empty());
    EXPECT_TRUE(writes.empty());
}

TEST_F(ControlsTest, SliderWithoutWidthNeverWritesNaN) {
    NotchSlider s;
    s.lower = 0;
    s.upper = 10;
    // With no width to divide by, or a position that is NaN, the lower end is returned. The third
    // line is the plain case: 50 of 100 on 0 to 10 is 5.
    EXPECT_EQ(s.valueAt(5, 0), 0);
    EXPECT_EQ(s.valueAt(NAN, 100), 0);
    EXPECT_EQ(s.valueAt(50, 100), 5);
    std::vector<double> writes;
    s.setValue = [&](double v) { writes.push_back(v); };
    auto h = host([&](BuildContext& ctx) { return s.view(ctx, "slider").frame(0, 12); }, {40, 12});
    h->advance(0);
    const QPointF at = h->frame("slider").center();
    h->hover(at);
    h->advance(0);
    h->click(at);
    // Whether a bar without width takes the click at all is left open; whatever it does write has
    // to be a finite number.
    for (double v : writes) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(h->frame("slider.fill").width(), 0);
}

// ---- BatteryPill ----

TEST_F(ControlsTest, BatteryPillBarAndTexts) {
    struct Case {
        const char* name;
        double level;
        bool charging, plugged;
        double barWidth;
        bool bolt;
    };
    // A full bar is 20 wide, so 0.5 gives 10 and 0.42 gives 8.4. A level of 1.3 stops at 20. At
    // the low end the bar keeps a width of 2: 0.05 would come to 1 and −0.2 to less than nothing.
    // The bolt shows for charging and for plugged in alike.
    const Case cases[] = {
        {"battery_5", 0.05, false, false, 2, false},   {"battery_50", 0.5, false, false, 10, false},
        {"battery_100", 1.0, false, false, 20, false}, {"battery_charging", 0.42, true, false, 8.4, true},
        {"battery_plugged", 1.0, false, true, 20, true}, {"battery_over_full", 1.3, false, false, 20, false},
        {"battery_below_empty", -0.2, false, false, 2, false},
    };
    for (const Case& c : cases) {
        BatteryReading b;
        b.level = c.level;
        b.isCharging = c.charging;
        b.isPluggedIn = c.plugged;
        // Made from the unlimited level, so the last two cases read "130%" and "-20%". The pill
        // has to show the text it is given even where the bar is held to its range.
        b.percentageText = QString::number(std::lround(c.level * 100)) + "%";
        b.indicatorColor = c.level < 0.1 ? QColor(230, 60, 50) : QColor(60, 200, 90);
        auto h = host([&](BuildContext&) { return BatteryPill::view(b, settings); }, {80, 20});
        EXPECT_NEAR(h->frame("battery.bar").width(), c.barWidth, 1e-9) << c.name;
        EXPECT_EQ(h->frame("battery.bar").height(), 8);
        EXPECT_EQ(h->exists("battery.bolt"), c.bolt) << c.name;
        EXPECT_TRUE(h->texts().contains(b.percentageText)) << c.name;
        // The bar starts 2 points into the 24-point body; the nub overhangs it.
        const QRectF gauge = h->frame("battery.gauge");
        EXPECT_EQ(gauge.size(), QSizeF(24, 12));
        EXPECT_NEAR(h->frame("battery.bar").left() - gauge.left(), 2, 1e-9);
        EXPECT_NEAR(h->frame("battery.nub").right(), gauge.right() + 3, 1e-9);
        const QImage img = test::renderOnBlack(*h, c.name);
        const QRectF bar = h->frame("battery.bar");
        // The centre of the bar is read for its colour, except where there is a bolt, which would
        // be in the way. Then the point lies 0.8 in from the bar's left end.
        EXPECT_EQ(test::pixelAt(img, bar.center() + QPointF(c.bolt ? -bar.width() / 2 + 0.8 : 0, 0)).green(),
                  b.indicatorColor.green())
            << c.name;
    }
}

TEST_F(ControlsTest, BatteryPillFollowsItsSettingsAndHidesWithoutABattery) {
    BatteryReading b;
    b.level = 0.8;
    b.isCharging = true;
    b.percentageText = "80%";
    b.timeRemainingText = "1:20 until full";
    auto h = host([&](BuildContext&) { return BatteryPill::view(b, settings); }, {80, 20});
    // The time remaining is the tooltip when there is one; once it is cleared, the percentage
    // takes its place.
    EXPECT_EQ(h->toolTip("battery.pill"), "1:20 until full");
    b.timeRemainingText.clear();
    h->host().rebuild();
    EXPECT_EQ(h->toolTip("battery.pill"), "80%");

    settings.set(key::showBatteryPercentage, false);
    settings.set(key::showPowerStatusIcons, false);
    // This host is not connected to the settings, so the test rebuilds by hand. The reading still
    // says charging, so it is the setting that removes the bolt; the gauge itself stays.
    h->host().rebuild();
    EXPECT_FALSE(h->exists("battery.percentage"));
    EXPECT_FALSE(h->exists("battery.bolt"));
    EXPECT_TRUE(h->exists("battery.gauge"));

    b.hasBattery = false;
    h->host().rebuild();
    EXPECT_FALSE(h->exists("battery.pill"));
}

} // namespace
