/*
 * Remembers a file by its absolute path with its device and inode, and finds it again: first
 * whatever now stands at the path, else an entry of the same folder with the same identity. A
 * rename within the folder is thus followed, a move to another folder is not.
 */
#include "platform/linux/file_bookmarks.h"

#include "platform/linux/folder_entries.h"
#include "platform/native_names.h"

#include <QFileInfo>
#include <sys/stat.h>

namespace tw {
namespace {

// Links are followed: a link has its target's identity, and one that leads nowhere counts as
// absent.
std::optional<struct stat> statOf(const QString& path) {
    struct stat st;
    if (::stat(nativeNames::encode(path).constData(), &st) != 0) return std::nullopt;
    return st;
}

} // namespace

std::optional<BookmarkRecord> FileBookmarks::make(const QString& path, bool shelfMade, double addedAt) const {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto st = statOf(absolute);
    if (!st) return std::nullopt;
    return BookmarkRecord{absolute, quint64(st->st_dev), quint64(st->st_ino), shelfMade, addedAt};
}

std::optional<QString> FileBookmarks::resolve(const BookmarkRecord& record) const {
    // The identity is not compared here, so a file saved by replacement, under a new inode, still
    // resolves.
    if (statOf(record.path)) return record.path;
    // A made file is only ever at its own path: another file that took its
    // identity is the user's.
    if (record.inode == 0 || record.shelfMade) return std::nullopt;
    const QString folder = QFileInfo(record.path).absolutePath();
    for (const QString& name : folderEntries(folder).value_or(QStringList())) {
        const QString candidate = folder + QLatin1Char('/') + name;
        const auto st = statOf(candidate);
        if (st && quint64(st->st_dev) == record.device && quint64(st->st_ino) == record.inode) return candidate;
    }
    return std::nullopt;
}

} // namespace tw
