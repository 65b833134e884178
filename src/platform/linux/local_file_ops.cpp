/*
 * Inspects, creates, copies, moves and removes files through direct Linux calls, turning `errno`
 * into a result the caller can show. A move tries a hard link, then a rename, and between file
 * systems a copy followed by removing the original. A copy takes a folder entry by entry and
 * anything else as one file. Since cleanup calls can overwrite `errno`, it is saved or turned into
 * a result before they run.
 */
#include "platform/linux/local_file_ops.h"

#include "platform/linux/folder_entries.h"
#include "platform/native_names.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <linux/magic.h>
#include <optional>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tw {
namespace {

// Paths keep the bytes the file system gave them.
QByteArray native(const QString& path) { return nativeNames::encode(path); }

// None stands for every failure, not just a missing path. A link whose target is gone gives none
// when followed, but its own data when not.
std::optional<struct stat> statOf(const QString& path, bool followLinks) {
    struct stat st;
    const QByteArray bytes = native(path);
    if ((followLinks ? ::stat(bytes.constData(), &st) : ::lstat(bytes.constData(), &st)) != 0) return std::nullopt;
    return st;
}

// The file systems whose files the kernel makes up as they are read.
bool isKernelFileSystem(decltype(statfs::f_type) type) {
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC: return true;
    default: return false;
    }
}

bool isDirectoryAt(const QString& path) {
    const auto st = statOf(path, true);
    return st && S_ISDIR(st->st_mode);
}

bool isLinkAt(const QString& path) {
    const auto st = statOf(path, false);
    return st && S_ISLNK(st->st_mode);
}

// The path with every link resolved; empty when it does not exist.
QString canonicalPath(const QString& path) {
    // Given a null buffer, `realpath` allocates the result, which is freed here once decoded.
    char* resolved = ::realpath(native(path).constData(), nullptr);
    if (!resolved) return {};
    const QString canonical = nativeNames::decode(resolved);
    std::free(resolved);
    return canonical;
}

// A folder and all it holds, links removed as links.
bool removeTree(const QString& path) {
    // A nonzero return stops the walk, so the first entry that cannot be removed fails the whole
    // removal.
    const auto removeOne = [](const char* entry, const struct stat*, int, struct FTW*) {
        return ::remove(entry) == 0 ? 0 : -1;
    };
    // FTW_DEPTH visits a folder's contents before the folder, which must be empty to be removed.
    // FTW_PHYS keeps the walk from following links out of the tree. At most 16 folders are held
    // open at once.
    return ::nftw(native(path).constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

// The `umask` call cannot read the mask without setting it for the whole process, so the kernel's
// status text is tried first. There `Umask: 0022` is cut after six characters, trimmed and read as
// octal.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return mode_t(mask);
        }
    }
    // Set and put back; meanwhile other threads' new files are only stricter.
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return mask;
}

// The last field marks a name already taken, which `copy` uses to decide whether the target is its
// own to clean up.
FileResult failure(int error) {
    return {false, QString::fromLocal8Bit(std::strerror(error)), error == EEXIST};
}

// A link whose target is gone still occupies its name, so links are not followed here.
bool existsNoFollow(const QString& path) { return statOf(path, false).has_value(); }

// What a pipe, socket or device is called in messages; empty for the kinds
// we copy.
QString specialKind(mode_t mode) {
    if (S_ISREG(mode) || S_ISDIR(mode) || S_ISLNK(mode)) return {};
    if (S_ISFIFO(mode)) return QStringLiteral("named pipe");
    if (S_ISSOCK(mode)) return QStringLiteral("socket");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("device");
    return QStringLiteral("special file");
}

FileResult notCopyable(const QString& path, const QString& kind) {
    return {false, QStringLiteral("%1 is a %2, not a file, folder or link").arg(QFileInfo(path).fileName(), kind)};
}

FileResult copyFile(const QString& from, const QString& to) {
    // Non-blocking, so a pipe swapped in after the check cannot hang us.
    const int in = ::open(native(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return failure(errno);
    QFile source;
    // From here the QFile owns the descriptor and closes it on every return; only when this open
    // fails is it closed by hand.
    if (!source.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(in);
        return {false, source.errorString()};
    }
    struct stat st;
    // Asked of the open descriptor, not the path, so the answer is about the very file that will
    // be read.
    if (::fstat(in, &st) != 0) return failure(errno);
    if (const QString kind = specialKind(st.st_mode); !kind.isEmpty() || S_ISDIR(st.st_mode))
        return notCopyable(from, kind.isEmpty() ? QStringLiteral("folder") : kind);
    // O_EXCL refuses a name already taken, even by a link. Mode 0600 keeps other users out while
    // the contents are being written; the source's mode comes last.
    const int fd = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return failure(errno);
    QFile target;
    if (!target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {false, target.errorString()};
    }
    while (!source.atEnd()) {
        // One MiB at a time, so memory use does not grow with the file.
        const QByteArray chunk = source.read(1 << 20);
        if (source.error() != QFileDevice::NoError || target.write(chunk) != chunk.size()) {
            // A read error is named first, and the text is taken before `close`, which can reset
            // it.
            const QString error = source.error() != QFileDevice::NoError ? source.errorString() : target.errorString();
            target.close();
            ::unlink(native(to).constData());
            return {false, error};
        }
    }
    ::fchmod(fd, st.st_mode & 07777);
    return {true, {}};
}

// The link itself with its target text unchanged, as cp -P and mv do: a
// relative link keeps pointing next to where it now is.
FileResult copyLink(const QString& from, const QString& to) {
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(native(from).constData(), target.data(), size_t(target.size()));
    if (n < 0) return failure(errno);
    // `readlink` cuts a long target silently, so a full buffer counts as too long: 4095 bytes
    // pass, 4096 do not.
    if (n >= target.size()) return failure(ENAMETOOLONG);
    target.truncate(n);
    if (::symlink(target.constData(), native(to).constData()) != 0) return failure(errno);
    return {true, {}};
}

// The new link is made before the old one goes, so the link is never missing from both places. If
// the old one cannot be removed, the new one is taken back.
FileResult moveLink(const QString& from, const QString& to) {
    FileResult copied = copyLink(from, to);
    if (!copied.ok) return copied;
    if (::unlink(native(from).constData()) == 0) return {true, {}};
    const int error = errno;
    ::unlink(native(to).constData());
    return failure(error);
}

// `path` is `folder` or lies somewhere below it.
bool isWithin(const QString& path, const QString& folder) {
    // An empty folder is what `canonicalPath` gives for a path it cannot resolve; nothing counts
    // as inside it.
    if (folder.isEmpty()) return false;
    // The added slash keeps siblings apart: `/a/bc` starts with `/a/b` but not with `/a/b/`.
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Pipes, sockets and devices are noted in `skipped` and the walk goes on; any other failure ends
// it at once. What was copied until then stays, for `copy` to remove.
FileResult copyTree(const QString& from, const QString& to, QStringList& skipped) {
    if (::mkdir(native(to).constData(), 0700) != 0) return failure(errno);
    const auto names = folderEntries(from);
    if (!names) return failure(errno);
    for (const QString& name : *names) {
        const QString child = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        struct stat st;
        // Links are not followed, so one that leads to a folder is copied as a link and the walk
        // stays inside the tree.
        if (::lstat(native(child).constData(), &st) != 0) return failure(errno);
        FileResult result;
        if (S_ISLNK(st.st_mode)) {
            result = copyLink(child, target);
        } else if (S_ISDIR(st.st_mode)) {
            result = copyTree(child, target, skipped);
        } else if (const QString kind = specialKind(st.st_mode); !kind.isEmpty()) {
            skipped.append(QStringLiteral("%1 (%2)").arg(child, kind));
            continue;
        } else {
            result = copyFile(child, target);
        }
        if (!result.ok) return result;
    }
    return {true, {}};
}

// A pipe, socket or device at `path` (links followed): its kind, else empty.
QString specialKindAt(const QString& path) {
    const auto st = statOf(path, true);
    return st ? specialKind(st->st_mode) : QString();
}

} // namespace

bool LocalFileOps::exists(const QString& path) const { return statOf(path, true).has_value(); }

bool LocalFileOps::isLink(const QString& path) const { return isLinkAt(path); }

// Pipes, devices and sockets are told apart before the file system is asked, so a device is named
// as such wherever it lies. A folder on a kernel file system is `kernel`, not `folder`.
FileKind LocalFileOps::kind(const QString& path) const {
    const auto st = statOf(path, true);
    if (!st) return FileKind::missing;
    if (S_ISFIFO(st->st_mode)) return FileKind::pipe;
    if (S_ISCHR(st->st_mode) || S_ISBLK(st->st_mode)) return FileKind::device;
    if (S_ISSOCK(st->st_mode)) return FileKind::socket;
    struct statfs fs;
    if (::statfs(native(path).constData(), &fs) == 0 && isKernelFileSystem(fs.f_type)) return FileKind::kernel;
    return S_ISDIR(st->st_mode) ? FileKind::folder : FileKind::regular;
}

// Zero also for folders, devices and paths that cannot be looked up.
qint64 LocalFileOps::size(const QString& path) const {
    const auto st = statOf(path, true);
    return st && S_ISREG(st->st_mode) ? qint64(st->st_size) : 0;
}

std::optional<QStringList> LocalFileOps::entries(const QString& folder) const { return folderEntries(folder); }

std::optional<double> LocalFileOps::creationTime(const QString& path) const {
    struct statx info {};
    if (::statx(AT_FDCWD, native(path).constData(), 0, STATX_BTIME | STATX_CTIME, &info) != 0) return std::nullopt;
    // Not every file system records a birth time; `stx_mask` tells whether this one did, and
    // otherwise the time of the last status change stands in.
    const statx_timestamp& t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Climbs until a folder exists, then makes the missing ones on the way back: with just `/a` there,
// `/a/b/c` makes `/a/b` first. At the root the parent equals the path, which ends the climb.
bool LocalFileOps::makeFolder(const QString& path) {
    if (path.isEmpty()) return false;
    if (isDirectoryAt(path)) return true;
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !makeFolder(parent)) return false;
    // EEXIST counts as success, since another process may have made the folder after the check
    // above.
    return ::mkdir(native(path).constData(), 0700) == 0 || errno == EEXIST;
}

FileResult LocalFileOps::createExclusive(const QString& path, const QByteArray& data) {
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failure(errno);
    qint64 written = 0;
    // One `write` may take fewer bytes than offered: if 6 of 10 went out, the next call starts at
    // 6 with 4 left. A call interrupted by a signal is repeated.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A `write` that returns 0 sets no `errno`, so EIO stands in.
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(native(path).constData());
            return failure(error);
        }
        written += n;
    }
    struct stat st {};
    // Taken from the descriptor before it is closed, so the identity is that of the file just
    // written, whatever its name leads to later. If it cannot be had, the file still counts as
    // made.
    const bool known = ::fstat(fd, &st) == 0;
    // Some file systems report a failed write only on closing, so an error here discards the file
    // too.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(native(path).constData());
        return failure(error);
    }
    FileResult made{true, {}};
    if (known) made.made = {quint64(st.st_dev), quint64(st.st_ino)};
    return made;
}

FileIdentity LocalFileOps::identity(const QString& path) const {
    struct stat st;
    // A link gives its own identity, not its target's.
    if (::lstat(native(path).constData(), &st) != 0) return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

FileResult LocalFileOps::move(const QString& from, const QString& to) {
    // `link` would refuse a taken name by itself, but the `rename` further down would replace it.
    if (existsNoFollow(to)) return failure(EEXIST);
    if (const QString kind = specialKindAt(from); !kind.isEmpty()) return notCopyable(from, kind);
    // A link, so the name is claimed atomically and nothing is replaced.
    if (::link(native(from).constData(), native(to).constData()) == 0) {
        // For a moment both names lead to the same file. Removing the old one completes the move;
        // if that fails, the new name is dropped and the original stays as it was.
        if (::unlink(native(from).constData()) == 0) return {true, {}};
        const int error = errno;
        ::unlink(native(to).constData());
        return failure(error);
    }
    if (errno == EEXIST) return failure(EEXIST);
    // Folders cannot be linked: a rename, after the check above.
    if (::rename(native(from).constData(), native(to).constData()) == 0) return {true, {}};
    // Only a target on another file system leads on to copying; other errors are final.
    if (errno != EXDEV) return failure(errno);
    // Copying a link to a folder and then removing "it" would empty the folder.
    if (isLinkAt(from)) return moveLink(from, to);
    // Another file system: copy, then remove the original.
    FileResult copied = copy(from, to);
    if (!copied.ok) return copied;
    // Removing the original would take what could not be copied with it.
    if (!copied.skipped.isEmpty()) {
        removeTree(to);
        copied.ok = false;
        copied.error = QStringLiteral("%1 holds entries that cannot be moved to another file system")
                           .arg(QFileInfo(from).fileName());
        return copied;
    }
    // Links were dealt with above, so a folder found here is a real one and not a link's target.
    const bool removed = isDirectoryAt(from) ? removeTree(from) : ::unlink(native(from).constData()) == 0;
    if (!removed) return {false, QStringLiteral("could not remove the original")};
    return {true, {}};
}

FileResult LocalFileOps::copy(const QString& from, const QString& to) {
    if (existsNoFollow(to)) return failure(EEXIST);
    if (!statOf(from, true)) return failure(ENOENT);
    if (const QString kind = specialKindAt(from); !kind.isEmpty()) return notCopyable(from, kind);
    if (isDirectoryAt(from)) {
        // A folder copied into itself would keep copying its own copy.
        const QString targetFolder = canonicalPath(QFileInfo(to).absolutePath());
        if (isWithin(targetFolder, canonicalPath(from))) return failure(EINVAL);
        QStringList skipped;
        FileResult result = copyTree(from, to, skipped);
        // Handed on even after success: `move` must know of skipped entries before it removes the
        // original.
        result.skipped = std::move(skipped);
        // With `exists` set, the name was taken after the check above, and a folder someone else
        // made must not be removed.
        if (!result.ok && !result.exists) removeTree(to);
        return result;
    }
    return copyFile(from, to);
}

bool LocalFileOps::giveNewFileMode(const QString& path) {
    // Opened, not followed: the mode goes to this file and no other.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The mode an ordinary new file would get: with a umask of 022, 0666 becomes 0644.
    const bool changed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, 0666 & ~currentUmask()) == 0;
    ::close(fd);
    return changed;
}

bool LocalFileOps::removeRegularFile(const QString& path, const FileIdentity& expected) {
    struct stat st;
    // Without a known identity nothing is removed, as there would be no telling whether this is
    // still the expected file.
    if (!expected.isKnown() || ::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Device and inode must both match, so another file that has since taken the name is left
    // alone.
    if (FileIdentity{quint64(st.st_dev), quint64(st.st_ino)} != expected) return false;
    return ::unlink(native(path).constData()) == 0;
}

} // namespace tw
