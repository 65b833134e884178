/*
 * Copies what a clipboard or drag source offers into one plain value: its formats, valid URLs,
 * text and at most one encoded image.
 */
#include "shelf/pasteboard_snapshot.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>

namespace tw {

PasteboardSnapshot PasteboardSnapshot::fromMimeData(const QMimeData& mime) {
    PasteboardSnapshot snapshot;
    snapshot.types = mime.formats();
    if (mime.hasUrls()) {
        for (const QUrl& url : mime.urls()) {
            if (!url.isValid()) continue;
            snapshot.urls.append(url);
            if (url.isLocalFile()) snapshot.fileUrls.append(url);
        }
    }
    if (mime.hasText()) snapshot.text = mime.text();

    // The source's order of formats decides: the first image format that yields bytes wins, so an
    // empty image/png is passed over for a filled image/jpeg.
    for (const QString& type : snapshot.types) {
        if (!type.startsWith(QLatin1String("image/"))) continue;
        const QByteArray bytes = mime.data(type);
        if (bytes.isEmpty()) continue;
        snapshot.imageData = bytes;
        snapshot.imageType = type;
        break;
    }
    // An in-process source may hand over a QImage without encoded bytes.
    if (snapshot.imageData.isEmpty() && mime.hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        if (!image.isNull()) {
            QBuffer buffer(&snapshot.imageData);
            buffer.open(QIODevice::WriteOnly);
            // A failed save may leave part of a PNG behind; clearing it keeps `imageData` and
            // `imageType` set together or not at all.
            if (image.save(&buffer, "PNG")) snapshot.imageType = QStringLiteral("image/png");
            else snapshot.imageData.clear();
        }
    }
    return snapshot;
}

} // namespace tw
