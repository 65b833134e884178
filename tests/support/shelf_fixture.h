/*
 * Gives shelf tests a running ShelfManager over real files in a temporary home, with file
 * operations that can be told to fail and bookmarks that are counted. The fixture points the
 * diagnostic log at a file in that home, then builds and starts the shelf from its own members,
 * which tests use to steer and inspect it. A restart replaces the manager alone, so defaults,
 * files, queue and the bookmark count carry over to the next one.
 */
#pragma once

#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/file_ops.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/local_file_ops.h"
#include "platform/manual_main_queue.h"
#include "shelf/shelf_manager.h"
#include "support/fake_thumbnails.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace tw::test {

// Real files that can be told to fail.
class FlakyFileOps final : public LocalFileOps {
public:
    FileResult createExclusive(const QString& path, const QByteArray& data) override {
        // Returns before the real call, so a refused write leaves nothing on disk.
        if (failWrites) return {false, QStringLiteral("No space left on device")};
        return LocalFileOps::createExclusive(path, data);
    }
    FileResult move(const QString& from, const QString& to) override {
        if (failMoves) return {false, QStringLiteral("Permission denied")};
        return LocalFileOps::move(from, to);
    }
    bool failWrites = false;
    bool failMoves = false;
};

// Real bookmarks that count the records made.
class CountingBookmarks final : public Bookmarks {
public:
    std::optional<BookmarkRecord> make(const QString& path, bool shelfMade, double addedAt) const override {
        // Counted before the real call, so attempts that yield no record count too; the counter is
        // mutable because make() is const.
        ++made;
        return real_.make(path, shelfMade, addedAt);
    }
    std::optional<QString> resolve(const BookmarkRecord& record) const override { return real_.resolve(record); }
    mutable int made = 0;

private:
    FileBookmarks real_;
};

// A shelf over real files in a temporary home, with the log in a file of its
// own and a manual clock.
class ShelfFixture : public ::testing::Test {
protected:
    ShelfFixture() {
        // Comes before makeShelf(), so that whatever start() logs already lands in the file
        // logLines() reads.
        DiagnosticLog::useFile(home.state() + "/test.log");
        shelf = makeShelf();
    }

    std::unique_ptr<ShelfManager> makeShelf() {
        auto made = std::make_unique<ShelfManager>(settings, queue, files, bookmarks, thumbnails);
        made->start();
        return made;
    }
    // A new process: a fresh store object over the same defaults.
    void restart() {
        // The old manager must be gone before the new one is built; assigning alone would build
        // the new one first and have both alive over the same files.
        shelf.reset();
        shelf = makeShelf();
    }

    QString userFile(const QString& relative, const QByteArray& contents = "data") {
        const QString path = home.path() + "/" + relative;
        // The folders on the way are made first, since opening a file for writing does not create
        // them. An existing file is overwritten.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }
    static QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

    QStringList itemNames() const {
        QStringList names;
        for (const auto& item : shelf->items()) names.append(item.name);
        return names;
    }
    QStringList madeFiles() const { return QDir(shelf->folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The shelf's log messages since the last call.
    QStringList logLines() {
        // Lines still waiting to be written would otherwise be missing from the file read next.
        DiagnosticLog::flush();
        QStringList lines;
        const auto all = QString::fromUtf8(read(home.state() + "/test.log")).split('\n', Qt::SkipEmptyParts);
        // seenLines_ counts the non-empty lines of the whole log, not just the shelf's, so this
        // relies on the file only growing.
        for (qsizetype i = seenLines_; i < all.size(); ++i) {
            const qsizetype at = all[i].indexOf(QStringLiteral("[shelf] "));
            // The marker "[shelf] " is 8 characters long, so a line ending in "[shelf] added
            // a.txt" yields "added a.txt".
            if (at >= 0) lines.append(all[i].mid(at + 8));
        }
        seenLines_ = all.size();
        return lines;
    }

    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    FlakyFileOps files;
    CountingBookmarks bookmarks;
    FakeThumbnails thumbnails;
    // Declared after everything it was built from, so it is destroyed before them.
    std::unique_ptr<ShelfManager> shelf;

private:
    qsizetype seenLines_ = 0;
};

} // namespace tw::test
