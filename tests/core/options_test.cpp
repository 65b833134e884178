/*
 * Pins the texts and tables behind the option enums: which raw text stands for which case, the
 * order of the cases, and which desktop program answers a click on a widget. The later tests
 * follow the path a click takes, from the widget's target to the identifier it carries, then
 * through programFor() to a table entry whose desktop file ids are sorted for the running desktop.
 */
#include "core/desktop_applications.h"
#include "core/option_types.h"

#include <gtest/gtest.h>

using namespace tw;

TEST(OptionTypes, RawTextsMatchExactly) {
    // The two enums spell the accent case differently, colour in one and color in the other, and
    // each rejects the other's spelling. Settings are read back from such texts, so evening them
    // out would make saved choices unreadable.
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
    // Going to text and back must give the same case, which fails if two widgets share a raw text.
    for (auto widget : widgets) EXPECT_EQ(optionFromRaw<NotchWidget>(rawValue(widget)), widget);
}

// A click on a widget aimed at an application or a settings pane opens the
// desktop's stand-in for it: every one the table names has one here.
TEST(OptionTypes, EveryPaneAndApplicationAWidgetAimsAtHasADesktopFile) {
    for (const NotchWidget widget : allCases<NotchWidget>()) {
        SCOPED_TRACE(rawValue(widget).toStdString());
        const auto target = clickTarget(widget);
        // A widget without a click target, such as moonPhase, opens nothing and needs no table
        // entry.
        if (!target) continue;
        if (const auto* pane = std::get_if<WidgetClickTarget::SettingsPane>(&target->target)) {
            EXPECT_TRUE(programFor(pane->identifier));
        }
        if (const auto* app = std::get_if<WidgetClickTarget::Application>(&target->target)) {
            EXPECT_TRUE(programFor(app->bundleIdentifier));
        }
    }
    EXPECT_EQ(programFor("com.apple.iCal")->contentType, "text/calendar");
    EXPECT_FALSE(programFor("com.apple.Music"));
}

// Each desktop's own tool comes first on it; the others follow in the
// table's order, a desktop named in any case.
TEST(OptionTypes, TheRunningDesktopsOwnToolIsTriedFirst) {
    struct Case {
        const char* identifier;
        QStringList desktops;
        QString first;
    };
    // The order of the desktop names counts: with Budgie before GNOME the Budgie panel comes
    // first, while ubuntu before GNOME still gives the GNOME one. With no desktop named, the
    // table's own first entry stays in front.
    const Case cases[] = {
        {"com.apple.Battery-Settings.extension", {"XFCE"}, "xfce4-power-manager-settings"},
        {"com.apple.Battery-Settings.extension", {"mate"}, "mate-power-preferences"},
        {"com.apple.Battery-Settings.extension", {"LXQt"}, "lxqt-config-powermanagement"},
        {"com.apple.Battery-Settings.extension", {"X-Cinnamon"}, "cinnamon-settings-power"},
        {"com.apple.Battery-Settings.extension", {"Budgie", "GNOME"}, "budgie-power-panel"},
        {"com.apple.Battery-Settings.extension", {"ubuntu", "GNOME"}, "gnome-power-panel"},
        {"com.apple.wifi-settings-extension", {"XFCE"}, "nm-connection-editor"},
        {"com.apple.wifi-settings-extension", {"X-Cinnamon"}, "cinnamon-network-panel"},
        {"com.apple.ActivityMonitor", {"XFCE"}, "xfce4-taskmanager"},
        {"com.apple.ActivityMonitor", {"MATE"}, "mate-system-monitor"},
        {"com.apple.ActivityMonitor", {"LXDE"}, "lxtask"},
        {"com.apple.Finder", {"MATE"}, "caja"},
        {"com.apple.Finder", {"LXQt"}, "pcmanfm-qt"},
        {"com.apple.Finder", {}, "org.gnome.Nautilus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + " on " + c.desktops.join(':').toStdString());
        const auto program = programFor(c.identifier);
        // Has to be an ASSERT, since the next line dereferences the result.
        ASSERT_TRUE(program);
        const QStringList ids = program->desktopIdsFor(c.desktops);
        EXPECT_EQ(ids.value(0), c.first);
        // The other programs are moved back, not dropped, so they can still be tried when the
        // desktop's own tool is not installed.
        EXPECT_EQ(ids.size(), qsizetype(program->candidates.size()));
    }
}
