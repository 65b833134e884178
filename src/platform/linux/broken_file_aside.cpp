/*
 * Moves a file aside without a plain rename, which could replace one already there: it links the
 * file under a new name, then removes the old name.
 */
#include "platform/linux/broken_file_aside.h"

#include "platform/whole_file_write.h"

#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <unistd.h>

namespace tw {

std::variant<QString, int> setFileAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString file = linkTarget(path);
    const QByteArray from = QFile::encodeName(file);
    int error = EEXIST;
    for (int n = 1; n < 100; ++n) {
        QString target = file + QStringLiteral(".broken-") + stamp;
        if (n > 1) target += QLatin1Char('-') + QString::number(n);
        // A hard link claims the new name without replacing anything there.
        if (::link(from.constData(), QFile::encodeName(target).constData()) != 0) {
            error = errno;
            if (error == EEXIST) continue;
            break;
        }
        // A failure here leaves the file under both names.
        if (::unlink(from.constData()) != 0) return errno;
        return target;
    }
    // Still EEXIST when all 99 names are taken.
    return error;
}

} // namespace tw
