/*
 * Asks the system about one path at a time and turns a failed call into an empty optional, false
 * or an empty list. Links are followed, so a link is described by its target.
 */
#include "platform/file_facts.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace tw::fileFacts {

QStringList names(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
}

std::optional<double> creationTime(const QString& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME | STATX_CTIME, &info) != 0)
        return std::nullopt;
    // Not every file system records a birth time; without its mask bit the last status change is
    // used. 5 s and 500000000 ns give 5.5.
    const statx_timestamp& t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::optional<qint64> size(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return qint64(info.st_size);
}

bool exists(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isDirectory(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace tw::fileFacts
