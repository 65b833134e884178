/*
 * Reads one defaults file from disk through JsonDefaultsStore and Settings, and checks how each
 * kind of setting treats a value of the wrong type, an unknown choice or an empty list. The file
 * is written before the store is opened on it.
 */
#include "core/settings.h"
#include "platform/linux/json_defaults_store.h"
#include "support/fixture_files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

// The settings as the app reads them: from the defaults file on disk.
class SettingsFileTest : public ::testing::Test {
protected:
    void writeFile(const QByteArray& json) { test::putFile(path, json); }
    // Declared before path, because path's initializer asks for the standard location and has to
    // run after the temporary home is in place.
    test::TempHome home;
    QString path = JsonDefaultsStore::standardPath();
};

} // namespace

TEST_F(SettingsFileTest, ReadersFollowTheirRulesThroughTheFile) {
    writeFile(R"({"notchHeight": "40", "nonNotchHeight": 40, "clipboardHistoryLimit": 12.5,
                  "focusDefaultMinutes": 45.0, "mediaController": "browser", "sliderColor": "Accent color",
                  "idleLeftWidgets": [], "idleRightWidgets": ["Clock", "Calendar", "CPU"],
                  "focusBlocklist": [], "customAccentColorData": {"$data": "bm90IGEgY29sb3Vy"},
                  "notchTintColorData": {"$data": "I0ZGMDAwMDgw"}, "menubarIcon": 0, "enableHaptics": "true",
                  "showOnAllDisplays": 2})");
    JsonDefaultsStore store(path);
    NotificationCenter center;
    Settings settings(store, center);
    EXPECT_EQ(settings.get(key::notchHeight), 32.0);
    EXPECT_EQ(settings.get(key::nonNotchHeight), 40.0);
    // 12.5 is not a whole number, so it gives way to the default of 50 instead of being rounded,
    // while 45.0 is whole and reads as 45.
    EXPECT_EQ(settings.get(key::clipboardHistoryLimit), 50);
    EXPECT_EQ(settings.get(key::focusDefaultMinutes), 45);
    EXPECT_EQ(settings.get(key::mediaController), MediaControllerType::browser);
    EXPECT_EQ(settings.get(key::sliderColor), SliderColorEnum::accent);
    // An empty list is a choice of its own and does not bring back the default clock.
    EXPECT_TRUE(settings.get(key::idleLeftWidgets).empty());
    // Calendar is no widget's raw text; it is dropped and its neighbours stay in order.
    EXPECT_EQ(settings.get(key::idleRightWidgets), (std::vector{NotchWidget::clock, NotchWidget::cpu}));
    EXPECT_TRUE(settings.get(key::focusBlocklist).isEmpty());
    EXPECT_EQ(settings.get(key::customAccentColor), systemAccentColor());
    EXPECT_EQ(settings.get(key::notchTintColor), QColor(255, 0, 0, 128));
    EXPECT_FALSE(settings.get(key::menubarIcon));
    EXPECT_TRUE(settings.get(key::enableHaptics));       // a text is never a boolean
    EXPECT_FALSE(settings.get(key::showOnAllDisplays));  // 2 is not a boolean either
}
