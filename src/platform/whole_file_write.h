#pragma once

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>
#include <vector>

namespace tw {

// Writing a file so that it is either all there or not changed at all, and
// saying truly why not: a disk that is full, a read-only file system and a
// folder that refuses writes each have their own reason.

// The reason an errno stands for, as a person reads it in a sentence
// ("no space left on device", "read-only file system").
QString writeFailureReason(int error);

// Writes every byte into a new file beside `path`, gives it `mode`, puts it
// on disk and only then renames it over `path`. Returns 0, or the errno of
// the step that failed; the file at `path` is then as it was. Where `path`
// is a symbolic link, the file it leads to is written so, and the link stays.
int replaceWholeFile(const QString& path, QByteArrayView bytes, mode_t mode);
// The same for a file given as pieces, written one after the other.
int replaceWholeFile(const QString& path, const std::vector<QByteArrayView>& pieces, mode_t mode);

// The file `path` leads to once its links are followed; `path` where it is
// no link (or a broken one's end, where a write makes the file).
QString linkTarget(const QString& path);

// Removes the new files that writes of `path` left beside it when their
// process was killed; the caller holds the file's lock, so no write of it
// is under way. Returns 0 or the errno of a removal that failed.
int removeLeftWrites(const QString& path, int& removed);

// Makes `folder` (and its missing parents) and gives the folder `mode` only
// when this call made it: a folder that exists keeps the mode its owner
// gave it. Returns 0 or the errno of the failed step.
int makeFolder(const QString& folder, mode_t mode);

// Why `folder` takes no new file, found by writing a small one and removing
// it again; 0 when it takes one.
int folderRefusal(const QString& folder);

} // namespace tw
