/*
 * Answers questions about files through stat and statx on the natively encoded path, asking the
 * system afresh at each call. A call that fails gives none, false or an empty list, so callers
 * need no error handling of their own.
 */
#include "platform/linux/file_facts.h"

#include "platform/linux/native_names.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tw::fileFacts {

namespace {
// Links followed.
std::optional<struct stat> statOf(const QString& path) {
    struct stat info {};
    if (::stat(nativeNames::encode(path).constData(), &info) != 0) return std::nullopt;
    return info;
}
} // namespace

QStringList names(const QString& folder) { return nativeNames::entries(folder).value_or(QStringList()); }

std::optional<double> creationTime(const QString& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, nativeNames::encode(path).constData(), 0, STATX_BTIME | STATX_CTIME, &info) != 0)
        return std::nullopt;
    // The file system may not supply a birth time even when statx succeeds; stx_mask tells whether
    // that field was filled in.
    const statx_timestamp& t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::optional<qint64> size(const QString& path) {
    const auto info = statOf(path);
    return info ? std::optional(qint64(info->st_size)) : std::nullopt;
}

// A link that leads nowhere does not exist by this test.
bool exists(const QString& path) { return statOf(path).has_value(); }

bool isDirectory(const QString& path) {
    const auto info = statOf(path);
    return info && S_ISDIR(info->st_mode);
}

bool isRegularFile(const QString& path) {
    const auto info = statOf(path);
    return info && S_ISREG(info->st_mode);
}

} // namespace tw::fileFacts
