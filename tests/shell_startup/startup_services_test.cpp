#include "app_fakes.h"
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "diagnostics/file_access_probe.h"
#include "platform/manual_main_queue.h"
#include "platform/notification_center.h"
#include "shelf/shelf_manager.h"
#include "shell/login_item_manager.h"
#include "shell/startup_services.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tw {
namespace {

// The services over a temporary home whose shelf holds a note it made two
// hours ago, an hour past its expiry.
class ServicesOverAnExpiredShelf : public ::testing::Test {
protected:
    ServicesOverAnExpiredShelf() {
        DiagnosticLog::useFile(home.state() + "/test.log");
        settings.set(key::shelfExpiryHours, 1);
        {
            StartupServices earlier(settings, notifications, queue, RunProfile::isolated);
            ClipboardSnapshot text;
            text.text = "an old note";
            EXPECT_TRUE(earlier.shelf().addContents(text));
            note = earlier.shelf().items().front().path();
            earlier.flushPendingWrites();
        }
        queue.jump(2 * 3600);
    }

    // What the app lends the modes.
    void attach(StartupServices& services) {
        services.attach({.host = host, .instance = instance, .loginItems = loginItems, .openSettings = [] {}});
    }

    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    test::Journal journal;
    test::FakeAppHost host{journal};
    test::FakeSingleInstance instance{journal};
    test::FakeLoginItem loginItem{journal};
    test::FakeSystemLog systemLog;
    LoginItemManager loginItems{loginItem, systemLog, instance, host, queue};
    QString note;
};

struct ProfileCase {
    const char* name;
    RunProfile profile;
    bool showsTheNote;
    bool keepsTheFile;
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class ShelfOfAProfile : public ServicesOverAnExpiredShelf, public ::testing::WithParamInterface<ProfileCase> {};

// Whichever user makes the shelf, it follows the profile the services were made with.
TEST_P(ShelfOfAProfile, ExpiresTheUsersItemsOnlyInALiveRun) {
    StartupServices services(settings, notifications, queue, GetParam().profile);
    const ShelfManager& shelf = services.shelf();
    queue.advance(3600);
    EXPECT_EQ(shelf.items().size(), GetParam().showsTheNote ? 1u : 0u);
    EXPECT_EQ(QFile::exists(note), GetParam().keepsTheFile);
}

// The self test's shelf shows only what it made in its own folder.
INSTANTIATE_TEST_SUITE_P(Table, ShelfOfAProfile,
                         ::testing::Values(ProfileCase{"live", RunProfile::live, false, false},
                                           ProfileCase{"isolated", RunProfile::isolated, true, true},
                                           ProfileCase{"selfTest", RunProfile::selfTest, false, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A first user of the shelf before the mode runs (the tray's count, a caught
// file) must not hand the file probe a shelf that expires the user's items.
TEST_F(ServicesOverAnExpiredShelf, TheFileProbeOnAShelfMadeBeforeItLeavesTheUsersItems) {
    StartupServices services(settings, notifications, queue, RunProfile::isolated);
    services.shelf();
    attach(services);
    services.modes().checkFile(note);
    EXPECT_TRUE(host.output.startsWith(FileAccessProbe::heading)) << host.output.toStdString();
    EXPECT_EQ(host.exitStatus, 0);
    queue.advance(3600);
    EXPECT_EQ(services.shelf().items().size(), 1u);
    EXPECT_TRUE(QFile::exists(note));
}

// The self test's shelf never makes its files among the user's, even when it
// is made before the run has a folder.
TEST_F(ServicesOverAnExpiredShelf, TheSelfTestsShelfMadeBeforeItsRunKeepsOutOfTheUsersFolder) {
    StartupServices services(settings, notifications, queue, RunProfile::selfTest);
    const QString folder = services.shelf().folder();
    EXPECT_NE(folder, ShelfManager::standardFolder());
    EXPECT_FALSE(folder.startsWith(home.path())) << folder.toStdString();
}

} // namespace
} // namespace tw
