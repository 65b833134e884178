#include "platform/whole_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

// Every byte, however many calls that takes; 0 or errno.
int writeAll(int fd, QByteArrayView bytes) {
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A write that takes nothing and says nothing: call it a full disk.
        if (n == 0) return ENOSPC;
        at += n;
        left -= n;
    }
    return 0;
}

// Names a write gives its new file, after the name it replaces: its own
// mark now, mkstemp's six characters alone before.
const QByteArray writeMark = ".tarnwick-";
constexpr int randomLength = 6;

// A new file beside `path` that nothing else uses; -1 with errno set.
int openNewBeside(const QByteArray& path, QByteArray& name) {
    name = path + writeMark + QByteArray(randomLength, 'X');
    return ::mkostemp(name.data(), O_CLOEXEC);
}

bool isRandom(QByteArrayView part) {
    return part.size() == randomLength &&
           std::all_of(part.begin(), part.end(), [](char c) { return std::isalnum(uchar(c)); });
}

// A name a write of this app gave a file beside `name`. The old form is
// only taken where it cannot be a word ("backup", "Backup", "202412"): a
// capital after the first character and a small letter or a digit, as 93%
// of mkstemp's names have.
bool isLeftWrite(QByteArrayView entry, QByteArrayView name) {
    if (!entry.startsWith(name) || entry.size() <= name.size() || entry[name.size()] != '.') return false;
    const QByteArrayView rest = entry.sliced(name.size());
    if (rest.startsWith(writeMark)) return isRandom(rest.sliced(writeMark.size()));
    const QByteArrayView part = rest.sliced(1);
    if (!isRandom(part)) return false;
    const bool capital = std::any_of(part.begin() + 1, part.end(), [](char c) { return std::isupper(uchar(c)); });
    const bool other = std::any_of(part.begin(), part.end(), [](char c) { return std::islower(uchar(c)) || std::isdigit(uchar(c)); });
    return capital && other;
}

} // namespace

QString writeFailureReason(int error) {
    QString reason = QString::fromLocal8Bit(std::strerror(error));
    // "No space left on device" reads inside a sentence.
    if (reason.size() > 1 && reason[0].isUpper() && reason[1].isLower()) reason[0] = reason[0].toLower();
    return reason;
}

int replaceWholeFile(const QString& path, QByteArrayView bytes, mode_t mode) {
    return replaceWholeFile(path, std::vector<QByteArrayView>{bytes}, mode);
}

QString linkTarget(const QString& path) {
    QByteArray at = QFile::encodeName(path);
    // As many as the kernel follows.
    for (int links = 0; links < 40; ++links) {
        char target[PATH_MAX];
        const ssize_t size = ::readlink(at.constData(), target, sizeof target);
        if (size < 0 || size_t(size) >= sizeof target) return QFile::decodeName(at);
        QByteArray next(target, size);
        if (!next.startsWith('/')) next = QFile::encodeName(QFileInfo(QFile::decodeName(at)).absolutePath()) + '/' + next;
        at = QFile::encodeName(QDir::cleanPath(QFile::decodeName(next)));
    }
    return QFile::decodeName(at);
}

int replaceWholeFile(const QString& path, const std::vector<QByteArrayView>& pieces, mode_t mode) {
    // A link stays a link: the file it leads to is replaced, from beside it.
    const QByteArray target = QFile::encodeName(linkTarget(path));
    QByteArray temporary;
    const int fd = openNewBeside(target, temporary);
    if (fd < 0) return errno;
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    for (auto piece = pieces.begin(); !error && piece != pieces.end(); ++piece) error = writeAll(fd, *piece);
    // The bytes reach the disk before the name does.
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.constData(), target.constData()) != 0) error = errno;
    if (error) ::unlink(temporary.constData());
    return error;
}

namespace {

// Parents are made as any program makes them (the umask decides); only the
// folder asked for gets its mode exactly.
int makeMissing(const QString& folder, mode_t mode, bool exactMode) {
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(native.constData(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder)
        if (const int error = makeMissing(parent, 0777, false)) return error;
    if (::mkdir(native.constData(), mode) != 0) return errno == EEXIST ? 0 : errno;
    if (exactMode && ::chmod(native.constData(), mode) != 0) return errno;
    return 0;
}

} // namespace

int removeLeftWrites(const QString& path, int& removed) {
    removed = 0;
    const QFileInfo file(path);
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    const QByteArray name = QFile::encodeName(file.fileName());
    DIR* listing = ::opendir(folder.constData());
    if (!listing) return errno == ENOENT ? 0 : errno;
    int error = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isLeftWrite(QByteArrayView(entry->d_name), name)) continue;
        struct stat info {};
        // Only a plain file of this user's, named by nothing else.
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || info.st_nlink != 1)
            continue;
        if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
        else if (errno != ENOENT) error = errno;
    }
    ::closedir(listing);
    return error;
}

int makeFolder(const QString& folder, mode_t mode) { return makeMissing(QDir::cleanPath(folder), mode, true); }

int folderRefusal(const QString& folder) {
    QByteArray name;
    const int fd = openNewBeside(QFile::encodeName(folder) + "/.tarnwick-write-test", name);
    if (fd < 0) return errno;
    // A full disk still makes an empty file; a byte needs room.
    int error = writeAll(fd, "x");
    if (!error && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    ::unlink(name.constData());
    return error;
}

} // namespace tw
