#include "core/settings.h"
#include "monitors/hud_manager.h"
#include "platform/dbus/linux_backlight.h"
#include "platform/manual_main_queue.h"
#include "support/child_services.h"
#include "support/dbus_mock.h"
#include "support/fake_audio_output.h"
#include "support/fake_media_keys.h"
#include "support/fixture_files.h"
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

void putDevice(const QString& folder, const QString& name, const char* type, int max, int value) {
    putFile(folder + "/" + name + "/type", QByteArray(type) + "\n");
    putFile(folder + "/" + name + "/max_brightness", QByteArray::number(max) + "\n");
    putFile(folder + "/" + name + "/brightness", QByteArray::number(value) + "\n");
}

// UPower's keyboard backlight at 1 of 3 (every read answers 1), with `more`
// methods beside the reads.
void addKeyboardBacklight(DBusMock& upower, const QList<DBusMock::Method>& more = {}) {
    upower.addObject("/org/freedesktop/UPower", "/org/freedesktop/UPower/KbdBacklight",
                     "org.freedesktop.UPower.KbdBacklight", {},
                     QList<DBusMock::Method>{{"GetMaxBrightness", "", "i", "ret = 3"}, {"GetBrightness", "", "i", "ret = 1"}} +
                         more);
}

// The HUD on the real backlight adapter over its own connection to the bus,
// the rest in memory.
struct Rig {
    Rig(const QString& busAddress, const QString& folder)
        : connection(QDBusConnection::connectToBus(busAddress, "backlight-" + QUuid::createUuid().toString())),
          backlight(connection, folder) {}
    ~Rig() {
        hud.reset();
        QDBusConnection::disconnectFromBus(connection.name());
    }
    QDBusConnection connection;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    RecordingNotches notches{1};
    FakeMediaKeys keys;
    FakeAudioOutput audio;
    LinuxBacklight backlight;
    std::unique_ptr<HUDManager> hud;
    HUDManager& makeHud() {
        hud = std::make_unique<HUDManager>(HUDManager::Services{settings, queue, notches, keys, audio, backlight});
        return *hud;
    }
};

// The brightness keys on a fixture sysfs device with 7 steps, written through
// a mocked logind session on a private bus.
TEST(BacklightOverDBus, EachBrightnessKeyAsksLogindForAtLeastOneRawStep) {
    ASSERT_TRUE(DBusMock::available()) << "python3-dbusmock is not installed for /usr/bin/python3";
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
    putDevice(folder, "intel_backlight", "raw", 100, 50);
    putDevice(folder, "acpi_video0", "firmware", 7, 3);
    {
        Rig r(bus.address(), folder);
        HUDManager& hud = r.makeHud();
        auto& keys = r.keys;
        auto& notches = r.notches;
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
}

// UPower and logind refuse the write: as for a caller without the right
// (AccessDenied), or a logind too old to set brightness (UnknownMethod). The
// key showed the level it asked for; then the HUD shows the level the device
// kept, says so, and leaves that level's keys to the desktop until the grab
// is tried again, when the next step starts from the real level.
TEST(BacklightOverDBus, ALevelTheServiceRefusesIsUndoneAndItsKeysGoBack) {
    ASSERT_TRUE(DBusMock::available()) << "python3-dbusmock is not installed for /usr/bin/python3";
    const QString accessDenied = QStringLiteral(
        "raise dbus.exceptions.DBusException('Not allowed', name='org.freedesktop.DBus.Error.AccessDenied')");
    struct Case {
        const char* what;
        MediaKey key;
        // Logind's SetBrightness, or none for a logind without it.
        std::optional<QString> logindSets;
        QString error;
    };
    const std::vector<Case> cases{
        {"keyboard, AccessDenied", MediaKey::keyboardUp, accessDenied, hud_text::keyboardRefused},
        {"display, AccessDenied", MediaKey::brightnessUp, accessDenied, hud_text::displayRefused},
        {"display, UnknownMethod", MediaKey::brightnessUp, std::nullopt, hud_text::displayRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        DBusMock upower(bus.address(), "upower", "org.freedesktop.UPower");
        ASSERT_TRUE(upower.start());
        addKeyboardBacklight(upower, {{"SetBrightness", "i", "", accessDenied}});
        DBusMock logind(bus.address(), "logind", "org.freedesktop.login1");
        ASSERT_TRUE(logind.start());
        logind.call("/org/freedesktop/login1", mockInterface, "AddSession",
                    {QStringLiteral("auto"), QStringLiteral("seat0"), 1000u, QStringLiteral("someone"), true});
        if (c.logindSets) logind.addMethod(sessionPath, sessionInterface, "SetBrightness", "ssu", "", *c.logindSets);
        const QString folder = home.path() + "/backlight";
        putDevice(folder, "acpi_video0", "firmware", 3, 1);

        Rig r(bus.address(), folder);
        LinuxBacklight& backlight = r.backlight;
        auto& keys = r.keys;
        ASSERT_TRUE(waitFor([&] { return backlight.keyboardBrightness().has_value(); }));
        HUDManager& hud = r.makeHud();
        hud.start();
        const std::set<MediaKey> all = keys.grabbed;
        ASSERT_TRUE(all.count(c.key));
        const auto level = [&] {
            return c.key == MediaKey::keyboardUp ? backlight.keyboardBrightness() : backlight.displayBrightness();
        };

        keys.press(c.key);
        EXPECT_DOUBLE_EQ(hud.value(), 2.0 / 3);
        ASSERT_TRUE(waitFor([&] { return hud.lastError() == c.error; })) << hud.lastError().value_or("none").toStdString();
        EXPECT_EQ(level(), 1.0 / 3);
        EXPECT_DOUBLE_EQ(hud.value(), 1.0 / 3) << "the level the device kept";
        const auto shown = r.notches[0].take();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_DOUBLE_EQ(shown.back().value, 1.0 / 3);
        EXPECT_FALSE(keys.grabbed.count(c.key)) << "left to the desktop";
        EXPECT_TRUE(hud.isIntercepting());
        EXPECT_EQ(keys.grabbed.size(), all.size() - 2);

        // "Retry the key grab": taken again, and stepped from the real level.
        hud.start();
        EXPECT_EQ(keys.grabbed, all);
        EXPECT_EQ(hud.lastError(), std::nullopt);
        keys.press(c.key);
        EXPECT_DOUBLE_EQ(hud.value(), 2.0 / 3) << "the second step starts from the real level";
        EXPECT_TRUE(waitFor([&] { return hud.lastError() == c.error; }));
        EXPECT_EQ(level(), 1.0 / 3);
    }
}

// A level another program sets (a keyboard hotkey of the firmware, the
// desktop's own slider) arrives by UPower's signal alone: the mock answers
// every read with 1, so only the signal can bring 2.
TEST(BacklightOverDBus, TheKeyboardLevelFollowsUPowersSignal) {
    ASSERT_TRUE(DBusMock::available()) << "python3-dbusmock is not installed for /usr/bin/python3";
    TempHome home;
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    DBusMock upower(bus.address(), "upower", "org.freedesktop.UPower");
    ASSERT_TRUE(upower.start());
    addKeyboardBacklight(upower);
    Rig r(bus.address(), home.path() + "/backlight");
    ASSERT_TRUE(waitFor([&] { return r.backlight.keyboardBrightness() == 1.0 / 3; }));
    upower.emitSignal("/org/freedesktop/UPower/KbdBacklight", "org.freedesktop.UPower.KbdBacklight",
                      "BrightnessChanged", "i", {2});
    EXPECT_TRUE(waitFor([&] { return r.backlight.keyboardBrightness() == 2.0 / 3; }));
}

} // namespace
} // namespace tw::test
