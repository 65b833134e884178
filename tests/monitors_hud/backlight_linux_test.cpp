/*
 * Checks how LinuxBacklight picks a device from a folder laid out like the kernel's, reads its
 * level as a fraction of the maximum, and turns a wanted level into a raw step.
 */
#include "platform/dbus/linux_backlight.h"
#include "support/fixture_files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

TEST(LinuxBacklight, ReadsThePreferredDeviceFromItsFolder) {
    TempHome home;
    const QString folder = home.path() + "/backlight";
    putFile(folder + "/acpi_video0/type", "firmware\n");
    putFile(folder + "/acpi_video0/brightness", "3\n");
    putFile(folder + "/acpi_video0/max_brightness", "7\n");
    putFile(folder + "/amdgpu_bl0/type", "raw\n");
    EXPECT_EQ(LinuxBacklight::pickDevice(folder), "acpi_video0");
    EXPECT_EQ(LinuxBacklight::pickDevice(home.path() + "/none"), "");

    // No bus connection named "none" has been opened, so the reading rests on the files alone.
    LinuxBacklight backlight(QDBusConnection(QStringLiteral("none")), folder);
    EXPECT_DOUBLE_EQ(*backlight.displayBrightness(), 3.0 / 7);
    LinuxBacklight missing(QDBusConnection(QStringLiteral("none")), home.path() + "/none");
    EXPECT_EQ(missing.displayBrightness(), std::nullopt);
    EXPECT_EQ(missing.setDisplayBrightness(0.5), std::nullopt);
}

TEST(LinuxBacklight, EveryKeyMovesAtLeastOneRawStep) {
    // 7 steps: 3/7 + 1/16 rounds back to 3.
    EXPECT_EQ(LinuxBacklight::rawStep(3, 7, 3.0 / 7 + 1.0 / 16), 4);
    // 3 - 7/64 is about 2.89, which also rounds back to 3, so the step down is forced to 2.
    EXPECT_EQ(LinuxBacklight::rawStep(3, 7, 3.0 / 7 - 1.0 / 64), 2);
    EXPECT_EQ(LinuxBacklight::rawStep(7, 7, 1.0), 7);
    EXPECT_EQ(LinuxBacklight::rawStep(0, 7, 0.0), 0);
    // 0.1625 * 1000 is 162.5, rounded up.
    EXPECT_EQ(LinuxBacklight::rawStep(100, 1000, 0.1625), 163);
}

} // namespace
} // namespace tw::test
