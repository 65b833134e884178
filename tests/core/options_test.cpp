#include "core/desktop_applications.h"
#include "core/option_types.h"

#include <gtest/gtest.h>

using namespace tw;

TEST(OptionTypes, RawTextsMatchExactly) {
    EXPECT_EQ(optionFromRaw<BorderColorSource>(u"Accent colour"), BorderColorSource::accent);
    EXPECT_FALSE(optionFromRaw<SliderColorEnum>(u"Accent colour"));
    EXPECT_EQ(optionFromRaw<SliderColorEnum>(u"Accent color"), SliderColorEnum::accent);
    EXPECT_FALSE(optionFromRaw<BorderColorSource>(u"Accent color"));
    EXPECT_EQ(optionFromRaw<NotchWidget>(u"Focus timer"), NotchWidget::focusTimer);
    for (const auto* near : {u"Focus Timer", u" Focus timer", u"Focus timer ", u"WiFi", u"", u"wi-fi"})
        EXPECT_FALSE(optionFromRaw<NotchWidget>(QString::fromUtf16(near))) << QString::fromUtf16(near).toStdString();
}

TEST(OptionTypes, CaseOrderAndWidgetFacts) {
    const auto widgets = allCases<NotchWidget>();
    ASSERT_EQ(widgets.size(), 12u);
    EXPECT_EQ(widgets.front(), NotchWidget::battery);
    EXPECT_EQ(widgets.back(), NotchWidget::moonPhase);
    const auto presets = allCases<AccentPreset>();
    ASSERT_EQ(presets.size(), 14u);
    EXPECT_EQ(presets.front(), AccentPreset::system);
    EXPECT_EQ(presets.back(), AccentPreset::graphite);
    EXPECT_FALSE(clickTarget(NotchWidget::moonPhase));
    EXPECT_EQ(clickTarget(NotchWidget::clock), clickTarget(NotchWidget::date));
    EXPECT_EQ(estimatedWidth(NotchWidget::nextEvent), 132);
    EXPECT_EQ(symbol(NotchWidget::memory), "memorychip");
    for (auto widget : widgets) EXPECT_EQ(optionFromRaw<NotchWidget>(rawValue(widget)), widget);
}

// A click on a widget aimed at an application or a settings pane opens the
// desktop's stand-in for it: every one the table names has one here.
TEST(OptionTypes, EveryPaneAndApplicationAWidgetAimsAtHasADesktopFile) {
    for (const NotchWidget widget : allCases<NotchWidget>()) {
        SCOPED_TRACE(rawValue(widget).toStdString());
        const auto target = clickTarget(widget);
        if (!target) continue;
        if (const auto* pane = std::get_if<WidgetClickTarget::SettingsPane>(&target->target)) {
            EXPECT_FALSE(desktopFilesFor(pane->identifier).isEmpty());
        }
        if (const auto* app = std::get_if<WidgetClickTarget::Application>(&target->target)) {
            EXPECT_FALSE(desktopFilesFor(app->bundleIdentifier).isEmpty());
        }
    }
    EXPECT_EQ(desktopFilesFor("com.apple.iCal"), calendarApplications());
    EXPECT_TRUE(desktopFilesFor("com.apple.Music").isEmpty());
}
