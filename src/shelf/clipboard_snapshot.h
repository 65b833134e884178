#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QMimeData;

namespace tw {

// What a drop or a clipboard offered, copied out of the QMimeData at once so
// the shelf can read it after the drag source is gone.
struct ClipboardSnapshot {
    // The MIME types the source offered, in its order.
    QStringList types;
    // Every URL of the uri-list in order, local files included.
    QList<QUrl> urls;
    // The local file URLs among `urls`, in order.
    QList<QUrl> fileUrls;
    // Plain text, when the source offered any (it may be empty).
    std::optional<QString> text;
    // The first image the source offered: encoded bytes and their MIME type
    // ("image/png", …). Empty when there was none.
    QByteArray imageData;
    QString imageType;

    bool hasImage() const { return !imageData.isEmpty(); }

    static ClipboardSnapshot fromMimeData(const QMimeData& mime);
};

} // namespace tw
