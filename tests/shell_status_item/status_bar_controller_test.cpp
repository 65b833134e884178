/*
 * Drives the tray controller against a fake status item and checks what reaches it: icon, title,
 * menu and entry texts. The controller pulls its data through the Sources callbacks, which read
 * the fixture's fields at the moment of the call, so a test changes a field and then triggers a
 * refresh. Triggers are a settings write, a posted notice, the menu about to open, or time passed
 * on the manual queue. Commands go the other way: choosing an entry runs its action, which lands
 * in the calls list or as a notification.
 */
#include "agenda/agenda_item.h"
#include "core/app_identity.h"
#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "platform/qt/qt_status_item.h"
#include "platform/status_item.h"
#include "shell/status_bar_controller.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace tw {
namespace {

// Besides the latest values it counts the calls, so a test can tell an unchanged value from one
// that was set again.
struct FakeStatusItem final : StatusItem {
    bool installed = false;
    int installs = 0;
    std::vector<StatusMenuEntry> menu;
    std::function<void()> willOpen;
    bool hasImage = false;
    QString iconName, iconFolder;
    QString title;
    int images = 0, titles = 0;
    std::map<int, std::pair<QString, bool>> entries;

    bool isHostAvailable() const override { return true; }
    bool isInstalled() const override { return installed; }
    void install(std::vector<StatusMenuEntry> m, std::function<void()> open) override {
        installed = true;
        ++installs;
        menu = std::move(m);
        willOpen = std::move(open);
        // Live texts start afresh with each install. Only entries with a tag other than 0 are
        // kept, since setEntry() addresses them by tag; menu itself keeps the titles it was
        // installed with.
        entries.clear();
        for (const auto& e : menu)
            if (e.tag) entries[e.tag] = {e.title, e.enabled};
    }
    void remove() override { installed = false; }
    void setImage(const StatusImage& image) override {
        hasImage = !image.pixmaps.isNull();
        iconName = image.iconName;
        iconFolder = image.themeFolder;
        ++images;
    }
    void setTitle(const QString& t) override {
        title = t;
        ++titles;
    }
    void setEntry(int tag, const QString& t, bool enabled) override { entries[tag] = {t, enabled}; }
    // Looks up the title from the installation, not the current text in entries. An entry retitled
    // since then is still chosen by its first name.
    void choose(const QString& entryTitle) {
        for (const auto& e : menu)
            if (e.title == entryTitle && e.action) return e.action();
        FAIL() << "no entry " << entryTitle.toStdString();
    }
};

class StatusBarTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    FakeStatusItem item;
    TrackInfo track;
    std::optional<double> battery = 0.5;
    bool focusing = false;
    int shelf = 0;
    std::vector<AgendaItem> agenda;
    QStringList calls;
    // Declared last so that it is destroyed first, while the item, the settings and the fields its
    // callbacks read still exist.
    std::unique_ptr<StatusBarController> controller;

    void SetUp() override {
        StatusBarController::Sources s;
        s.track = [this] { return track; };
        s.batteryLevel = [this] { return battery; };
        s.focusIsActive = [this] { return focusing; };
        s.focusRemainingText = [] { return QString("25:00"); };
        s.focusCompactRemainingText = [] { return QString("25m"); };
        s.agenda = [this] { return agenda; };
        s.shelfCount = [this] { return shelf; };
        s.startFocus = [this](qint64 m) { calls << QString("start %1").arg(m); };
        s.stopFocus = [this] { calls << "stop"; };
        s.clearShelf = [this] { calls << "clear"; };
        s.openSettings = [this] { calls << "settings"; };
        s.restart = [this] { calls << "restart"; };
        s.quit = [this] { calls << "quit"; };
        controller = std::make_unique<StatusBarController>(item, settings, notifications, queue, s);
        controller->start();
    }
};

TEST_F(StatusBarTest, GlyphAndReadoutDecideImageTitleAndTimer) {
    // A tray item is always an icon: "No icon" shows the notch, with a readout too.
    struct Case { const char* glyph; const char* readout; QString icon; QString title; bool timer; };
    // The notch goes by the name it is installed under, so an icon theme finds it too.
    const QString notch = trayIconName;
    // The timer follows the chosen readout, not its text: "Shelf items" with an empty shelf shows
    // no title, yet the timer runs, since the count may change. Unknown stored values act like
    // "Notch" and "Nothing".
    for (const Case& c : {Case{"Notch", "Nothing", notch, "", false},
                          Case{"No icon", "Nothing", notch, "", false},
                          Case{"Bolt", "Battery", "tarnwick-bolt-symbolic", " 50%", true},
                          Case{"No icon", "Battery", notch, " 50%", true},
                          Case{"Circle", "Nothing", "tarnwick-circle-symbolic", "", false},
                          Case{"Sparkle", "Shelf items", "tarnwick-sparkle-symbolic", "", true},
                          Case{"garbage", "garbage", notch, "", false}}) {
        SCOPED_TRACE(std::string(c.glyph) + " / " + c.readout);
        // No time passes on the queue between these writes and the checks, so the item has to be
        // updated within the write itself.
        settings.write("menubarGlyph", c.glyph);
        settings.write("menubarReadout", c.readout);
        EXPECT_TRUE(item.hasImage);
        EXPECT_EQ(item.iconName, c.icon);
        EXPECT_EQ(item.title, c.title);
        EXPECT_EQ(controller->isReadoutTimerRunning(), c.timer);
    }
    // The host finds the named icon in the folder it is given.
    EXPECT_TRUE(QFile::exists(item.iconFolder + "/tarnwick-sparkle-symbolic.svg")) << item.iconFolder.toStdString();
    settings.write("menubarGlyph", "Notch");
    EXPECT_TRUE(QFile::exists(item.iconFolder + "/" + trayIconName + ".svg")) << item.iconFolder.toStdString();
    // The icon files lie below the home folder, here the temporary one.
    EXPECT_TRUE(item.iconFolder.startsWith(home.path()));
}

TEST_F(StatusBarTest, ARefreshWithNothingChangedTellsTheItemNothing) {
    settings.write("menubarReadout", "Battery");
    const int images = item.images, titles = item.titles;
    // Three refreshes fall into this span; the extra 0.1 puts the third clearly inside it. Battery
    // stays at 0.5, so none of them may reach the item.
    queue.advance(3 * StatusBarController::readoutInterval + 0.1);
    EXPECT_EQ(item.images, images);
    EXPECT_EQ(item.titles, titles);
    battery = 0.6;
    queue.advance(StatusBarController::readoutInterval);
    EXPECT_EQ(item.title, " 60%");
    // Exactly one more title and no new image: text and icon are compared separately before they
    // are sent.
    EXPECT_EQ(item.titles, titles + 1);
    EXPECT_EQ(item.images, images);
}

TEST_F(StatusBarTest, ReadoutsRefreshEveryFiveSeconds) {
    settings.write("menubarReadout", "Shelf items");
    EXPECT_EQ(item.title, "");
    shelf = 2;
    // 4.9 seconds stop just short of the refresh, and 0.2 more make 5.1 and pass it. The new count
    // must not show before that.
    queue.advance(4.9);
    EXPECT_EQ(item.title, "");
    queue.advance(0.2);
    EXPECT_EQ(item.title, " 2");

    battery = std::nullopt; // no battery: no readout
    settings.write("menubarReadout", "Battery");
    EXPECT_EQ(item.title, "");
    // Together these two pin the conversion to percent. 0.29 * 100 comes out slightly below 29 in
    // a double, so plain truncation would show 28%, while rounding to the nearest would turn 87.6
    // into 88%. The expected texts are 29% and 87%.
    battery = 0.29;
    EXPECT_EQ(controller->readoutText(), "29%");
    battery = 0.876;
    EXPECT_EQ(controller->readoutText(), "87%");
}

TEST_F(StatusBarTest, ShorteningKeepsWholeGraphemes) {
    const QString title35 = "abcdefghijklmnopqrstuvwxyz123456789";
    // The ellipsis counts towards the limit: of 35 characters, 23 remain plus the sign, 24 in all.
    // A text of exactly 24 is left alone, and a limit of 1 returns the text whole.
    EXPECT_EQ(StatusBarController::shortened(title35, 24), title35.left(23) + "…");
    EXPECT_EQ(StatusBarController::shortened(title35.left(24), 24), title35.left(24));
    EXPECT_EQ(StatusBarController::shortened(title35, 1), title35);
    // Four emoji held together by joiners, 11 UTF-16 units but one grapheme. The whole text then
    // has 7 graphemes: limit 4 keeps a, b and the family before the ellipsis, and limit 3 keeps a
    // and b. Cutting by units would split the family.
    const QString family = QString::fromUtf8("👨‍👩‍👧‍👦");
    const QString withFamily = "ab" + family + "cdef";
    EXPECT_EQ(StatusBarController::shortened(withFamily, 4), "ab" + family + "…");
    EXPECT_EQ(StatusBarController::shortened(withFamily, 3), "ab…");
}

TEST_F(StatusBarTest, OnlyItsOwnKeysAndResetsReact) {
    settings.write("menubarIcon", false);
    EXPECT_FALSE(item.installed);
    settings.write("hudEnabled", false);
    EXPECT_FALSE(item.installed);
    settings.write("menubarIcon", true);
    EXPECT_TRUE(item.installed);
    EXPECT_EQ(item.installs, 2); // a new item with a new menu
    // Written straight into the store, so Settings posts no notice. The controller learns of it
    // only through the notices below: one with a foreign key is ignored, one without a key makes
    // it read everything again.
    store.values.insert("menubarReadout", "Battery");
    notifications.post(notice::settingsChanged, QString("hudEnabled"));
    EXPECT_EQ(item.title, "");
    notifications.post(notice::settingsChanged); // a reset: everything
    EXPECT_EQ(item.title, " 50%");
}

TEST_F(StatusBarTest, MenuInOrderAndRetitledOnOpen) {
    QStringList titles;
    for (const auto& e : item.menu) titles << (e.separator ? "-" : e.title);
    EXPECT_EQ(titles, QStringList({"Nothing playing", "-", "Open Notch", "Close Notch", "-", "Start Focus",
                                   "Clear Shelf", "-", "Settings…", "Restart Tarnwick", "-", "Quit Tarnwick"}));

    // The installed titles are placeholders; the real ones are set by tag just before the menu
    // shows. Tag 100 is the track, 101 the shelf and 102 the focus session. The shelf entry is
    // also disabled while there is nothing to clear.
    item.willOpen();
    EXPECT_EQ(item.entries[100].first, "Nothing playing");
    EXPECT_EQ(item.entries[101], std::make_pair(QString("Shelf is Empty"), false));
    EXPECT_EQ(item.entries[102].first, "Start Focus (25 min)");

    track.title = "Song & Dance";
    track.artist = "Band";
    track.isPlaying = false;
    shelf = 3;
    focusing = true;
    item.willOpen();
    EXPECT_EQ(item.entries[100].first, "❚❚  Song & Dance — Band");
    EXPECT_EQ(item.entries[101], std::make_pair(QString("Clear Shelf (3)"), true));
    EXPECT_EQ(item.entries[102].first, "Stop Focus (25:00 left)");
    track.isPlaying = true;
    item.willOpen();
    EXPECT_TRUE(item.entries[100].first.startsWith("▶︎  "));
    // Qt menus read a single & as the mark of a shortcut letter, so it is doubled to show as
    // written. The entries above carry the plain text, without that doubling.
    EXPECT_EQ(literalMenuText("Song & Dance"), "Song && Dance");
}

TEST_F(StatusBarTest, CommandsReachTheirServices) {
    QStringList posted;
    auto a = notifications.observe(notice::openNotchRequested, [&](const Notification&) { posted << "open"; });
    auto b = notifications.observe(notice::closeNotchRequested, [&](const Notification&) { posted << "close"; });
    item.choose("Open Notch");
    item.choose("Close Notch");
    EXPECT_EQ(posted, QStringList({"open", "close"}));
    item.choose("Start Focus");
    // The same entry starts or stops depending on whether a session is active when it is chosen,
    // not on its title. Hence the second choice gives "stop".
    focusing = true;
    item.choose("Start Focus");
    item.choose("Clear Shelf");
    item.choose("Settings…");
    item.choose("Restart Tarnwick");
    item.choose("Quit Tarnwick");
    EXPECT_EQ(calls, QStringList({"start 25", "stop", "clear", "settings", "restart", "quit"}));
}

TEST_F(StatusBarTest, NextEventSkipsSamplesCompletedAndPast) {
    settings.write("menubarReadout", "Next event");
    // Taken from the queue's clock, which is the one the controller was given, so the offsets
    // below do not depend on the real time.
    const QDateTime now = momentAt(queue.clock().now());
    AgendaItem past{"1", "Past", now.addSecs(-7200), now.addSecs(-3600)};
    AgendaItem sample{"2", "Sample", now.addSecs(600), now.addSecs(1200)};
    sample.isSample = true;
    AgendaItem done{"3", "Done", now.addSecs(60), std::nullopt};
    done.kind = AgendaItem::Kind::reminder(true);
    // Began a minute ago and ends in ten, so a running event still counts as next. Its title is
    // longer than 24 characters and comes out as "A very long meeting tit…".
    AgendaItem current{"4", "A very long meeting title that goes on", now.addSecs(-60), now.addSecs(600)};
    agenda = {past, sample, done, current};
    EXPECT_EQ(controller->readoutText(), StatusBarController::shortened(current.title, 24));
    // With nothing left but an event that has ended, the readout is empty and does not fall back
    // to it.
    agenda = {past};
    EXPECT_EQ(controller->readoutText(), "");
}

} // namespace
} // namespace tw
