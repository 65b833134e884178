#include "platform/whole_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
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

// A new file beside `path` that nothing else uses; -1 with errno set.
int openNewBeside(const QByteArray& path, QByteArray& name) {
    name = path + ".XXXXXX";
    return ::mkostemp(name.data(), O_CLOEXEC);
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

int replaceWholeFile(const QString& path, const std::vector<QByteArrayView>& pieces, mode_t mode) {
    const QByteArray target = QFile::encodeName(path);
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
