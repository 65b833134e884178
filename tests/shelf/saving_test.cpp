#include "support/shelf_fixture.h"

#include <sys/socket.h>
#include <sys/stat.h>

namespace tw::test {
namespace {

class ShelfSaving : public ShelfFixture {
protected:
    QStringList storedPaths() const {
        QStringList paths;
        for (const auto& value : store.value("shelfBookmarks").toList())
            if (auto record = BookmarkRecord::decode(value.toByteArray())) paths.append(record->path);
        return paths;
    }
    QStringList itemPaths() const {
        QStringList paths;
        for (const auto& item : shelf->items()) paths.append(item.path());
        return paths;
    }
};

// A long shelf costs an add no more than a short one: only the new item's
// record is made, and changes that follow each other are stored together.
TEST_F(ShelfSaving, AnAddMakesOneRecordAndABurstIsStoredOnce) {
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(shelf->add(url(userFile(QStringLiteral("old/%1.txt").arg(i))), false));
    queue.advance(ShelfManager::saveDelay);
    ASSERT_EQ(storedPaths(), itemPaths());

    const int writes = store.writes;
    bookmarks.made = 0;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(shelf->add(url(userFile(QStringLiteral("new/%1.txt").arg(i))), false));
    EXPECT_EQ(bookmarks.made, 50);
    EXPECT_EQ(store.writes, writes) << "held back for the burst";
    queue.advance(ShelfManager::saveDelay);
    EXPECT_EQ(store.writes, writes + 1);
    EXPECT_EQ(storedPaths(), itemPaths());

    // A rename makes that item's record again, a removal none.
    bookmarks.made = 0;
    ASSERT_TRUE(shelf->rename(shelf->items()[3].id, "renamed.txt"));
    shelf->remove(shelf->items()[0].id);
    queue.advance(ShelfManager::saveDelay);
    EXPECT_EQ(bookmarks.made, 1);
    EXPECT_EQ(storedPaths(), itemPaths());
}

TEST_F(ShelfSaving, FlushAndTheEndStoreWhatIsHeldBack) {
    ASSERT_TRUE(shelf->add(url(userFile("a.txt")), false));
    EXPECT_TRUE(shelf->hasPendingSave());
    EXPECT_TRUE(storedPaths().isEmpty());
    shelf->flush();
    EXPECT_FALSE(shelf->hasPendingSave());
    EXPECT_EQ(storedPaths(), QStringList{home.path() + "/a.txt"});

    ASSERT_TRUE(shelf->add(url(userFile("b.txt")), false));
    shelf.reset();
    EXPECT_EQ(storedPaths(), (QStringList{home.path() + "/b.txt", home.path() + "/a.txt"}));
}

// The duplicate check follows every change of the shelf.
TEST_F(ShelfSaving, AnAddressIsOnTheShelfOnceThroughRemovalsAndRenames) {
    const QString a = userFile("a.txt"), b = userFile("b.txt");
    ASSERT_TRUE(shelf->add(url(a), false));
    EXPECT_FALSE(shelf->add(url(a), false));
    shelf->remove(shelf->items().front().id);
    EXPECT_TRUE(shelf->add(url(a), false));
    ASSERT_TRUE(shelf->rename(shelf->items().front().id, "c.txt"));
    EXPECT_TRUE(shelf->add(url(userFile("a.txt")), false)) << "the old name is free again";
    EXPECT_FALSE(shelf->add(url(home.path() + "/c.txt"), false));
    shelf->clear();
    EXPECT_TRUE(shelf->add(url(b), false));

    // Restored: the records name each file once.
    restart();
    EXPECT_FALSE(shelf->add(url(b), false));
}

// What is not a regular file or a folder is refused when it is added, with
// the reason: reading it later could block, never end or give made-up bytes.
TEST_F(ShelfSaving, WhatIsNeitherAFileNorAFolderIsRefused) {
    const QString fifo = home.path() + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socket = home.path() + "/socket";
    ASSERT_EQ(::mknod(QFile::encodeName(socket).constData(), S_IFSOCK | 0600, 0), 0);
    const QString linkToFifo = home.path() + "/to-pipe";
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    struct Case {
        QString path;
        const char* reason;
    };
    for (const Case& c : {Case{fifo, "a named pipe"}, Case{linkToFifo, "a named pipe"}, Case{socket, "a socket"},
                          Case{"/dev/zero", "a device"},
                          Case{"/proc/self/mem", "a file the kernel makes up, as in /proc"},
                          Case{"/proc/self", "a file the kernel makes up, as in /proc"}}) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_FALSE(shelf->add(url(c.path), false));
        EXPECT_EQ(logLines(), QStringList{QStringLiteral("rejected, not a regular file or folder (%1): %2")
                                              .arg(QString::fromUtf8(c.reason), c.path)});
    }
    EXPECT_TRUE(shelf->items().empty());

    QDir().mkpath(home.path() + "/folder");
    EXPECT_TRUE(shelf->add(url(home.path() + "/folder"), false));
    EXPECT_TRUE(shelf->add(url(userFile("file.txt")), false));
    EXPECT_EQ(shelf->items().size(), 2u);
}

} // namespace
} // namespace tw::test
