/*
 * Drives a small form page bound to settings over an in-memory store, and checks both directions
 * of the data flow. A user's click or key press must reach the store as one write, and a value
 * changed in the settings must come back to the widgets through the page's refresh. The fixture
 * ties that refresh to settings changes, so a test calls it by hand where it has put values
 * straight into the store or added a row. The store's write counter tells a redraw from a save.
 */
#include "core/settings.h"
#include "platform/notification_center.h"
#include "settings/page_kit.h"
#include "support/memory_defaults_store.h"
#include "support/on_settings_change.h"
#include "support/temp_home.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace tw {
namespace {

namespace k = key;

class PageKit : public ::testing::Test {
protected:
    PageKit() {
        auto* s = page.section("Section");
        toggle = s->toggle("Toggle", k::enableShadow);
        picker = s->picker("Picker", k::mirrorShape);
        slider = s->add(new SliderRow(
            "Slider", {20, 60, 1}, [this] { return settings.get(k::notchHeight); },
            [this](double v) { settings.set(k::notchHeight, v); }, [](double v) { return QString::number(int(v)); },
            32));
        dimmed = s->toggle("Dimmed", k::tileShowLabels)->disabledUnless([this] { return settings.get(k::enableShadow); });
        hidden = s->toggle("Hidden", k::showGame)->hiddenUnless([this] { return settings.get(k::enableShadow); });
        // Ties redraw to change: with this in place, a plain settings.set() in a test is enough to
        // update the rows and their conditions.
        test::onSettingsChange(settings, page, [this] { page.refresh(); });
        page.resize(600, 400);
        page.show();
        page.refresh();
        // Zeroed last, so that a test counts its own writes and none from building or showing the
        // page.
        store.writes = 0;
    }
    test::TempHome home;
    // Declaration order matters: Settings is built from the store and the notifications, and the
    // page from Settings. Destruction runs in reverse, so the page goes first.
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    FormPage page{settings};
    ToggleRow* toggle;
    PickerRow* picker;
    SliderRow* slider;
    SettingsRow* dimmed;
    SettingsRow* hidden;
};

TEST_F(PageKit, RowsShowTheStoreAndWriteOnlyOnUserAction) {
    EXPECT_FALSE(toggle->control()->isChecked());
    EXPECT_EQ(picker->control()->currentText(), "Rectangle");
    EXPECT_EQ(slider->readoutText(), "32");

    QTest::mouseClick(toggle->control(), Qt::LeftButton);
    EXPECT_TRUE(settings.get(k::enableShadow));
    EXPECT_EQ(store.writes, 1);

    // The signal is sent directly because changing a combo box's index from code does not emit
    // activated().
    picker->control()->activated(0);  // what a user's choice from the menu sends
    EXPECT_EQ(settings.get(k::mirrorShape), MirrorShapeEnum::circle);
    EXPECT_EQ(store.writes, 2);

    slider->control()->setFocus();
    // One key press is one step of 1 in the range 20 to 60, so 32 becomes 33.
    QTest::keyClick(slider->control(), Qt::Key_Right);
    EXPECT_EQ(settings.get(k::notchHeight), 33);
    EXPECT_EQ(slider->readoutText(), "33");
    EXPECT_EQ(store.writes, 3);
}

TEST_F(PageKit, AWriteMadeElsewhereRedrawsTheRowsAndRefreshNeverWrites) {
    settings.set(k::enableShadow, true);
    settings.set(k::mirrorShape, MirrorShapeEnum::circle);
    settings.set(k::notchHeight, 44.0);
    store.writes = 0;
    EXPECT_TRUE(toggle->control()->isChecked());
    EXPECT_EQ(picker->control()->currentText(), "Circle");
    // The control counts steps from the minimum, not points: 44 - 20 = 24 at a step of 1.
    EXPECT_EQ(slider->control()->value(), 24);
    for (int i = 0; i < 3; ++i) page.refresh();
    EXPECT_EQ(store.writes, 0);
}

// A stored value the rows cannot take as it is, with what they should show for it. sliderShows is
// in the setting's own unit, not in slider steps, and an empty pickerShows means that no option is
// selected.
struct BadValue {
    const char* name;
    QVariant height;
    QVariant shape;
    int sliderShows;
    QString pickerShows;
};
void PrintTo(const BadValue& v, std::ostream* os) { *os << v.name; }

class PageKitBadValues : public PageKit, public ::testing::WithParamInterface<BadValue> {};

TEST_P(PageKitBadValues, ShowClampedOrDefaultOrNothingAndAreNotRewritten) {
    // Put in behind the back of Settings, which would not take text for a number; no change is
    // announced, hence the refresh by hand.
    store.values.insert("notchHeight", GetParam().height);
    store.values.insert("mirrorShape", GetParam().shape);
    page.refresh();
    EXPECT_EQ(slider->shownValue(), GetParam().sliderShows);
    EXPECT_EQ(picker->control()->currentText(), GetParam().pickerShows);
    EXPECT_EQ(store.writes, 0);
    // The slider may show 60 for a stored 500, but the 500 has to survive being shown.
    EXPECT_EQ(store.values.value("notchHeight"), GetParam().height);
}

// 500 is clamped to 60 and -3 to 20, the ends of the slider. An unknown option name leaves the
// picker blank, while a value of the wrong type gives the same display as an untouched store:
// "Rectangle", or 32.
INSTANTIATE_TEST_SUITE_P(
    Table, PageKitBadValues,
    ::testing::Values(BadValue{"above_range_and_unknown_option", 500.0, "Hexagon", 60, ""},
                      BadValue{"below_range_and_wrong_type", -3.0, 7, 20, "Rectangle"},
                      BadValue{"text_for_a_number", "tall", "Circle", 32, "Circle"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PageKit, DependentRowsFollowTheirConditionOnEveryChange) {
    EXPECT_FALSE(dimmed->isEnabled());
    EXPECT_FALSE(dimmed->isHidden());
    EXPECT_TRUE(hidden->isHidden());
    settings.set(k::enableShadow, true);
    EXPECT_TRUE(dimmed->isEnabled());
    EXPECT_FALSE(hidden->isHidden());
    settings.set(k::enableShadow, false);
    EXPECT_FALSE(dimmed->isEnabled());
    EXPECT_TRUE(hidden->isHidden());
}

// Red tells that the button removes something; once it cannot be pressed it
// looks like any other dimmed button.
TEST_F(PageKit, ADestructiveButtonIsRedOnlyWhileItCanBePressed) {
    auto* clear = page.sections().front()->add((new ButtonRow("Clear history", [] {}))->destructive());
    page.refresh();
    // Grabs the button anew on each call, so the count reflects its state at that moment. A pixel
    // is red when its red is above 150 and both other channels are below 110, which leaves out
    // white and grey.
    auto redPixels = [&] {
        const QImage picture = clear->button()->grab().toImage();
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 110 && c.blue() < 110) ++red;
            }
        return red;
    };
    EXPECT_GT(redPixels(), 10);
    clear->setEnabled(false);
    EXPECT_EQ(redPixels(), 0);
}

} // namespace
} // namespace tw
