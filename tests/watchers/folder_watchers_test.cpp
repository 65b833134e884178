/*
 * Drives the download and screenshot watchers against real folders in a temporary home, using
 * inotify for the file events but a hand-advanced queue for delays. A test builds a watcher from
 * the fixture's services, starts it and runs the queue once so that watching begins. It then
 * changes files, lets the events arrive and advances the clock past the scan delay. Results are
 * read from the recording notches, the list of shelved URLs and the diagnostic log. The last test
 * covers the choice of screenshot folder from configuration text and paths, without a watcher.
 */
#include "app/core/diagnostic_log.h"
#include "app/core/settings.h"
#include "platform/folder_watch.h"
#include "shelf/download_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "support/child_services.h"
#include "support/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tw {
namespace {

using test::ShownAnnouncement;

// Members are built in declaration order, and later ones use earlier ones: settings refers to
// store and notifications, and the two paths are derived from home. Keep that order when adding
// fields.
class FolderWatchersTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    test::ManualMainQueue queue;
    InotifyFolderWatch folders;
    test::RecordingNotches notches{2};
    QList<QUrl> shelved;
    bool shelfAccepts = true;
    QString downloads = home.path() + "/Downloads";
    QString pictures = home.path() + "/Pictures";

    FolderWatchersTest() {
        // The clock moves by hand, but files written by the tests get real timestamps, so it
        // begins at the present time. Milliseconds are divided by 1000 as a double, so 1500 ms
        // becomes 1.5 s.
        queue.manualClock().wall = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
        DiagnosticLog::useFile(home.state() + "/watchers.log");
        QDir().mkpath(downloads);
        QDir().mkpath(pictures + "/Screenshots");
    }
    FolderCatcherServices services() {
        // The callback captures the fixture and reads shelfAccepts at each call, so a test can
        // change the answer while a watcher runs. Returning false stands for a refused item, which
        // is not recorded in shelved.
        return {settings, notifications, queue, folders, notches, [this](const QUrl& url) {
                    if (!shelfAccepts) return false;
                    shelved << url;
                    return true;
                }};
    }
    // Returns void because ASSERT_TRUE needs that. A failed open leaves only this helper, and the
    // test goes on with a recorded failure. Without append, existing content is replaced.
    static void write(const QString& path, const QByteArray& bytes, bool append = false) {
        QFile f(path);
        ASSERT_TRUE(f.open(append ? QIODevice::Append : QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Lets the folder events arrive, then runs the delayed scan.
    void settle(Seconds scanDelay) {
        // This wait uses real time, up to two seconds, because inotify events come from the
        // kernel. Advancing the manual clock first would find no scan queued yet.
        test::waitFor([&] { return queue.pendingCount() > 0; }, 2.0);
        QCoreApplication::processEvents();
        // The extra 0.01 s puts the clock clearly past the due time, away from rounding at the
        // exact boundary.
        queue.advance(scanDelay + 0.01);
    }
    // Taking empties the record, so a second call shows only what was announced since the first.
    std::vector<ShownAnnouncement> announced(std::size_t notch = 0) { return notches[notch].take(); }
};

const ShownAnnouncement downloadShown{ShownAnnouncement::expandingView, SneakContentType::download, 1.0,
                                      "arrow.down.circle.fill", 3.0};
const ShownAnnouncement screenshotShown{ShownAnnouncement::expandingView, SneakContentType::screenshot, 1.0,
                                        "camera.viewfinder", 3.0};

TEST_F(FolderWatchersTest, ADownloadIsAnnouncedOnceAfterItsSizeSettled) {
    write(downloads + "/old.zip", "present before");
    DownloadWatcher watcher(services());
    watcher.start();
    EXPECT_FALSE(watcher.isWatching()) << "the first look at the folder waits a turn of the queue";
    queue.runPending();
    ASSERT_TRUE(watcher.isWatching());

    write(downloads + "/new.zip", "first part");
    settle(0.8);
    // The size grows from 10 to 19 bytes after the first scan. The next look sees a change and
    // waits again; the one after finds 19 bytes twice and reports the file.
    write(downloads + "/new.zip", " and more", true);
    queue.advance(1.0); // changed: keeps waiting
    EXPECT_TRUE(announced().empty());
    queue.advance(1.0); // held for a second
    EXPECT_EQ(announced(), std::vector{downloadShown});
    EXPECT_EQ(announced(1), std::vector{downloadShown});
    EXPECT_EQ(shelved, QList<QUrl>{QUrl::fromLocalFile(downloads + "/new.zip")});
    EXPECT_EQ(watcher.lastDownload(), QUrl::fromLocalFile(downloads + "/new.zip"));
    queue.advance(5);
    EXPECT_TRUE(announced().empty());

    DiagnosticLog::flush();
    EXPECT_TRUE(DiagnosticLog::tail(8192).contains("[downloads] finished new.zip"));
}

TEST_F(FolderWatchersTest, APartialDownloadIsCaughtUnderItsFinalName) {
    settings.set(key::downloadsToShelf, false);
    DownloadWatcher watcher(services());
    watcher.start();
    queue.runPending();
    write(downloads + "/film.mkv.crdownload", "bytes");
    write(downloads + "/.hidden", "bytes");
    settle(0.8);
    queue.advance(3);
    EXPECT_TRUE(announced().empty());

    // Renaming writes no bytes, so the watcher has to notice the new name itself. The size stays
    // at 5 bytes, and one further second is enough to settle.
    ASSERT_TRUE(QFile::rename(downloads + "/film.mkv.crdownload", downloads + "/film.mkv"));
    settle(0.8);
    queue.advance(1.0);
    EXPECT_EQ(announced(), std::vector{downloadShown});
    EXPECT_TRUE(shelved.isEmpty()); // "downloadsToShelf" off: announced only
}

TEST_F(FolderWatchersTest, EmptyFilesAndPipesAreNotFinishedAndNeverBlock) {
    DownloadWatcher watcher(services());
    watcher.start();
    queue.runPending();
    write(downloads + "/empty.bin", "");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here. A
    // watcher that opened it to test it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(downloads + "/pipe").constData(), 0600), 0);
    settle(0.8);
    queue.advance(30);
    EXPECT_TRUE(announced().empty());
    write(downloads + "/empty.bin", "now it has bytes");
    // No settle is needed, as the empty file is still being looked at. One look finds the new size
    // and another finds it unchanged, both within 2.1 s.
    queue.advance(2.1);
    EXPECT_EQ(announced(), std::vector{downloadShown});
}

TEST_F(FolderWatchersTest, TheSwitchRestartsTheWatcher) {
    DownloadWatcher watcher(services());
    watcher.start();
    queue.runPending();
    settings.set(key::catchDownloads, false);
    EXPECT_FALSE(watcher.isWatching());
    write(downloads + "/while-off.zip", "x");
    // Delivers events from the time the switch was off before it is turned on again, so they
    // cannot be mistaken for later activity.
    QCoreApplication::processEvents();
    settings.set(key::catchDownloads, true);
    EXPECT_TRUE(watcher.isWatching());
    write(downloads + "/later.zip", "y");
    settle(0.8);
    queue.advance(1.0);
    EXPECT_EQ(shelved, QList<QUrl>{QUrl::fromLocalFile(downloads + "/later.zip")}); // the file from before is not new

    notifications.post(notice::settingsChanged); // a reset restarts it too
    EXPECT_TRUE(watcher.isWatching());
}

TEST_F(FolderWatchersTest, ANewScreenshotLandsOnTheShelfOnce) {
    ScreenshotWatcher watcher(services());
    watcher.start();
    queue.runPending();
    EXPECT_EQ(watcher.watchedDirectory(), pictures + "/Screenshots");
    write(pictures + "/Screenshots/shot.png", "png bytes");
    write(pictures + "/Screenshots/notes.txt", "not an image");
    // Unlike a download, an image is announced at the first scan, with no further second to
    // settle. The text file adds no announcement.
    settle(0.6);
    EXPECT_EQ(announced(), std::vector{screenshotShown});
    EXPECT_EQ(watcher.lastCatch(), QUrl::fromLocalFile(pictures + "/Screenshots/shot.png"));

    shelfAccepts = false; // already on the shelf: no announcement
    write(pictures + "/Screenshots/again.png", "png bytes");
    settle(0.6);
    EXPECT_TRUE(announced().empty());
    // A refused item leaves lastCatch at the previous accepted file.
    EXPECT_EQ(watcher.lastCatch(), QUrl::fromLocalFile(pictures + "/Screenshots/shot.png"));
}

TEST_F(FolderWatchersTest, ARecordingWaitsUntilStableAndFollowsItsSwitch) {
    ScreenshotWatcher watcher(services());
    watcher.start();
    queue.runPending();
    settings.set(key::catchScreenRecordings, false);
    write(pictures + "/Screenshots/off.mov", "frames");
    settle(0.6);
    queue.advance(2);
    EXPECT_TRUE(shelved.isEmpty());

    settings.set(key::catchScreenRecordings, true);
    write(pictures + "/Screenshots/clip.mp4", "frames");
    settle(0.6);
    EXPECT_TRUE(shelved.isEmpty());
    queue.advance(1.0);
    // The exact list also shows that off.mov, written while the switch was off, is not picked up
    // once it is on again.
    EXPECT_EQ(shelved, QList<QUrl>{QUrl::fromLocalFile(pictures + "/Screenshots/clip.mp4")});
}

TEST_F(FolderWatchersTest, AFolderThatGoesStopsTheWatch) {
    DownloadWatcher watcher(services());
    watcher.start();
    queue.runPending();
    ASSERT_TRUE(QDir(downloads).removeRecursively());
    test::waitFor([&] {
        // The wait handles real events, but work put on the manual queue runs only when asked, so
        // each check runs it too.
        queue.runPending();
        return !watcher.isWatching();
    }, 2.0);
    EXPECT_FALSE(watcher.isWatching());

    DownloadWatcher missing(services());
    missing.start();
    queue.runPending();
    EXPECT_FALSE(missing.isWatching());
    DiagnosticLog::flush();
    const QString log = DiagnosticLog::tail(8192);
    EXPECT_TRUE(log.contains("[downloads] could not watch " + downloads));
    EXPECT_TRUE(log.contains("[downloads] stopped watching " + downloads));
}

TEST_F(FolderWatchersTest, ScreenshotFolderResolution) {
    const QString h = home.path();
    QDir().mkpath(h + "/Spectacle");
    QDir().mkpath(h + "/Gnome Shots");
    QDir().mkpath(h + "/OnlyPictures");
    QDir().mkpath(h + "/Desktop");
    struct Case { const char* name; QString spectaclerc, gnome, pictures, expected; };
    // Each row gives the sources in order of preference. For "a missing folder is passed over",
    // /nowhere and ~/nowhere do not exist, so the result falls to Screenshots inside pictures.
    // NoPictures is deliberately not created, which leaves the desktop.
    for (const Case& c : {
             Case{"spectacle first", "[General]\ndefaultSaveLocation=file://" + h + "/Spectacle\n", h + "/Gnome Shots",
                  pictures, h + "/Spectacle"},
             Case{"spectacle image group with ~", "[ImageSave]\nimageSaveLocation=~/Spectacle\n", "", pictures,
                  h + "/Spectacle"},
             Case{"spectacle in another group is not read", "[GuiConfig]\ndefaultSaveLocation=" + h + "/Spectacle\n",
                  "", "", h + "/Desktop"},
             Case{"gnome next", "", "file://" + h + "/Gnome Shots", pictures, h + "/Gnome Shots"},
             Case{"a missing folder is passed over", "[General]\ndefaultSaveLocation=/nowhere\n", "~/nowhere",
                  pictures, pictures + "/Screenshots"},
             Case{"pictures without Screenshots", "", "", h + "/OnlyPictures", h + "/OnlyPictures"},
             Case{"desktop last", "", "", h + "/NoPictures", h + "/Desktop"},
         }) {
        SCOPED_TRACE(c.name);
        // The braces fill the fields by position, ending with the desktop and the home folder.
        // Home is what turns "~/Spectacle" into a full path.
        EXPECT_EQ(resolveScreenshotFolder({c.spectaclerc, c.gnome, c.pictures, h + "/Desktop", h}), c.expected);
    }
}

} // namespace
} // namespace tw
