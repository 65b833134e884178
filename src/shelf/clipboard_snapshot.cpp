#include "shelf/clipboard_snapshot.h"

#include "platform/clipboard.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QStringDecoder>

namespace tw {

namespace {

// The character set a type of plain text is in; none for other types.
// UTF8_STRING is X11's name for UTF-8 text, and plain text that names no
// set is taken as UTF-8, which holds ASCII.
std::optional<QByteArray> textCharset(const QString& type) {
    if (type == QLatin1String("UTF8_STRING")) return QByteArray("UTF-8");
    const QStringList parts = type.split(QLatin1Char(';'));
    if (parts.first().trimmed().compare(QLatin1String("text/plain"), Qt::CaseInsensitive) != 0) return std::nullopt;
    for (const QString& parameter : parts.mid(1)) {
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        if (equals < 0 || parameter.left(equals).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        return value.toLatin1();
    }
    return QByteArray("UTF-8");
}

// Qt's text covers "text/plain" alone; toolkits also offer text only as
// "text/plain;charset=utf-8" (GTK 4) or under X11's UTF8_STRING.
std::optional<QString> plainText(const QMimeData& mime) {
    if (mime.hasText()) return mime.text();
    for (const QString& type : mime.formats()) {
        const auto charset = textCharset(type);
        if (!charset) continue;
        QStringDecoder decoder(charset->constData());
        if (!decoder.isValid()) continue;
        QString text = decoder.decode(mime.data(type));
        // Some sources end the text with the C terminator.
        if (text.endsWith(QChar(u'\0'))) text.chop(1);
        return text;
    }
    return std::nullopt;
}

} // namespace

ClipboardSnapshot ClipboardSnapshot::fromMimeData(const QMimeData& mime) {
    ClipboardSnapshot snapshot;
    snapshot.types = mime.formats();
    QList<QUrl> urls = urlsFromFileLists(mime);
    // Qt's own reading covers the browsers' forms of links.
    if (urls.isEmpty() && mime.hasUrls()) urls = mime.urls();
    for (const QUrl& url : urls) {
        if (!url.isValid()) continue;
        snapshot.urls.append(url);
        if (url.isLocalFile()) snapshot.fileUrls.append(url);
    }
    snapshot.text = plainText(mime);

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
            if (image.save(&buffer, "PNG")) snapshot.imageType = QStringLiteral("image/png");
            else snapshot.imageData.clear();
        }
    }
    return snapshot;
}

} // namespace tw
