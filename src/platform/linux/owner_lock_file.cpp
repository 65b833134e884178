#include "platform/linux/owner_lock_file.h"

#include "platform/whole_file_write.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace tw {

namespace {
// A holder that stopped updating it for this long is gone.
constexpr int staleAfterMilliseconds = 10000;
} // namespace

OwnerLockFile::OwnerLockFile(const QString& path) : path_(path), file_(path) {
    file_.setStaleLockTime(staleAfterMilliseconds);
}

bool OwnerLockFile::lock() { return took(file_.lock()); }

bool OwnerLockFile::tryLock(int milliseconds) { return took(file_.tryLock(milliseconds)); }

bool OwnerLockFile::took(bool locked) {
    if (locked) ::chmod(QFile::encodeName(path_).constData(), S_IRUSR | S_IWUSR);
    return locked;
}

QString OwnerLockFile::failure() const {
    if (file_.error() == QLockFile::LockFailedError) return QStringLiteral("another process holds its lock file");
    // Qt says only "permission" or "unknown": the folder itself tells which.
    if (const int error = folderRefusal(QFileInfo(path_).absolutePath())) return writeFailureReason(error);
    return QStringLiteral("its lock file cannot be taken");
}

} // namespace tw
