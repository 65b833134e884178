#include "platform/linux/freedesktop_thumbnails.h"

#include "platform/main_queue.h"
#include "platform/native_names.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>
#include <QThreadPool>
#include <QUrl>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

// Enough for a large photo, not for a crafted image that claims gigapixels.
constexpr int readerAllocationLimitMiB = 256;

bool isPalette(QImage::Format format) {
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
}

QImage fitted(QImage image, int pixels) {
    if (image.isNull() || (image.width() <= pixels && image.height() <= pixels)) return image;
    // Scaling hands back the source's format, and a palette or 1-bit picture
    // put back into it comes out dithered: scale its colours instead.
    if (isPalette(image.format())) {
        // A large one is first brought near the size in its own format, so
        // the colour copy stays small.
        if (image.width() > 4 * pixels || image.height() > 4 * pixels)
            image = image.scaled(2 * pixels, 2 * pixels, Qt::KeepAspectRatio, Qt::FastTransformation);
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    return image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The regular file at `path` (links followed), opened for reading; none for
// anything else, so a pipe is never read.
std::unique_ptr<QFile> openRegularFile(const QString& path, struct stat& st) {
    const int fd = ::open(nativeNames::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

QImage cachedThumbnail(const QString& path, const struct stat& st, int pixels) {
    const QString mtime = QString::number(qint64(st.st_mtim.tv_sec));
    for (bool large : {pixels > 128, pixels <= 128}) {
        QImageReader reader(FreedesktopThumbnails::cachePath(path, large));
        reader.setAllocationLimit(readerAllocationLimitMiB);
        const QImage image = reader.read();
        // A thumbnail of an older version of the file is stale.
        if (!image.isNull() && image.text(QStringLiteral("Thumb::MTime")) == mtime) return fitted(image, pixels);
    }
    return {};
}

} // namespace

QString FreedesktopThumbnails::cachePath(const QString& path, bool large) {
    const QByteArray uri = nativeNames::fileUrl(QFileInfo(path).absoluteFilePath()).toEncoded();
    const QByteArray digest = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails/") +
           (large ? QStringLiteral("large/") : QStringLiteral("normal/")) + QString::fromLatin1(digest) +
           QStringLiteral(".png");
}

QImage FreedesktopThumbnails::preview(const QString& path, int pixels) {
    struct stat st {};
    const std::unique_ptr<QFile> file = openRegularFile(path, st);
    if (!file) return {};
    QImage image = cachedThumbnail(path, st, pixels);
    if (!image.isNull()) return image;
    // The extension is a hint, as it is when a reader opens the file by name.
    QImageReader reader(file.get(), QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAllocationLimit(readerAllocationLimitMiB);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The reader scales in the picture's own format; palette pictures are left to `fitted`.
    if (size.isValid() && (size.width() > pixels || size.height() > pixels) && !isPalette(reader.imageFormat()))
        reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio));
    return fitted(reader.read(), pixels);
}

QImage FreedesktopThumbnails::typeIcon(const QString& path, int pixels) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            icon = app->style()->standardIcon(QFileInfo(path).isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    }
    QImage image = icon.pixmap(pixels, pixels).toImage();
    if (image.isNull()) {
        // No theme and no style: still an image, as callers expect one.
        image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    return image;
}

// The pool outlives us (it is drained when the application object goes), so
// its tasks reach the queue only while we exist.
struct FreedesktopThumbnails::Link {
    std::mutex mutex;
    MainQueue* queue;
};

FreedesktopThumbnails::FreedesktopThumbnails(MainQueue& queue) : link_(std::make_shared<Link>()) {
    link_->queue = &queue;
}

FreedesktopThumbnails::~FreedesktopThumbnails() {
    std::lock_guard lock(link_->mutex);
    link_->queue = nullptr;
}

void FreedesktopThumbnails::request(const QString& path, int pixels, Completion done) {
    QThreadPool::globalInstance()->start([link = link_, path, pixels, done = std::move(done)]() mutable {
        QImage image = preview(path, pixels);
        std::lock_guard lock(link->mutex);
        if (!link->queue) return;
        link->queue->post([path, pixels, image = std::move(image), done = std::move(done)]() mutable {
            done(image.isNull() ? typeIcon(path, pixels) : std::move(image));
        });
    });
}

} // namespace tw
