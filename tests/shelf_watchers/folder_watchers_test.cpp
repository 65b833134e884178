/*
 * Runs the download and screenshot watchers against real files in a temporary home, with real
 * inotify events but a clock moved by hand. A typical test builds a watcher, calls start(), and
 * runs the queue once for the first look at the folder; files present by then are old. It then
 * writes files, calls settle() to let the events arrive and the delayed scan run, and advances the
 * clock by the second in which a size must hold. Results are read from two places: shelved, filled
 * by the callback in services(), and announced(), which empties a notch's record.
 */
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/linux/inotify_folder_watch.h"
#include "platform/linux/local_file_ops.h"
#include "platform/manual_main_queue.h"
#include "platform/native_names.h"
#include "shelf/download_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "support/child_services.h"
#include "support/fake_desktop_settings.h"
#include "support/memory_defaults_store.h"
#include "support/recording_notches.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

using test::ShownAnnouncement;

class FolderWatchersTest : public ::testing::Test {
protected:
    // Built first, since downloads and pictures below are paths inside it.
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    InotifyFolderWatch folders;
    LocalFileOps files;
    // Two notches, so a test can check that an announcement reaches both.
    test::RecordingNotches notches{2};
    test::FakeDesktopSettings desktop;
    QList<QUrl> shelved;
    // The answer the shelf gives. With false the URL is not recorded, and the watcher is expected
    // to announce nothing.
    bool shelfAccepts = true;
    QString downloads = home.path() + "/Downloads";
    QString pictures = home.path() + "/Pictures";

    FolderWatchersTest() {
        // Files get their creation times from the real clock, so the hand-moved one has to start
        // out equal to it. Tests that run several cases set it again, because advancing the queue
        // leaves it ahead of files made afterwards.
        queue.manualClock().wall = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
        DiagnosticLog::useFile(home.state() + "/watchers.log");
        QDir().mkpath(downloads);
        QDir().mkpath(pictures + "/Screenshots");
    }
    // The callback's result decides about the announcement: true means the URL was taken. It
    // captures this, so a watcher must not outlive the fixture.
    FolderCatcherServices services() {
        return {settings, notifications, queue, folders, files, notches, [this](const QUrl& url) {
                    if (!shelfAccepts) return false;
                    shelved << url;
                    return true;
                }};
    }
    // ASSERT_TRUE needs a void function and on failure leaves just this helper, not the test. The
    // file is closed when f goes out of scope, so the bytes have reached the file system before
    // the caller goes on. Without append an existing file is emptied first.
    static void write(const QString& path, const QByteArray& bytes, bool append = false) {
        QFile f(path);
        ASSERT_TRUE(f.open(append ? QIODevice::Append : QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Lets the folder events arrive, then runs the delayed scan.
    void settle(Seconds scanDelay) {
        // The events arrive in real time, so up to 2 s are allowed, and the first task in the
        // queue ends the wait; one that is already there ends it at once. Running out of time is
        // no failure here, so the caller's checks have to show it. The extra 0.01 s takes the
        // clock past the moment the scan is due.
        test::waitFor([&] { return queue.pendingCount() > 0; }, 2.0);
        QCoreApplication::processEvents();
        queue.advance(scanDelay + 0.01);
    }
    // take() empties the record, so a call returns what came since the one before, and an empty
    // result means nothing new.
    std::vector<ShownAnnouncement> announced(std::size_t notch = 0) { return notches[notch].take(); }
};

// Compared as the single element of a vector, so a second announcement fails a test just as a
// missing one does.
const ShownAnnouncement downloadShown{ShownAnnouncement::expandingView, SneakContentType::download, 1.0,
                                      "arrow.down.circle.fill", 3.0};
const ShownAnnouncement screenshotShown{ShownAnnouncement::expandingView, SneakContentType::screenshot, 1.0,
                                        "camera.viewfinder", 3.0};

// The scan at 0.8 s finds 10 bytes. A second later there are 19, so the wait starts over; 19 again
// after one more second makes the download finished. old.zip was there before the start and is not
// shelved.
TEST_F(FolderWatchersTest, ADownloadIsAnnouncedOnceAfterItsSizeSettled) {
    write(downloads + "/old.zip", "present before");
    DownloadWatcher watcher(services());
    watcher.start();
    EXPECT_FALSE(watcher.isWatching()) << "the first look at the folder waits a turn of the queue";
    queue.runPending();
    ASSERT_TRUE(watcher.isWatching());

    write(downloads + "/new.zip", "first part");
    settle(0.8);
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

// Neither the partial suffix nor a leading dot makes a candidate, however long the size holds. The
// rename brings the file in, and it then goes through the same second of stable size as a file
// written in place.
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

    ASSERT_TRUE(QFile::rename(downloads + "/film.mkv.crdownload", downloads + "/film.mkv"));
    settle(0.8);
    queue.advance(1.0);
    EXPECT_EQ(announced(), std::vector{downloadShown});
    EXPECT_TRUE(shelved.isEmpty()); // "downloadsToShelf" off: announced only
}

// A folder unpacked into Downloads has no size that tells it is complete
// (a folder's own size holds while it fills), so it is no download either.
TEST_F(FolderWatchersTest, EmptyFilesPipesAndFoldersAreNotFinishedAndNeverBlock) {
    DownloadWatcher watcher(services());
    watcher.start();
    queue.runPending();
    write(downloads + "/empty.bin", "");
    // Nobody writes to this pipe, so opening it for reading in the usual way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(downloads + "/pipe").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(downloads + "/unpacked"));
    write(downloads + "/unpacked/inside.txt", "bytes");
    settle(0.8);
    queue.advance(30);
    EXPECT_TRUE(announced().empty());
    write(downloads + "/empty.bin", "now it has bytes");
    // No folder event is waited for: the size check, still running after 30 s, has to see the
    // change. One check finds 16 bytes instead of 0 and the next finds 16 again, hence two seconds
    // and a little.
    queue.advance(2.1);
    EXPECT_EQ(announced(), std::vector{downloadShown});
}

// Writes into a file of the folder are not folder events: a download that
// finishes while another is still being written is announced on time.
TEST_F(FolderWatchersTest, ADownloadFinishedBesideALongOneIsAnnouncedOnTime) {
    DownloadWatcher watcher(services());
    watcher.start();
    queue.runPending();
    QFile big(downloads + "/big.iso.part");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    write(downloads + "/small.pdf", "a small file");
    ASSERT_TRUE(test::waitFor([&] { return queue.pendingCount() > 0; }, 2.0));
    const QByteArray chunk(64 * 1024, 'x');
    // 20 steps of 0.1 s make 2 s, and small.pdf needs 1.8: the scan at 0.8 and a stable size one
    // second later. If each chunk put the scan off again, its 0.8 s would never run out between
    // two steps.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(big.write(chunk), chunk.size());
        ASSERT_TRUE(big.flush());
        QCoreApplication::processEvents();
        queue.advance(0.1);
    }
    EXPECT_EQ(announced(), std::vector{downloadShown}) << "0.8 s scan delay and 1 s of stable size, within 2 s";
    EXPECT_EQ(shelved, QList<QUrl>{QUrl::fromLocalFile(downloads + "/small.pdf")});
}

// A browser keeps an empty file under the final name while the partial file
// grows beside it, then renames the partial file over it: however long that
// takes, the download is announced once when it lands.
TEST_F(FolderWatchersTest, ADownloadLandingOnItsEmptyPlaceholderIsAnnouncedOnce) {
    struct Case {
        const char* name;
        // After 700 s the empty file is no longer checked, so the rename alone must bring it back.
        // After 30 s it still is, and the rename must not lead to a second announcement.
        Seconds downloading;
    };
    for (const Case& c : {Case{"longer than the size checks last", 700}, Case{"while still followed", 30}}) {
        SCOPED_TRACE(c.name);
        queue.manualClock().wall = double(QDateTime::currentMSecsSinceEpoch()) / 1000; // files are born now
        // The seconds are part of the name because both cases share the folder: film-700.mkv is
        // still there when film-30.mkv is made.
        const QString name = QStringLiteral("film-%1.mkv").arg(int(c.downloading));
        const QString final = downloads + "/" + name;
        DownloadWatcher watcher(services());
        watcher.start();
        queue.runPending();
        write(final, "");
        write(final + ".part", "first bytes");
        settle(0.8);
        queue.advance(c.downloading);
        EXPECT_TRUE(announced().empty());

        write(final + ".part", " and the rest", true);
        // QFile::rename refuses a target that exists, so the POSIX call is used, which replaces
        // the empty file in one step.
        ASSERT_EQ(::rename(QFile::encodeName(final + ".part").constData(), QFile::encodeName(final).constData()), 0);
        settle(0.8);
        queue.advance(2.0);
        EXPECT_EQ(announced(), std::vector{downloadShown});
        EXPECT_EQ(shelved, QList<QUrl>{QUrl::fromLocalFile(final)});
        queue.advance(10);
        EXPECT_TRUE(announced().empty());
        shelved.clear();
    }
}

TEST_F(FolderWatchersTest, TheSwitchRestartsTheWatcher) {
    DownloadWatcher watcher(services());
    watcher.start();
    queue.runPending();
    // The switch acts within set(): isWatching() changes with no turn of the queue in between,
    // unlike after start().
    settings.set(key::catchDownloads, false);
    EXPECT_FALSE(watcher.isWatching());
    write(downloads + "/while-off.zip", "x");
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
    ScreenshotWatcher watcher(services(), desktop);
    watcher.start();
    queue.runPending();
    EXPECT_EQ(watcher.watchedDirectory(), pictures + "/Screenshots");
    write(pictures + "/Screenshots/shot.png", "png bytes");
    write(pictures + "/Screenshots/notes.txt", "not an image");
    // An image needs no second of stable size: the scan at 0.6 s already shelves it.
    settle(0.6);
    EXPECT_EQ(announced(), std::vector{screenshotShown});
    EXPECT_EQ(watcher.lastCatch(), QUrl::fromLocalFile(pictures + "/Screenshots/shot.png"));

    shelfAccepts = false; // already on the shelf: no announcement
    write(pictures + "/Screenshots/again.png", "png bytes");
    settle(0.6);
    EXPECT_TRUE(announced().empty());
    // A file the shelf refuses does not become the last catch either.
    EXPECT_EQ(watcher.lastCatch(), QUrl::fromLocalFile(pictures + "/Screenshots/shot.png"));
}

TEST_F(FolderWatchersTest, ARecordingWaitsUntilStableAndFollowsItsSwitch) {
    ScreenshotWatcher watcher(services(), desktop);
    watcher.start();
    queue.runPending();
    // Turned off while the watcher runs. off.mov is not made up for later: once the switch is on
    // again, only clip.mp4 is shelved.
    settings.set(key::catchScreenRecordings, false);
    write(pictures + "/Screenshots/off.mov", "frames");
    settle(0.6);
    queue.advance(2);
    EXPECT_TRUE(shelved.isEmpty());

    settings.set(key::catchScreenRecordings, true);
    write(pictures + "/Screenshots/clip.mp4", "frames");
    settle(0.6);
    // The scan only notes the recording's size. The check a second later finds it unchanged and
    // shelves the file.
    EXPECT_TRUE(shelved.isEmpty());
    queue.advance(1.0);
    EXPECT_EQ(shelved, QList<QUrl>{QUrl::fromLocalFile(pictures + "/Screenshots/clip.mp4")});
}

// A file whose name is the given bytes, inside `folder`.
QString writeRaw(const QString& folder, const QByteArray& name, const QByteArray& bytes) {
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0) << path.constData();
    EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
    return nativeNames::decode(path);
}

// Names that are not UTF-8 (a Latin-1 "é", a stray byte) are caught under
// the very bytes the file system holds, so the shelf finds the file.
TEST_F(FolderWatchersTest, NamesThatAreNotUtf8AreCaughtAsTheFileSystemGivesThem) {
    DownloadWatcher downloadsWatcher(services());
    ScreenshotWatcher screenshots(services(), desktop);
    downloadsWatcher.start();
    screenshots.start();
    queue.runPending();

    const QString download = writeRaw(downloads, "bad\xff.bin", "bytes");
    const QString shot = writeRaw(pictures + "/Screenshots", "caf\xe9.png", "png bytes");
    // One settle serves both watchers: 0.8 s covers the screenshot scan at 0.6 as well as the
    // download scan. The download then needs its second of stable size, which is why the
    // screenshot is announced first.
    settle(0.8);
    queue.advance(1.0);
    ASSERT_EQ(shelved.size(), 2);
    EXPECT_EQ(QSet<QUrl>(shelved.begin(), shelved.end()),
              (QSet<QUrl>{nativeNames::fileUrl(download), nativeNames::fileUrl(shot)}));
    for (const QUrl& url : shelved) EXPECT_EQ(files.kind(nativeNames::localPath(url)), FileKind::regular);
    EXPECT_EQ(nativeNames::encode(nativeNames::localPath(*screenshots.lastCatch())),
              QFile::encodeName(pictures) + "/Screenshots/caf\xe9.png");
    // %E9 is the single byte the file system holds. Had the name been converted to UTF-8, the URL
    // would carry %C3%A9 and point to a different file.
    EXPECT_EQ(screenshots.lastCatch()->toEncoded(), QUrl::fromLocalFile(pictures).toEncoded() + "/Screenshots/caf%E9.png");
    EXPECT_EQ(nativeNames::encode(nativeNames::localPath(*downloadsWatcher.lastDownload())),
              QFile::encodeName(downloads) + "/bad\xff.bin");
    EXPECT_EQ(announced(), (std::vector{screenshotShown, downloadShown}));
}

// Only regular files are screenshots: a pipe (which would block whoever
// reads it), a link to one and a link that loops are passed over.
TEST_F(FolderWatchersTest, OnlyRegularFilesAreCaughtAsScreenshots) {
    // The names below all look like screenshots and end in .png, so only the kind of file can rule
    // one out.
    ScreenshotWatcher watcher(services(), desktop);
    watcher.start();
    queue.runPending();
    const QString folder = pictures + "/Screenshots";
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/Screenshot fifo.png").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(folder + "/Screenshot fifo.png", folder + "/Screenshot to fifo.png"));
    // This link points to itself, so resolving it fails and never reaches a file.
    ASSERT_TRUE(QFile::link(folder + "/Screenshot loop.png", folder + "/Screenshot loop.png"));
    // Makes a socket file with no server behind it. On Linux mknod needs no special rights for
    // this kind.
    ASSERT_EQ(::mknod(QFile::encodeName(folder + "/Screenshot socket.png").constData(), S_IFSOCK | 0600, 0), 0);
    write(folder + "/Screenshot real.png", "png bytes");
    settle(0.6);
    EXPECT_EQ(shelved, QList<QUrl>{QUrl::fromLocalFile(folder + "/Screenshot real.png")});
    EXPECT_EQ(announced(), std::vector{screenshotShown});
}

// A fresh account: Pictures has no Screenshots folder yet and stands in for it.
class FreshPicturesTest : public FolderWatchersTest {
protected:
    // Runs after the fixture's constructor has made Pictures/Screenshots and removes it before the
    // watcher is built; otherwise the watcher would settle there and not on Pictures.
    void SetUp() override {
        ASSERT_TRUE(QDir(pictures + "/Screenshots").removeRecursively());
        watcher = std::make_unique<ScreenshotWatcher>(services(), desktop);
        watcher->start();
        queue.runPending();
        ASSERT_EQ(watcher->watchedDirectory(), pictures);
    }
    // A member of the derived class, so it is destroyed before the queue, settings and folder
    // watch of the base that it works with.
    std::unique_ptr<ScreenshotWatcher> watcher;
};

// The first screenshot makes Pictures/Screenshots after the watcher settled
// on Pictures: it moves there and misses nothing.
TEST_F(FreshPicturesTest, AScreenshotsFolderThatAppearsLaterIsFollowed) {
    ASSERT_TRUE(QDir().mkpath(pictures + "/Screenshots"));
    const QString first = pictures + "/Screenshots/Screenshot from 2026-01-31 09-00-00.png";
    // The file can be there before the watcher has moved to the new folder. No event from that
    // folder then tells of it, so it must be found by looking through what the folder already
    // holds.
    write(first, "png bytes");
    settle(0.6);
    queue.advance(1.0);
    EXPECT_EQ(watcher->watchedDirectory(), pictures + "/Screenshots");
    EXPECT_EQ(shelved, QList<QUrl>{QUrl::fromLocalFile(first)});
    EXPECT_EQ(announced(), std::vector{screenshotShown});

    const QString second = pictures + "/Screenshots/Screenshot from 2026-01-31 09-05-00.png";
    write(second, "png bytes");
    settle(0.6);
    EXPECT_EQ(shelved, (QList<QUrl>{QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
}

// Pictures holds every image the user saves: while it stands in for a
// screenshot folder, only names the screenshot tools give are caught.
TEST_F(FreshPicturesTest, OnlyScreenshotNamesAreCaughtInPictures) {
    const QStringList shots{"Screenshot from 2026-01-31 09-00-00.png", "Screenshot_20260131_090000.png",
                            "2026-01-31-090000_1920x1080_scrot.png"};
    // The two added names are images too, so only the rule about names keeps them out.
    for (const QString& name : shots + QStringList{"holiday.jpg", "logo.png"}) write(pictures + "/" + name, "bytes");
    settle(0.6);
    QStringList caught;
    for (const QUrl& url : shelved) caught << url.fileName();
    // Sorted because the order of catching does not matter here. Joining the lists makes a failure
    // print both in full.
    caught.sort();
    QStringList expected = shots;
    expected.sort();
    EXPECT_EQ(caught.join(" | "), expected.join(" | "));
}

// A folder that is not there yet (no xdg-user-dirs: the browser makes
// Downloads with its first download) is waited for through the nearest
// folder above it, watched once it appears, and waited for again when it goes.
TEST_F(FolderWatchersTest, AFolderMadeLaterIsWatchedAndWaitedForAgainWhenItGoes) {
    struct Case {
        const char* name;
        QString folder;
        QString userDirs; // user-dirs.dirs, "" for none
        bool screenshots = false;
    };
    // In the second case deep and er are missing as well, so the nearest folder that exists is the
    // home folder, two levels above the one to be watched.
    for (const Case& c : {Case{"Downloads", downloads, ""},
                          Case{"Downloads two folders down", home.path() + "/deep/er/Downloads",
                               "XDG_DOWNLOAD_DIR=\"$HOME/deep/er/Downloads\"\n"},
                          Case{"the Desktop for screenshots", home.path() + "/Desktop", "", true}}) {
        SCOPED_TRACE(c.name);
        queue.manualClock().wall = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
        // The fixture made both folders. Downloads would leave nothing to wait for, and Pictures
        // would be chosen ahead of the Desktop.
        ASSERT_TRUE(QDir(downloads).removeRecursively());
        ASSERT_TRUE(QDir(pictures).removeRecursively());
        QDir().mkpath(home.config());
        write(home.config() + "/user-dirs.dirs", c.userDirs.toUtf8());
        std::unique_ptr<FolderCatcher> watcher;
        if (c.screenshots) watcher = std::make_unique<ScreenshotWatcher>(services(), desktop);
        else watcher = std::make_unique<DownloadWatcher>(services());
        int changes = 0;
        QObject::connect(watcher.get(), &FolderCatcher::changed, [&] { ++changes; });
        watcher->start();
        queue.runPending();
        EXPECT_FALSE(watcher->isWatching());
        EXPECT_EQ(watcher->waitingFor(), c.folder);
        EXPECT_GT(changes, 0);
        DiagnosticLog::flush();
        EXPECT_TRUE(DiagnosticLog::tail(8192).contains("waiting for " + c.folder + " to be created"));

        // Events need real time, up to 5 s, but the clock is not advanced: runPending() lets the
        // watcher move on while the second of stable size is left to the advance below.
        const auto until = [&](const std::function<bool()>& condition) {
            return test::waitFor([&] {
                QCoreApplication::processEvents();
                queue.runPending();
                return condition();
            }, 5.0);
        };
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "made" : "made again");
            ASSERT_TRUE(QDir().mkpath(c.folder));
            // The suffix suits both watchers. first-0.png is no name a screenshot tool gives, but
            // that rule holds for Pictures and not for the Desktop. A new name in round two keeps
            // the two catches apart.
            const QString file = c.folder + QStringLiteral("/first-%1.png").arg(round);
            write(file, "bytes");
            ASSERT_TRUE(until([&] { return watcher->isWatching(); }));
            EXPECT_EQ(watcher->waitingFor(), std::nullopt);
            // The file was written before isWatching() turned true and still counts as new, unlike
            // old.zip in the first test, whose folder was there from the start.
            queue.advance(1.0);
            EXPECT_EQ(shelved, QList<QUrl>{QUrl::fromLocalFile(file)}) << "what came with the folder is new";
            EXPECT_EQ(announced(), std::vector{c.screenshots ? screenshotShown : downloadShown});
            shelved.clear();

            ASSERT_TRUE(QDir(c.folder).removeRecursively());
            ASSERT_TRUE(until([&] { return watcher->waitingFor() == c.folder; }));
            EXPECT_FALSE(watcher->isWatching());
        }
        // Has to go before the folders are made again, or it would react to them. It also has to
        // go before changes does: the connected lambda holds that by reference, and being declared
        // later it would be destroyed first.
        watcher.reset();
        QFile::remove(home.config() + "/user-dirs.dirs");
        // Puts back what the fixture made, since the next case begins by asserting that both can
        // be removed.
        QDir().mkpath(downloads);
        QDir().mkpath(pictures + "/Screenshots");
    }
    DiagnosticLog::flush();
    EXPECT_TRUE(DiagnosticLog::tail(65536).contains("[downloads] stopped watching " + downloads));
}

// Downloads that settle together (an archive unpacked into the folder) share
// one timer, are each shelved and are announced once, by the newest.
TEST_F(FolderWatchersTest, ABurstOfDownloadsIsAnnouncedOnceByItsNewest) {
    DownloadWatcher watcher(services());
    watcher.start();
    queue.runPending();
    double newestOther = 0;
    for (int i = 0; i < 100; ++i) {
        const QString path = downloads + QStringLiteral("/part-%1.txt").arg(i);
        write(path, "bytes");
        newestOther = std::max(newestOther, files.creationTime(path).value_or(0));
    }
    const QString newest = downloads + "/newest.txt";
    // Files made in quick succession can share a creation time, and a tie would leave open which
    // is newest. So the file is removed and written again until its time is later: with the others
    // at 12.004, a first try at 12.004 is thrown away and one at 12.008 is kept. If the removal
    // fails, the loop ends too. Without creation times both sides stay 0 and the assertion fails
    // after 5 s.
    ASSERT_TRUE(test::waitFor([&] {
        write(newest, "bytes");
        return files.creationTime(newest).value_or(0) > newestOther || !QFile::remove(newest);
    }, 5.0));
    settle(0.8);
    EXPECT_EQ(queue.pendingCount(), 1) << "one timer for every size check";
    queue.advance(1.0);
    EXPECT_EQ(shelved.size(), 101);
    EXPECT_EQ(announced(), std::vector{downloadShown});
    EXPECT_EQ(announced(1), std::vector{downloadShown});
    EXPECT_EQ(watcher.lastDownload(), QUrl::fromLocalFile(newest));
    EXPECT_EQ(queue.pendingCount(), 0) << "an idle watcher arms nothing";
}

// A folder that gains more files at once than one turn of the queue looks
// at (an archive of thousands unpacked) is looked at over several turns:
// every file is still shelved once, the burst announced once.
TEST_F(FolderWatchersTest, AFolderThatGainedThousandsOfFilesCatchesEachOnce) {
    DownloadWatcher watcher(services());
    watcher.start();
    queue.runPending();
    // In this test the name stands for the number of files and hides the fixture's file
    // operations.
    const int files = 1000;
    for (int i = 0; i < files; ++i) write(downloads + QStringLiteral("/unpacked-%1.txt").arg(i), "bytes");
    settle(0.8);
    queue.advance(1.0);
    ASSERT_EQ(shelved.size(), files);
    // The set drops duplicates, so 1000 in both the list and the set means that no file is missing
    // and none came twice.
    EXPECT_EQ(QSet<QUrl>(shelved.begin(), shelved.end()).size(), files) << "each file once";
    EXPECT_EQ(announced(), std::vector{downloadShown});
    EXPECT_EQ(queue.pendingCount(), 0) << "an idle watcher arms nothing";
}

TEST_F(FolderWatchersTest, ScreenshotFolderResolution) {
    const QString h = home.path();
    // A candidate that does not exist is passed over, so the folders expected below have to be
    // made. NoPictures is left out for the last case.
    QDir().mkpath(h + "/Spectacle");
    QDir().mkpath(h + "/Gnome Shots");
    QDir().mkpath(h + "/OnlyPictures");
    QDir().mkpath(h + "/Desktop");
    struct Case {
        const char* name;
        QString spectaclerc, gnome, pictures, expected;
        bool isPictures = false;
    };
    // The cases go down the order of preference: Spectacle, GNOME, Pictures/Screenshots, Pictures
    // itself, Desktop. A pictures value of the home folder, even with a slash at the end, leads to
    // the Desktop, so the whole home folder is not watched. isPictures is true just where Pictures
    // itself is the result, the situation in which names are filtered.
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
             Case{"pictures without Screenshots", "", "", h + "/OnlyPictures", h + "/OnlyPictures", true},
             Case{"pictures switched off names the home folder", "", "", h + "/", h + "/Desktop"},
             Case{"desktop last", "", "", h + "/NoPictures", h + "/Desktop"},
         }) {
        SCOPED_TRACE(c.name);
        const ScreenshotFolder found =
            resolveScreenshotFolder({c.spectaclerc, c.gnome, c.pictures, h + "/Desktop", h}, files);
        EXPECT_EQ(found.path, c.expected);
        EXPECT_EQ(found.isPictures, c.isPictures);
    }

    // The live lookup takes the pictures folder from the user dirs, so a localised one is found.
    QDir().mkpath(h + "/Bilder/Screenshots");
    QDir().mkpath(home.config());
    write(home.config() + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    // Nothing is set for GNOME yet, so the lookup gets as far as the pictures folder.
    EXPECT_EQ(ScreenshotWatcher::screenshotDirectory(desktop, files), h + "/Bilder/Screenshots");
    // GNOME Screenshot's folder, read through the desktop's settings, comes before it.
    desktop.strings[{"org.gnome.gnome-screenshot", "auto-save-directory"}] = "file://" + h + "/Gnome Shots";
    EXPECT_EQ(ScreenshotWatcher::screenshotDirectory(desktop, files), h + "/Gnome Shots");
}

TEST(ScreenshotNames, AreTheNamesTheCommonToolsGive) {
    for (const char* name : {"Screenshot from 2026-01-31 09-00-00.png", "Screenshot_20260131_090000.png",
                             "Screenshot at 2026-01-31 09-00-00.png", "Screencast_20260131_090000.mp4",
                             "Bildschirmfoto vom 2026-01-31 09-00-00.png", "Capture d’écran du 2026-01-31 09-00-00.png",
                             "Снимок экрана от 2026-01-31 09-00-00.png", "2026-01-31-090000_1920x1080_scrot.png",
                             "2026-01-31-090000_1920x1080_scrot_001.png", "20260131_09h00m00s_grim.png",
                             "ksnip_20260131-090000.png", "2026-01-31_09-00.png", "2026-01-31_09-00_1.png"})
        EXPECT_TRUE(isScreenshotName(QString::fromUtf8(name))) << name;
    // A date alone is not enough: 2026-01-31.png fails where 2026-01-31_09-00.png passes. Camera
    // names carry a date and a time but a prefix of their own. scrotum.png and grimace.png merely
    // begin with the letters of scrot and grim, so those must stand as separate words.
    for (const char* name : {"holiday.jpg", "IMG_20260131_090000.jpg", "PXL_20260131_090000123.jpg", "logo.png",
                             "2026-01-31.png", "scrotum.png", "grimace.png"})
        EXPECT_FALSE(isScreenshotName(QString::fromUtf8(name))) << name;
}

} // namespace
} // namespace tw
