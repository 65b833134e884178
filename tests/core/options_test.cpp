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

// A click opens the desktop's stand-in for its target: a widget aimed at an
// application or a settings pane has one, an in-notch action only where it
// opens one too (Wi-Fi's panel once the location may be read).
TEST(OptionTypes, TheWidgetsWithAnOutsideTargetOpenADesktopFile) {
    for (const NotchWidget widget : allCases<NotchWidget>()) {
        SCOPED_TRACE(rawValue(widget).toStdString());
        const auto target = clickTarget(widget);
        const bool outside = target && !std::holds_alternative<WidgetClickTarget::InNotch>(target->target);
        EXPECT_EQ(!clickApplications(widget).isEmpty(), outside || widget == NotchWidget::wifi);
    }
    EXPECT_EQ(clickApplications(NotchWidget::clock), calendarApplications());
    EXPECT_EQ(clickApplications(NotchWidget::date), calendarApplications());
    EXPECT_EQ(clickApplications(NotchWidget::cpu), clickApplications(NotchWidget::memory));
}
