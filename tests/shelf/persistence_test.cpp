#include "platform/native_names.h"
#include "support/shelf_fixture.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tw::test {
namespace {

class ShelfPersistence : public ShelfFixture {
protected:
    QVariantList storedRecords() const { return store.value("shelfBookmarks").toList(); }
    QStringList storedPaths() const {
        QStringList paths;
        for (const auto& value : storedRecords())
            if (auto record = BookmarkRecord::decode(value.toByteArray())) paths.append(record->path);
        return paths;
    }
};

TEST_F(ShelfPersistence, RestartKeepsOrderFlagsAndDates) {
    const QString mine = userFile("docs/report.pdf", "12345");
    const QString folder = home.path() + "/docs";
    ASSERT_TRUE(shelf->add(url(mine), false));
    queue.advance(10);
    ASSERT_TRUE(shelf->add(url(folder), false));
    queue.advance(10);
    ClipboardSnapshot text;
    text.text = "note";
    ASSERT_TRUE(shelf->addContents(text));
    const auto before = shelf->items();

    queue.advance(100);
    restart();
    const auto& after = shelf->items();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].url, before[i].url);
        EXPECT_EQ(after[i].isTemporary, before[i].isTemporary);
        EXPECT_EQ(after[i].addedAt, before[i].addedAt);
        EXPECT_NE(after[i].id, before[i].id);
    }
    EXPECT_EQ(after[2].size, 5);
    EXPECT_EQ(after[1].size, 0);
    // A restart makes no thumbnails: the tiles shown ask for theirs.
    EXPECT_EQ(thumbnails.requests.size(), 0u);
}

// A long shelf is read a turn after the start, so the panels show first:
// that turn brings every item and says so; anything that asks before it has
// the shelf read at once, and a shelf cleared before it stays clear.
TEST_F(ShelfPersistence, ARestoreLeftForLaterStillShowsEveryItem) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(shelf->add(url(userFile(QStringLiteral("n%1.txt").arg(i))), false));
    const QStringList stored = itemNames();
    ASSERT_EQ(stored.size(), 20);
    shelf->flush();

    shelf.reset();
    shelf = std::make_unique<ShelfManager>(settings, queue, files, bookmarks, thumbnails);
    int changes = 0;
    QObject::connect(shelf.get(), &ShelfManager::changed, [&] { ++changes; });
    shelf->start();
    EXPECT_EQ(changes, 0) << "nothing read while starting";
    queue.runPending();
    EXPECT_EQ(changes, 0) << "nothing read on the next turn, while the panels are drawn";
    queue.advance(ShelfManager::restoreDelay);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(itemNames(), stored);

    restart();
    EXPECT_EQ(itemNames(), stored) << "a read before the restore";
    restart();
    EXPECT_FALSE(shelf->add(url(home.path() + "/n3.txt"), false)) << "already on the shelf";
    restart();
    shelf->clear();
    queue.advance(ShelfManager::restoreDelay);
    EXPECT_TRUE(shelf->items().empty());
    restart();
    EXPECT_TRUE(shelf->items().empty()) << "the clear was stored";
}

// A Latin-1 name is the file's name in bytes: the item names that file after
// a restart, its address carries the bytes, and a rename or a send keeps them.
TEST_F(ShelfPersistence, ANameThatIsNotUtf8NamesItsFileThroughoutItsLife) {
    const QByteArray raw = QFile::encodeName(home.path()) + "/caf\xe9.txt";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    const QString path = nativeNames::decode(raw);
    ASSERT_TRUE(shelf->add(nativeNames::fileUrl(path), false));
    EXPECT_EQ(shelf->items().front().size, 5);

    restart();
    ASSERT_EQ(shelf->items().size(), 1u);
    const ShelfItem item = shelf->items().front();
    EXPECT_EQ(nativeNames::encode(item.path()), raw);
    EXPECT_TRUE(item.url.toEncoded().endsWith("/caf%E9.txt")) << item.url.toEncoded().constData();
    EXPECT_EQ(nativeNames::displayed(item.name), QStringLiteral("caf\ufffd.txt"));

    ASSERT_TRUE(shelf->rename(item.id, nativeNames::decode("d\xe9j\xe0")));
    const QByteArray renamed = QFile::encodeName(home.path()) + "/d\xe9j\xe0.txt";
    EXPECT_EQ(nativeNames::encode(shelf->items().front().path()), renamed);
    EXPECT_EQ(::access(renamed.constData(), F_OK), 0);

    QDir().mkpath(home.path() + "/out");
    ASSERT_TRUE(shelf->send(item.id, home.path() + "/out", true));
    EXPECT_EQ(files.kind(nativeNames::decode(QFile::encodeName(home.path()) + "/out/d\xe9j\xe0.txt")),
              FileKind::regular);
    restart();
    EXPECT_EQ(nativeNames::encode(shelf->items().front().path()), renamed);
}

TEST_F(ShelfPersistence, MissingFileStaysStoredAndComesBackWhenFound) {
    const QString kept = userFile("kept.txt"), lost = userFile("usb/lost.txt");
    ASSERT_TRUE(shelf->add(url(lost), false));
    ASSERT_TRUE(shelf->add(url(kept), false));
    QFile::rename(lost, home.path() + "/elsewhere.txt");
    QDir(home.path() + "/usb").removeRecursively();

    restart();
    EXPECT_EQ(itemNames(), QStringList{"kept.txt"});
    // A later change must not lose the record of the missing file.
    ASSERT_TRUE(shelf->add(url(userFile("new.txt")), false));
    EXPECT_TRUE(storedPaths().contains(lost));

    userFile("usb/lost.txt");
    restart();
    EXPECT_EQ(itemNames(), (QStringList{"new.txt", "kept.txt", "lost.txt"}));
}

TEST_F(ShelfPersistence, FileRenamedInItsFolderIsFoundAgain) {
    const QString before = userFile("docs/draft.txt");
    ASSERT_TRUE(shelf->add(url(before), false));
    ASSERT_TRUE(QFile::rename(before, home.path() + "/docs/final.txt"));
    restart();
    EXPECT_EQ(itemNames(), QStringList{"final.txt"});
}

// Another program moving or deleting a file while the app runs: the item
// leaves as it would at a start, and its record stays for when the file is
// back; a rename in its folder is followed, as a restart would.
TEST_F(ShelfPersistence, AFileTakenAwayWhileRunningLeavesAsAtAStart) {
    const QString deleted = userFile("docs/deleted.txt"), moved = userFile("docs/moved.txt"),
                  renamed = userFile("docs/renamed.txt"), kept = userFile("docs/kept.txt");
    for (const QString& path : {deleted, moved, renamed, kept}) ASSERT_TRUE(shelf->add(url(path), false));
    ClipboardSnapshot drop;
    drop.text = "note";
    ASSERT_TRUE(shelf->addContents(drop));
    const QString made = shelf->items().front().path();
    shelf->setSelection({shelf->items().front().id});
    shelf->flush();

    ASSERT_TRUE(QFile::remove(deleted));
    ASSERT_TRUE(QFile::rename(moved, home.path() + "/moved.txt"));
    ASSERT_TRUE(QFile::rename(renamed, home.path() + "/docs/final.txt"));
    ASSERT_TRUE(QFile::remove(made));
    int changes = 0;
    QObject::connect(shelf.get(), &ShelfManager::changed, [&] { ++changes; });
    shelf->forgetVanishedItems();
    EXPECT_EQ(itemNames(), (QStringList{"kept.txt", "final.txt"}));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(shelf->selection().isEmpty());
    EXPECT_FALSE(shelf->forgetVanishedItems(QUuid::createUuid()));
    EXPECT_EQ(changes, 1) << "nothing more went";

    shelf->flush();
    EXPECT_TRUE(storedPaths().contains(deleted));
    EXPECT_TRUE(storedPaths().contains(moved));
    EXPECT_TRUE(storedPaths().contains(home.path() + "/docs/final.txt"));
    // The user's file back where it was: the next start finds it.
    userFile("docs/deleted.txt");
    restart();
    EXPECT_EQ(itemNames(), (QStringList{"kept.txt", "final.txt", "deleted.txt"}));
}

TEST_F(ShelfPersistence, GarbageIsSkipped) {
    const QString good = userFile("good.txt");
    const auto record = bookmarks.make(good, false, 5);
    ASSERT_TRUE(record);
    store.setValue("shelfBookmarks", QVariantList{QByteArray("\x00\x01junk", 6), QString("text"), 42,
                                                  QByteArray("{\"version\":9,\"path\":\"/x\"}"),
                                                  QByteArray("{\"version\":1,\"path\":\"relative/x\"}"),
                                                  record->encode()});
    restart();
    EXPECT_EQ(itemNames(), QStringList{"good.txt"});

    store.setValue("shelfBookmarks", QString("not a list"));
    restart();
    EXPECT_TRUE(shelf->items().empty());
}

TEST_F(ShelfPersistence, OnlyOurOwnRegularFilesAreEverDeleted) {
    // Records that claim the shelf made a file it cannot have made.
    const QString lookAlike = userFile(".cache/app.tarnwick.Tarnwick/Shelf-old/keep.txt");
    const QString outside = userFile("Documents/keep.txt");
    const QString target = userFile("Documents/target.txt");
    const QString link = shelf->folder() + "/link.txt";
    QDir().mkpath(shelf->folder());
    ASSERT_TRUE(QFile::link(target, link));
    QVariantList records;
    for (const QString& path : {lookAlike, outside, link})
        records.append(bookmarks.make(path, true, queue.clock().now())->encode());
    store.setValue("shelfBookmarks", records);
    restart();
    // A made record stands only for its own path in the Shelf folder; the
    // others are kept as they are, unresolved. The link is not the file
    // the record names (that is its target), so it is shown as the user's.
    ASSERT_EQ(shelf->items().size(), 1u);
    EXPECT_FALSE(shelf->items()[0].isTemporary);
    EXPECT_EQ(shelf->items()[0].path(), link);
    EXPECT_EQ(storedPaths(), (QStringList{lookAlike, outside, link}));

    shelf->remove(shelf->items()[0].id);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    shelf->clear();
    EXPECT_TRUE(QFile::exists(lookAlike));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A made file that is gone must not adopt another file of the same
// identity; the user's own records still follow a rename.
TEST_F(ShelfPersistence, AMadeRecordResolvesOnlyToItsOwnPath) {
    ClipboardSnapshot text;
    text.text = "made";
    ASSERT_TRUE(shelf->addContents(text));
    const QString made = shelf->items().front().path();
    const QString userCopy = shelf->folder() + "/Someone else's.txt";
    // The user's file now holds the made file's identity (a rename).
    ASSERT_TRUE(QFile::rename(made, userCopy));

    restart();
    EXPECT_TRUE(shelf->items().empty());
    shelf->clear();
    shelf->flush();
    EXPECT_TRUE(QFile::exists(userCopy));

    // An identity match of a user's record is never the shelf's to delete.
    const QString mine = userFile("docs/draft.txt");
    auto record = bookmarks.make(mine, false, queue.clock().now());
    ASSERT_TRUE(record);
    store.setValue("shelfBookmarks", QVariantList{record->encode()});
    ASSERT_TRUE(QFile::rename(mine, home.path() + "/docs/final.txt"));
    record->shelfMade = true;
    EXPECT_FALSE(bookmarks.resolve(*record));
    restart();
    ASSERT_EQ(itemNames(), QStringList{"final.txt"});
    EXPECT_FALSE(shelf->items().front().isTemporary);
}

TEST_F(ShelfPersistence, AFileAwayForAMomentKeepsItsRecord) {
    const QString usb = userFile("usb/photo.jpg");
    ASSERT_TRUE(shelf->add(url(usb), false));
    ASSERT_TRUE(QFile::rename(usb, home.path() + "/away.jpg"));
    // Another change while the file is away rewrites the records.
    ASSERT_TRUE(shelf->add(url(userFile("other.txt")), false));
    shelf->flush();
    EXPECT_EQ(storedPaths(), (QStringList{home.path() + "/other.txt", usb}));
    shelf->remove(shelf->items().front().id);
    shelf->flush();
    EXPECT_EQ(storedPaths(), QStringList{usb});

    ASSERT_TRUE(QFile::rename(home.path() + "/away.jpg", usb));
    restart();
    EXPECT_EQ(itemNames(), QStringList{"photo.jpg"});
}

TEST_F(ShelfPersistence, RemovingDeletesOnlyMadeFiles) {
    const QString mine = userFile("mine.txt");
    ASSERT_TRUE(shelf->add(url(mine), false));
    ClipboardSnapshot text;
    text.text = "dropped";
    ASSERT_TRUE(shelf->addContents(text));
    const QString made = shelf->items().front().path();

    shelf->remove(shelf->items().front().id);
    EXPECT_FALSE(QFile::exists(made));
    shelf->remove(shelf->items().front().id);
    EXPECT_TRUE(QFile::exists(mine));
    shelf->flush();
    EXPECT_TRUE(storedRecords().isEmpty());
}

TEST_F(ShelfPersistence, SelectionDrivesRemovalAndSharing) {
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(shelf->add(url(userFile(name)), false));
    const auto& items = shelf->items();
    shelf->setSelection({QUuid::createUuid()});
    EXPECT_EQ(shelf->shareURLs().size(), 3);
    shelf->setSelection({items[0].id, items[2].id});
    EXPECT_EQ(shelf->shareURLs(), (QList<QUrl>{items[0].url, items[2].url}));
    shelf->removeSelected();
    EXPECT_EQ(itemNames(), QStringList{"b"});
    EXPECT_TRUE(shelf->selection().isEmpty());
    shelf->flush();
    EXPECT_EQ(storedRecords().size(), 1);
}

// "Made by the shelf" in a record, or a path in the Shelf folder, proves
// nothing: only the file the shelf made, still that same file, is deleted.
TEST_F(ShelfPersistence, OnlyTheFileThatWasMadeIsEverDeleted) {
    settings.set(key::shelfExpiryHours, 1);
    ClipboardSnapshot text;
    text.text = "made";
    ASSERT_TRUE(shelf->addContents(text));
    const QString kept = shelf->items().front().path();
    queue.advance(1);
    text.text = "made too";
    ASSERT_TRUE(shelf->addContents(text));
    const QString replaced = shelf->items().front().path();
    // The user saves their own file over the made one.
    const QString mine = userFile("mine.txt", "the user's");
    ASSERT_EQ(::rename(QFile::encodeName(mine).constData(), QFile::encodeName(replaced).constData()), 0);
    shelf->remove(shelf->items().front().id);
    EXPECT_EQ(read(replaced), "the user's");

    // Records without an identity, for a file of the user's in the folder and
    // a hard link to another one of theirs, from long ago.
    const QString own = shelf->folder() + "/notes.txt";
    {
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("notes");
    }
    const QString original = userFile("Documents/report.txt", "report");
    const QString hardLink = shelf->folder() + "/report.txt";
    ASSERT_EQ(::link(QFile::encodeName(original).constData(), QFile::encodeName(hardLink).constData()), 0);
    shelf->flush();
    QVariantList records = storedRecords();
    for (const QString& path : {own, hardLink, replaced})
        records.append(BookmarkRecord{path, 0, 0, true, queue.clock().now() - 7200}.encode());
    store.setValue("shelfBookmarks", records);

    restart();
    queue.advance(2 * 3600);
    EXPECT_TRUE(shelf->items().empty());
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_EQ(read(replaced), "the user's");
    EXPECT_EQ(read(own), "notes");
    EXPECT_EQ(read(hardLink), "report");
    EXPECT_EQ(read(original), "report");
}

} // namespace
} // namespace tw::test
