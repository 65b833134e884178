#include "app/core/settings.h"
#include "dbus_mock.h"
#include "monitors/hud_manager.h"
#include "platform/backlight_linux.h"
#include "support/child_services.h"
#include "support/fake_audio_output.h"
#include "support/fake_media_keys.h"
#include "support/fixture_files.h"
#include "support/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"
#include "support/temp_home.h"

#include <QDBusVariant>
#include <QUuid>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// The brightness keys on a fixture sysfs device with 7 steps, written through
// a mocked logind session on a private bus.
TEST(BacklightOverDBus, EachBrightnessKeyAsksLogindForAtLeastOneRawStep) {
    if (!DBusMock::available()) GTEST_SKIP() << "python3-dbusmock is not installed for /usr/bin/python3";
    TempHome home;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    DBusMock logind(bus.address(), "logind", "org.freedesktop.login1");
    ASSERT_TRUE(logind.start());
    // "auto" is the caller's own session; the mock records the last request.
    logind.call("/org/freedesktop/login1", mockInterface, "AddSession",
                {QStringLiteral("auto"), QStringLiteral("seat0"), 1000u, QStringLiteral("someone"), true});
    logind.call(sessionPath, mockInterface, "AddProperty",
                {sessionInterface, QStringLiteral("LastBrightness"), QVariant::fromValue(QDBusVariant(QString()))});
    logind.addMethod(sessionPath, sessionInterface, "SetBrightness", "ssu", "",
                     "self.Set('org.freedesktop.login1.Session', 'LastBrightness', "
                     "'%s %s %d' % (args[0], args[1], args[2]))");
    const auto last = [&] {
        const QDBusMessage reply = logind.call(sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"), {sessionInterface, QStringLiteral("LastBrightness")});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    };

    const QString folder = home.path() + "/backlight";
    putFile(folder + "/intel_backlight/type", "raw\n");
    putFile(folder + "/intel_backlight/max_brightness", "100\n");
    putFile(folder + "/intel_backlight/brightness", "50\n");
    putFile(folder + "/acpi_video0/type", "firmware\n");
    putFile(folder + "/acpi_video0/max_brightness", "7\n");
    putFile(folder + "/acpi_video0/brightness", "3\n");

    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("backlight-") + QUuid::createUuid().toString());
    {
        MemoryDefaultsStore store;
        NotificationCenter notifications;
        Settings settings{store, notifications};
        ManualMainQueue queue;
        RecordingNotches notches{1};
        FakeMediaKeys keys;
        FakeAudioOutput audio;
        LinuxBacklight backlight(connection, folder);
        HUDManager hud{{settings, queue, notches, keys, audio, backlight}};
        hud.start();
        ASSERT_TRUE(keys.grabbed.count(MediaKey::brightnessUp));

        // 3/7 + 1/16 would round back to 3: the key still moves one step.
        keys.press(MediaKey::brightnessUp);
        EXPECT_TRUE(waitFor([&] { return last() == "backlight acpi_video0 4"; })) << last().toStdString();
        EXPECT_DOUBLE_EQ(hud.value(), 4.0 / 7);
        EXPECT_EQ(notches[0].take().size(), 1u);

        // The kernel took it; the fine step down also moves a whole step.
        putFile(folder + "/acpi_video0/brightness", "4\n");
        keys.press(MediaKey::brightnessDown, true);
        EXPECT_TRUE(waitFor([&] { return last() == "backlight acpi_video0 3"; })) << last().toStdString();
        EXPECT_DOUBLE_EQ(hud.value(), 3.0 / 7);
    }
    QDBusConnection::disconnectFromBus(connection.name());
}

} // namespace
} // namespace tw::test
