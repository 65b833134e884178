/*
 * Runs the shelf's operations on items, from renaming and sending to expiry and thumbnails,
 * against real files under the fixture's home folder. A test typically adds a file, acts through
 * the shelf, then compares what is on disk with the item list and the log. Time passes only as the
 * test moves the fixture's queue, so expiry can be checked to the second. Reading the log also
 * empties it, which is why some tests call logLines() and drop the result before the step they
 * check.
 */
#include "support/shelf_fixture.h"

#include <QTemporaryDir>
#include <sys/stat.h>

namespace tw::test {
namespace {

class ShelfOperations : public ShelfFixture {
protected:
    // Returns the id of the front item, which relies on the shelf putting each new item first.
    QUuid addUserFile(const QString& relative) {
        EXPECT_TRUE(shelf->add(url(userFile(relative)), false));
        return shelf->items().front().id;
    }
};

// For a refused rename, resultName is the old name, so the same assertions serve both outcomes.
struct RenameCase {
    const char* name;
    QString newName;
    bool expected;
    QString resultName;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class Renames : public ShelfOperations, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(Renames, RenameInPlace) {
    const RenameCase& c = GetParam();
    // A neighbour in the same folder, there for the "taken" case to collide with.
    userFile("docs/Taken.pdf");
    const QUuid id = addUserFile("docs/Report.pdf");
    EXPECT_EQ(shelf->rename(id, c.newName), c.expected);
    const ShelfItem* item = shelf->item(id);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, c.resultName);
    // The folder must stay the same whatever was typed: "../../evil" loses its slashes to hyphens
    // and becomes an odd name inside docs, not a path out of it.
    EXPECT_EQ(item->path(), home.path() + "/docs/" + c.resultName);
    EXPECT_TRUE(QFile::exists(item->path()));
    EXPECT_LE(item->name.toUtf8().size(), 255);
    // A name that is blank, unchanged or taken is refused without this log line, which is kept for
    // a move that was tried and failed.
    EXPECT_TRUE(logLines().filter("rename failed").isEmpty());
}

// The typed name is trimmed, and the old extension is added unless it brings its own. So "Report"
// comes out as "Report.pdf", the name it already has, and counts as no rename. In "v1.2 draft" the
// text after the dot holds a space, so it is no extension and ".pdf" is added. For the long name,
// 251 letters plus ".pdf" make 255 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Renames,
    ::testing::Values(RenameCase{"keeps_extension", "  Summary \n", true, "Summary.pdf"},
                      RenameCase{"own_extension", "Summary.txt", true, "Summary.txt"},
                      RenameCase{"same_file", "Report", false, "Report.pdf"},
                      RenameCase{"same_name", "Report.pdf", false, "Report.pdf"},
                      RenameCase{"blank", " \t ", false, "Report.pdf"},
                      RenameCase{"taken", "Taken", false, "Report.pdf"},
                      RenameCase{"slash", "a/b", true, "a-b.pdf"},
                      RenameCase{"parent_path_stays_in_folder", "../../evil", true, "..-..-evil.pdf"},
                      RenameCase{"dots_between_words", "v1.2 draft", true, "v1.2 draft.pdf"},
                      RenameCase{"dot_dot", "..", false, "Report.pdf"},
                      RenameCase{"too_long", QString(300, 'n'), true, QString(251, 'n') + ".pdf"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ShelfOperations, RenameFailureIsLogged) {
    const QUuid id = addUserFile("a.txt");
    // Makes the move itself fail after the new name has been accepted, so the error text reaches
    // the log. An unknown id, below, simply returns false.
    files.failMoves = true;
    EXPECT_FALSE(shelf->rename(id, "b"));
    EXPECT_TRUE(logLines().contains("rename failed: Permission denied"));
    EXPECT_FALSE(shelf->rename(QUuid::createUuid(), "b"));
}

TEST_F(ShelfOperations, RenamedItemIsRestoredUnderItsNewName) {
    const QUuid id = addUserFile("a.txt");
    ASSERT_TRUE(shelf->rename(id, "b"));
    restart();
    EXPECT_EQ(itemNames(), QStringList{"b.txt"});
}

TEST_F(ShelfOperations, SendCopiesOrMovesUnderAFreeName) {
    const QString target = home.path() + "/target";
    userFile("target/a.txt", "old");
    userFile("target/a 1.txt", "old");
    const QUuid id = addUserFile("a.txt");
    // Drops the lines logged while adding, so the exact comparison at the end sees the two sends
    // alone.
    logLines();

    // With true the original and its item stay; with false both go. "a.txt" and "a 1.txt" exist in
    // the target, so the copy becomes "a 2.txt" and the move after it "a 3.txt". Neither old file
    // is overwritten.
    ASSERT_TRUE(shelf->send(id, target, true));
    EXPECT_EQ(read(target + "/a 2.txt"), "data");
    EXPECT_TRUE(shelf->item(id));
    EXPECT_TRUE(QFile::exists(home.path() + "/a.txt"));

    ASSERT_TRUE(shelf->send(id, target + "/", false));
    EXPECT_EQ(read(target + "/a 3.txt"), "data");
    EXPECT_FALSE(shelf->item(id));
    EXPECT_FALSE(QFile::exists(home.path() + "/a.txt"));
    // The log gives the item's own name, not the numbered one it got, and the slash at the end of
    // the second target does not change the folder's name.
    EXPECT_EQ(logLines(), (QStringList{"sent a.txt to target", "sent a.txt to target"}));
}

TEST_F(ShelfOperations, SendingAMadeFileAwayKeepsIt) {
    ClipboardSnapshot text;
    text.text = "keep me";
    ASSERT_TRUE(shelf->addContents(text));
    // This has to be a copy: sending the item away takes it off the shelf, and its name is still
    // needed afterwards.
    const ShelfItem made = shelf->items().front();
    QDir().mkpath(home.path() + "/out");
    ASSERT_TRUE(shelf->send(made.id, home.path() + "/out", false));
    // Removing an item the shelf made normally deletes its file, so a move must hand the file over
    // before the item goes.
    EXPECT_EQ(read(home.path() + "/out/" + made.name), "keep me");
    EXPECT_TRUE(shelf->items().empty());
}

// A file the shelf made is private to the shelf; sent to a folder it is the
// user's, with the mode any new file there gets. The user's own files keep
// theirs.
TEST_F(ShelfOperations, SentMadeFilesGetTheModeOfANewFile) {
    // Pins the process's umask so that a new file gets 0666 less 022, which is 0644, whatever the
    // machine's setting. The destructor puts the old value back even when an ASSERT leaves the
    // test early.
    struct Umask {
        mode_t old = ::umask(022);
        ~Umask() { ::umask(old); }
    } umask;
    const QString out = home.path() + "/out";
    QDir().mkpath(out);
    // A failed stat gives 0, which matches none of the expected modes, so a missing file fails the
    // check too.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    for (const bool keepingOriginal : {true, false}) {
        SCOPED_TRACE(keepingOriginal ? "copied" : "moved");
        ClipboardSnapshot text;
        text.text = keepingOriginal ? "copied" : "moved";
        ASSERT_TRUE(shelf->addContents(text));
        const ShelfItem made = shelf->items().front();
        EXPECT_EQ(modeOf(made.path()), 0600u);
        ASSERT_TRUE(shelf->send(made.id, out, keepingOriginal));
        EXPECT_EQ(modeOf(out + "/" + made.name), 0644u);
        // Giving the copy its new mode must not loosen the shelf's own file.
        if (keepingOriginal) {
            EXPECT_EQ(modeOf(made.path()), 0600u);
        }
    }
    // This 0600 was the user's choice, so the copy must carry it over and not get the 0644 of a
    // made file.
    const QString mine = userFile("private.txt");
    ASSERT_TRUE(QFile::setPermissions(mine, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(shelf->add(url(mine), false));
    ASSERT_TRUE(shelf->send(shelf->items().front().id, out, true));
    EXPECT_EQ(modeOf(out + "/private.txt"), 0600u);
}

TEST_F(ShelfOperations, FolderIsNeverCopiedIntoItself) {
    userFile("Projects/notes.txt");
    QDir().mkpath(home.path() + "/Projects/Archive");
    QDir().mkpath(home.path() + "/Projects2");
    ASSERT_TRUE(shelf->add(url(home.path() + "/Projects"), false));
    const QUuid id = shelf->items().front().id;
    logLines();
    // Archive lies inside Projects, so a copy would keep meeting its own output. It is refused
    // before anything is created there.
    EXPECT_FALSE(shelf->send(id, home.path() + "/Projects/Archive", true));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Projects/Archive/Projects"));
    EXPECT_EQ(logLines(), QStringList{"send failed: Invalid argument"});

    // Projects2 only begins with the same letters. A plain prefix test without the separator would
    // refuse it by mistake.
    EXPECT_TRUE(shelf->send(id, home.path() + "/Projects2", true));
    // The folder's own parent is an allowed target. "Projects" is taken there, so the copy becomes
    // "Projects 1".
    EXPECT_TRUE(shelf->send(id, home.path(), true));
    EXPECT_EQ(read(home.path() + "/Projects 1/notes.txt"), "data");
}

// A link to a folder, moved to another file system, stays a link and
// leaves the folder it points to alone.
TEST_F(ShelfOperations, MovingALinkAcrossFileSystemsMovesTheLink) {
    QTemporaryDir other(QStringLiteral("/dev/shm/tarnwick-shelf-XXXXXX"));
    // A rename cannot cross file systems, so the move has to recreate the link and remove the old
    // one. The device numbers prove that the two folders really are on different file systems;
    // otherwise the test would pass through a plain rename and show nothing.
    struct stat here, there;
    if (!other.isValid() || ::stat(QFile::encodeName(home.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    const QString real = QFileInfo(userFile("Photos/one.jpg")).absolutePath();
    const QString link = home.path() + "/Photos link";
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(shelf->add(url(link), false));

    EXPECT_TRUE(shelf->send(shelf->items().front().id, other.path(), false));
    EXPECT_TRUE(QFileInfo(other.path() + "/Photos link").isSymLink());
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    // Would fail if the move had followed the link and removed the folder's contents after copying
    // them.
    EXPECT_EQ(read(real + "/one.jpg"), "data");
    EXPECT_TRUE(shelf->items().empty());
}

// Folder addresses may end in "/": the name is still the folder's, and a
// send or rename aims beside it, not inside.
TEST_F(ShelfOperations, AFolderAddressEndingInASlashKeepsItsName) {
    userFile("Photos/one.jpg");
    QDir().mkpath(home.path() + "/Backup");
    ASSERT_TRUE(shelf->add(QUrl::fromLocalFile(home.path() + "/Photos/"), false));
    EXPECT_EQ(shelf->items().front().name, "Photos");
    // The same address with its slash must still be recognised as a duplicate.
    EXPECT_FALSE(shelf->add(QUrl::fromLocalFile(home.path() + "/Photos/"), false));
    EXPECT_TRUE(logLines().contains("rejected, already on the shelf: Photos"));

    const QUuid id = shelf->items().front().id;
    EXPECT_TRUE(shelf->send(id, home.path() + "/Backup/", true));
    EXPECT_EQ(read(home.path() + "/Backup/Photos/one.jpg"), "data");
    EXPECT_TRUE(logLines().contains("sent Photos to Backup"));
    EXPECT_TRUE(shelf->rename(id, "Pictures"));
    // Joining the new name to the address as it stands would have aimed at Photos/Pictures, inside
    // the folder being renamed.
    EXPECT_TRUE(QFileInfo(home.path() + "/Pictures/one.jpg").isFile());
    EXPECT_EQ(shelf->item(id)->name, "Pictures");
}

TEST_F(ShelfOperations, PipesAndSocketsAreNeverOpened) {
    // A pipe is refused when added; one that took an item's file's place later is met here.
    const QString pipe = userFile("pipe");
    ASSERT_TRUE(shelf->add(url(pipe), false));
    const QUuid pipeItem = shelf->items().front().id;
    // Swaps the file for a pipe at the same path, so the item passed the check on adding and only
    // the send can notice the change.
    ASSERT_TRUE(QFile::remove(pipe));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    logLines();
    // Each of these would block for ever on an open of the pipe.
    EXPECT_FALSE(shelf->send(pipeItem, home.path() + "/Backup", true));
    QDir().mkpath(home.path() + "/Backup");
    EXPECT_FALSE(shelf->send(pipeItem, home.path() + "/Backup", true));
    EXPECT_FALSE(shelf->send(pipeItem, home.path() + "/Backup", false));
    EXPECT_TRUE(logLines().contains("send failed: pipe is a named pipe, not a file, folder or link"));
    EXPECT_TRUE(shelf->item(pipeItem));

    // Inside a folder: left out and logged, the rest is copied.
    userFile("Project/notes.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.path() + "/Project/fifo").constData(), 0600), 0);
    ASSERT_TRUE(shelf->add(url(home.path() + "/Project"), false));
    // Still succeeds although the pipe is left out: a skipped entry inside a folder does not fail
    // the whole send.
    EXPECT_TRUE(shelf->send(shelf->items().front().id, home.path() + "/Backup", true));
    EXPECT_EQ(read(home.path() + "/Backup/Project/notes.txt"), "data");
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Backup/Project/fifo"));
    EXPECT_TRUE(logLines().contains("send skipped " + home.path() + "/Project/fifo (named pipe)"));
}

TEST_F(ShelfOperations, LinksInsideACopiedFolderStayAsTheyAre) {
    userFile("Site/index.html");
    ASSERT_TRUE(QFile::link("index.html", home.path() + "/Site/home.html"));
    ASSERT_TRUE(QFile::link("/etc/hostname", home.path() + "/Site/host"));
    QDir().mkpath(home.path() + "/Backup");
    ASSERT_TRUE(shelf->add(url(home.path() + "/Site"), false));
    EXPECT_TRUE(shelf->send(shelf->items().front().id, home.path() + "/Backup", true));
    // Qt reports a relative link's target as an absolute path, resolved from where the link lies.
    // Pointing into Backup therefore shows that the link still says "index.html"; one rewritten to
    // the original would point into Site.
    EXPECT_EQ(QFile::symLinkTarget(home.path() + "/Backup/Site/home.html"), home.path() + "/Backup/Site/index.html");
    EXPECT_EQ(QFileInfo(home.path() + "/Backup/Site/host").symLinkTarget(), "/etc/hostname");
}

TEST_F(ShelfOperations, SendFailures) {
    const QUuid id = addUserFile("a.txt");
    logLines();
    EXPECT_FALSE(shelf->send(id, home.path() + "/no/such/folder", true));
    EXPECT_FALSE(shelf->send(QUuid::createUuid(), home.path(), true));
    const auto lines = logLines();
    // Only the missing folder is logged. An id that is not on the shelf is refused silently.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("send failed: ")) << lines[0].toStdString();
    EXPECT_TRUE(shelf->item(id));
}

TEST_F(ShelfOperations, ItemsExpireOnTheTickAfterTheirAge) {
    settings.set(key::shelfExpiryHours, 1);
    const QUuid id = addUserFile("a.txt");
    logLines();
    queue.advance(3600);  // the tick at 3600 s sees an age of exactly one hour
    EXPECT_TRUE(shelf->item(id));
    // Ticks come every 300 seconds and an item goes only when it is older than the limit. At 3600
    // seconds the age equals the limit and the item stays; the tick at 3900 drops it. The user's
    // file is left on disk.
    queue.advance(300);
    EXPECT_FALSE(shelf->item(id));
    EXPECT_EQ(logLines(), QStringList{"dropped 1 expired item(s)"});
    EXPECT_TRUE(QFile::exists(home.path() + "/a.txt"));
}

TEST_F(ShelfOperations, TheExpiryTimerRunsOnlyWhileItemsCanExpire) {
    // The timer needs both an expiry setting and an item. The steps below take away and give back
    // one at a time, in either order, and check that the timer follows at once.
    EXPECT_FALSE(shelf->isExpiryTimerArmed());
    const QUuid id = addUserFile("a.txt");
    EXPECT_FALSE(shelf->isExpiryTimerArmed());
    settings.set(key::shelfExpiryHours, 1);
    EXPECT_TRUE(shelf->isExpiryTimerArmed());
    shelf->remove(id);
    EXPECT_FALSE(shelf->isExpiryTimerArmed());
    shelf->flush(); // the save held back for a moment is the only other work
    // An empty queue shows that disarming withdraws the tick, not merely ignores it when it comes.
    EXPECT_EQ(queue.pendingCount(), 0);

    const QUuid again = addUserFile("b.txt");
    EXPECT_TRUE(shelf->isExpiryTimerArmed());
    settings.resetAll();
    EXPECT_FALSE(shelf->isExpiryTimerArmed());
    settings.set(key::shelfExpiryHours, 2);
    // Two hours are 7200 seconds, and the item must be older than that, so one more tick of 300 is
    // needed.
    queue.advance(2 * 3600 + 300);
    EXPECT_FALSE(shelf->item(again));
    EXPECT_FALSE(shelf->isExpiryTimerArmed());
}

TEST_F(ShelfOperations, NoExpiryAtZeroHours) {
    const QUuid id = addUserFile("a.txt");
    // The expiry setting is left at its default, so even thirty days drop nothing.
    queue.advance(30 * 24 * 3600);
    EXPECT_TRUE(shelf->item(id));
}

TEST_F(ShelfOperations, AgeCountsAcrossARestart) {
    settings.set(key::shelfExpiryHours, 1);
    addUserFile("a.txt");
    // The restart comes at 50 minutes, and ticks then follow at 55, 60 and 65. Only the last is
    // past the hour. If the age began again at the restart, the item would be just 15 minutes old
    // by then and would stay.
    queue.advance(50 * 60);
    restart();
    ASSERT_EQ(shelf->items().size(), 1u);
    queue.advance(600);  // ages 55 and 60 minutes: not yet older than an hour
    EXPECT_EQ(shelf->items().size(), 1u);
    queue.advance(300);
    EXPECT_TRUE(shelf->items().empty());

    // Also when the machine slept past the age: the start-up pass drops it.
    addUserFile("b.txt");
    queue.jump(2 * 3600);
    restart();
    EXPECT_TRUE(shelf->items().empty());
}

// The file probe and the self test: an expired item the shelf made keeps its
// file, which the records on disk still name.
TEST_F(ShelfOperations, AShelfStartedWithoutExpiryKeepsExpiredItemsAndTheirFiles) {
    settings.set(key::shelfExpiryHours, 1);
    ClipboardSnapshot text;
    text.text = "an old note";
    ASSERT_TRUE(shelf->addContents(text));
    const QString made = shelf->items().front().path();
    queue.jump(2 * 3600);
    // The fixture's shelf has expiry on and shares the queue and the store. Left alive, it could
    // drop the item and delete the file this test wants kept.
    shelf.reset();
    ShelfManager isolated(settings, queue, files, bookmarks, thumbnails);
    isolated.start(ShelfManager::Expiry::off);
    ASSERT_EQ(isolated.items().size(), 1u);
    EXPECT_FALSE(isolated.isExpiryTimerArmed());
    // With expiry off, even an explicit pass does nothing, and the hour that follows shows that no
    // tick was scheduled either.
    isolated.dropExpiredItems();
    queue.advance(3600);
    EXPECT_EQ(isolated.items().size(), 1u);
    EXPECT_EQ(read(made), "an old note");
}

// Thumbnails are made when a tile asks for one, once, and only the most
// recently asked for are kept.
TEST_F(ShelfOperations, ThumbnailsAreMadeWhenAskedAndOnlyTheLastFewKept) {
    const QUuid kept = addUserFile("kept.txt");
    const QUuid gone = addUserFile("gone.txt");
    EXPECT_TRUE(thumbnails.requests.empty());
    // The first request returns nothing yet and asks for the picture to be made. Asking again
    // while that is pending adds no second request, so three calls leave two.
    EXPECT_FALSE(shelf->thumbnail(kept));
    EXPECT_FALSE(shelf->thumbnail(kept));
    EXPECT_FALSE(shelf->thumbnail(gone));
    ASSERT_EQ(thumbnails.requests.size(), 2u);
    EXPECT_EQ(thumbnails.requests[0].pixels, ShelfManager::thumbnailPixels);
    // Removed while its picture is still being made. Both requests are answered below, but only
    // the one for the remaining item may announce a change.
    shelf->remove(gone);
    int changes = 0;
    QObject::connect(shelf.get(), &ShelfManager::changed, [&] { ++changes; });
    thumbnails.answerAll();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(shelf->thumbnail(kept));
    EXPECT_FALSE(shelf->thumbnail(QUuid::createUuid()));
    EXPECT_TRUE(thumbnails.requests.empty());

    std::vector<QUuid> many;
    // Ten more than fit, each asked for in turn, which pushes out both the earlier "kept" and the
    // first of these.
    for (int n = 0; n < ShelfThumbnails::capacity + 10; ++n) {
        many.push_back(addUserFile(QString("many %1.txt").arg(n)));
        shelf->thumbnail(many.back());
    }
    thumbnails.answerAll();
    EXPECT_LE(shelf->thumbnails().heldCount(), ShelfThumbnails::capacity);
    EXPECT_TRUE(shelf->thumbnails().holds(many.back()));
    EXPECT_FALSE(shelf->thumbnails().holds(kept));
    // One that was let go is made again when asked for.
    EXPECT_FALSE(shelf->thumbnail(many.front()));
    EXPECT_EQ(thumbnails.requests.size(), 1u);

    // An answer that arrives after the shelf is gone does nothing (and
    // under the sanitizers touches nothing freed).
    shelf.reset();
    thumbnails.answerAll();
    EXPECT_TRUE(thumbnails.requests.empty());
}

TEST_F(ShelfOperations, TypeDescription) {
    // The item is never added to the shelf and only its address is set, so the description has to
    // come from that. An extension with no known type is shown in capitals, and a name without one
    // gives an empty text.
    ShelfItem item;
    item.url = url("/x/report.pdf");
    EXPECT_EQ(item.typeDescription(), "PDF document");
    item.url = url("/x/data.zzqq");
    EXPECT_EQ(item.typeDescription(), "ZZQQ");
    item.url = url("/x/README");
    EXPECT_EQ(item.typeDescription(), "");
}

} // namespace
} // namespace tw::test
