#include "diagnostics/file_access_probe.h"

#include "core/escaped_controls.h"
#include "platform/bookmarks.h"
#include "platform/native_names.h"
#include "shelf/shelf_manager.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::FileAccessProbe {

namespace {

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Only a regular file's content is sniffed: anything else could block or
// have side effects when read.
QString typeOf(const QString& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return QStringLiteral("inode/directory");
    if (S_ISFIFO(info.st_mode)) return QStringLiteral("inode/fifo");
    if (S_ISSOCK(info.st_mode)) return QStringLiteral("inode/socket");
    if (S_ISCHR(info.st_mode)) return QStringLiteral("inode/chardevice");
    if (S_ISBLK(info.st_mode)) return QStringLiteral("inode/blockdevice");
    if (!S_ISREG(info.st_mode)) return QStringLiteral("unknown");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    return type.isValid() ? type.name() : QStringLiteral("unknown");
}

// Non-blocking, so a FIFO without a writer or a device answers at once.
QString readFirstBytes(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return QStringLiteral("open for reading failed: ") + errorText(errno);
    char bytes[8];
    ssize_t got;
    do {
        got = ::read(fd, bytes, sizeof bytes);
    } while (got < 0 && errno == EINTR);
    const int readError = errno;
    // A FIFO with a writer that has not written yet: nothing to read, no failure.
    const bool nothingYet = got < 0 && (readError == EAGAIN || readError == EWOULDBLOCK);
    const bool closed = ::close(fd) == 0;
    if (got < 0 && !nothingYet) return QStringLiteral("open for reading failed: ") + errorText(readError);
    if (!closed) return QStringLiteral("open for reading failed: ") + errorText(errno);
    return QStringLiteral("first bytes readable: ") + QString::number(nothingYet ? 0 : got);
}

} // namespace

QStringList run(const QString& path, ShelfManager& shelf, const Bookmarks& bookmarks) {
    // The path's bytes as the file system has them, not UTF-8 included.
    QStringList lines{heading, QStringLiteral("path: ") + nativeNames::displayed(path)};
    const QByteArray native = nativeNames::encode(path);
    struct stat found {};
    const bool exists = !path.isEmpty() && ::stat(native.constData(), &found) == 0;
    lines << QStringLiteral("fileExists: ") + yesNo(exists);
    lines << QStringLiteral("isReadableFile: ") + yesNo(exists && ::access(native.constData(), R_OK) == 0);

    struct stat info {};
    if (path.isEmpty() || ::stat(native.constData(), &info) != 0) {
        lines << QStringLiteral("resourceValues failed: ") + errorText(path.isEmpty() ? ENOENT : errno);
    } else {
        lines << QStringLiteral("size: ") + QString::number(S_ISREG(info.st_mode) ? qint64(info.st_size) : -1);
        lines << QStringLiteral("type: ") + typeOf(path, info);
    }
    lines << (path.isEmpty() ? QStringLiteral("open for reading failed: ") + errorText(ENOENT) : readFirstBytes(native));

    // Linux has no sandbox: what the process may do is the file's permissions.
    lines << QStringLiteral("startAccessingSecurityScopedResource: false (Linux has no sandbox)");
    lines << QStringLiteral("security-scoped bookmark: not available on Linux");
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    const auto record = absolute.isEmpty()
                            ? std::nullopt
                            : bookmarks.make(absolute, false, double(QDateTime::currentSecsSinceEpoch()));
    lines << (record ? QStringLiteral("plain bookmark: ok")
                     : QStringLiteral("plain bookmark failed: ") + errorText(ENOENT));

    const QUrl url = nativeNames::fileUrl(absolute);
    const bool added = !absolute.isEmpty() && shelf.add(url, false);
    lines << QStringLiteral("ShelfManager.add: %1, shelf now holds %2").arg(yesNo(added)).arg(shelf.items().size());
    // Only what this call added goes again: a file already on the shelf stays.
    if (added) {
        for (const ShelfItem& item : shelf.items())
            if (item.url == url) {
                shelf.remove(item.id);
                break;
            }
    }
    for (QString& line : lines) line = escapedControls(line);
    return lines;
}

} // namespace tw::FileAccessProbe
