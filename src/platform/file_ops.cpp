/*
 * Copies, moves, creates and removes local files without replacing what already has the target
 * name. Single files are claimed with calls that fail if the name is taken, and a step that fails
 * midway tries to take back what it made. move() tries the cheap ways first, a hard link and then
 * a rename, and falls back to copy() only across file systems; copy() leaves the work to copyFile
 * or copyTree.
 */
#include "platform/file_ops.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Takes the error as an argument because later calls may change errno. Only EEXIST sets `exists`,
// which tells callers that the name was taken.
FileResult failure(int error) {
    return {false, QString::fromLocal8Bit(std::strerror(error)), error == EEXIST};
}

// A link whose target is missing still occupies its name, so the link itself is looked at.
bool existsNoFollow(const QString& path) {
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

FileResult copyFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return {false, source.errorString()};
    // O_EXCL makes a taken name an error. The copy is readable by its owner alone until its
    // contents are complete and the source's permissions are set.
    const int fd = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return failure(errno);
    QFile target;
    if (!target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {false, target.errorString()};
    }
    while (!source.atEnd()) {
        // 1 MiB at a time, so a large file is never held in memory whole.
        const QByteArray chunk = source.read(1 << 20);
        if (source.error() != QFileDevice::NoError || target.write(chunk) != chunk.size()) {
            const QString error = source.error() != QFileDevice::NoError ? source.errorString() : target.errorString();
            target.close();
            QFile::remove(to);
            return {false, error};
        }
    }
    target.setPermissions(source.permissions());
    return {true, {}};
}

// Moves the link itself, with its target text unchanged, as mv does.
FileResult moveLink(const QString& from, const QString& to) {
    QByteArray target(4096, '\0');
    // readlink adds no end mark and cuts off silently. A full buffer may therefore be a cut text
    // and is refused: 4095 bytes is the longest accepted.
    const ssize_t n = ::readlink(native(from).constData(), target.data(), size_t(target.size()));
    if (n < 0) return failure(errno);
    if (n >= target.size()) return failure(ENAMETOOLONG);
    target.truncate(n);
    if (::symlink(target.constData(), native(to).constData()) != 0) return failure(errno);
    if (::unlink(native(from).constData()) == 0) return {true, {}};
    // Saved before the new link is removed, since that call may overwrite errno.
    const int error = errno;
    ::unlink(native(to).constData());
    return failure(error);
}

// `path` is `folder` or lies somewhere below it.
bool isWithin(const QString& path, const QString& folder) {
    // The slash is added so that only whole names match: "/a/bc" is not within "/a/b", but
    // "/a/b/c" is.
    if (folder.isEmpty()) return false;
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Stops at the first failure and leaves what was copied so far; copy() clears it away.
FileResult copyTree(const QString& from, const QString& to) {
    if (::mkdir(native(to).constData(), 0700) != 0) return failure(errno);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString child = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + QLatin1Char('/') + info.fileName();
        FileResult result;
        // Tested before isDir(), which follows links: a link to a folder would otherwise be copied
        // as a whole folder.
        if (info.isSymLink()) {
            result.ok = QFile::link(info.symLinkTarget(), target);
            if (!result.ok) result.error = QStringLiteral("could not copy link %1").arg(info.fileName());
        } else if (info.isDir()) {
            result = copyTree(child, target);
        } else {
            result = copyFile(child, target);
        }
        if (!result.ok) return result;
    }
    return {true, {}};
}

} // namespace

bool LocalFileOps::exists(const QString& path) const { return QFileInfo::exists(path); }

// 0 for folders and missing paths as well as for empty files.
qint64 LocalFileOps::size(const QString& path) const {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// Makes the missing parents first, by recursion. It ends at a folder that exists, or at the root,
// which is its own parent.
bool LocalFileOps::makeFolder(const QString& path) {
    if (path.isEmpty()) return false;
    if (QFileInfo(path).isDir()) return true;
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !makeFolder(parent)) return false;
    // EEXIST is accepted because another process may make the folder after the check above.
    return ::mkdir(native(path).constData(), 0700) == 0 || errno == EEXIST;
}

FileResult LocalFileOps::createExclusive(const QString& path, const QByteArray& data) {
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failure(errno);
    qint64 written = 0;
    // One write may take only part of the data, so the loop goes on from what was written; an
    // interrupted call is repeated. A write of nothing counts as an I/O error, or the loop might
    // never end.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(native(path).constData());
            return failure(error);
        }
        written += n;
    }
    // Some file systems report a failed write only on close, so the file counts as created only
    // after this.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(native(path).constData());
        return failure(error);
    }
    return {true, {}};
}

FileResult LocalFileOps::move(const QString& from, const QString& to) {
    if (existsNoFollow(to)) return failure(EEXIST);
    // A link, so the name is claimed atomically and nothing is replaced.
    if (::link(native(from).constData(), native(to).constData()) == 0) {
        if (::unlink(native(from).constData()) == 0) return {true, {}};
        const int error = errno;
        ::unlink(native(to).constData());
        return failure(error);
    }
    if (errno == EEXIST) return failure(EEXIST);
    // Folders cannot be linked: a rename, after the check above.
    if (::rename(native(from).constData(), native(to).constData()) == 0) return {true, {}};
    // Only "another file system" is worth a copy; any other error would be hidden by trying.
    if (errno != EXDEV) return failure(errno);
    // Copying a link to a folder and then removing "it" would empty the folder.
    if (QFileInfo(from).isSymLink()) return moveLink(from, to);
    // Another file system: copy, then remove the original.
    FileResult copied = copy(from, to);
    // The original is touched only after a complete copy.
    if (!copied.ok) return copied;
    const bool removed = QFileInfo(from).isDir() ? QDir(from).removeRecursively() : QFile::remove(from);
    if (!removed) return {false, QStringLiteral("could not remove the original")};
    return {true, {}};
}

FileResult LocalFileOps::copy(const QString& from, const QString& to) {
    if (existsNoFollow(to)) return failure(EEXIST);
    const QFileInfo info(from);
    if (!info.exists()) return failure(ENOENT);
    if (info.isDir()) {
        // A folder copied into itself would keep copying its own copy.
        const QString targetFolder = QFileInfo(QFileInfo(to).absolutePath()).canonicalFilePath();
        if (isWithin(targetFolder, info.canonicalFilePath())) return failure(EINVAL);
        FileResult result = copyTree(from, to);
        // When mkdir found the name taken, the folder there is not ours and must stay.
        if (!result.ok && !result.exists) QDir(to).removeRecursively();
        return result;
    }
    return copyFile(from, to);
}

bool LocalFileOps::removeRegularFile(const QString& path) {
    struct stat st;
    // lstat does not follow links, so links are refused along with folders and devices.
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::unlink(native(path).constData()) == 0;
}

} // namespace tw
