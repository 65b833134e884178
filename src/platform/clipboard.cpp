/*
 * Converts between clipboard data and the program's own forms of images, file lists and whole
 * offers. Encoded images go through `fromEncoded`, which adds a digest and a thumbnail; a raw
 * picture is first written as PNG and then takes the same path. `offerFrom` gathers formats,
 * addresses and text first, and looks for an image only when it found neither a local file nor
 * visible text.
 */
#include "platform/clipboard.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>

namespace tw {

QImage ClipboardImage::decode() const {
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read();
}

std::optional<ClipboardImage> ClipboardImage::fromEncoded(QByteArray bytes, QString type) {
    if (bytes.isEmpty()) return std::nullopt;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the reader before any decoding; an image whose reader cannot tell it is
    // refused.
    const QSize size = reader.size();
    if (size.isEmpty()) return std::nullopt;
    // Readers that can decode straight to the small size (JPEG) then do.
    const QSize small = size.scaled(thumbnailPixels, thumbnailPixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Only shrinks: for a picture smaller than the thumbnail box, `small` is the larger size, and
    // the picture is kept at its own size.
    if (small.width() < size.width()) reader.setScaledSize(small);
    QImage thumbnail = reader.read();
    // A readable size is not enough; the picture itself must decode too.
    if (thumbnail.isNull()) return std::nullopt;
    // Covers readers that did not deliver the requested size.
    if (thumbnail.size() != small && small.width() < size.width())
        thumbnail = thumbnail.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The buffer works directly on `bytes`, so it is closed before they are hashed and moved away.
    buffer.close();
    ClipboardImage image;
    image.digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    image.encoded = std::move(bytes);
    image.type = std::move(type);
    image.size = size;
    image.thumbnail = std::move(thumbnail);
    return image;
}

std::optional<ClipboardImage> ClipboardImage::fromImage(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return fromEncoded(std::move(png), QStringLiteral("image/png"));
}

QList<QUrl> urlsFromUriList(const QByteArray& list) {
    QList<QUrl> urls;
    // PCManFM ends its list with a NUL; nothing after one is an address.
    const qsizetype end = list.indexOf('\0');
    for (const QByteArray& raw : (end < 0 ? list : list.left(end)).split('\n')) {
        const QByteArray line = raw.trimmed();
        // Lines starting with `#` are comments in a URI list; blank ones include the remainder
        // after a final line break.
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QUrl url = QUrl::fromEncoded(line);
        if (url.isValid()) urls.append(url);
    }
    return urls;
}

CopiedFiles copiedFilesFrom(const QByteArray& list) {
    const qsizetype firstEnd = list.indexOf('\n');
    if (firstEnd < 0) return {};
    const QByteArray verb = list.left(firstEnd).trimmed();
    if (verb != "copy" && verb != "cut") return {};
    return {urlsFromUriList(list.mid(firstEnd + 1)), verb == "cut"};
}

QList<QUrl> urlsFromFileLists(const QMimeData& data) {
    static const QString uriList = QStringLiteral("text/uri-list");
    // A URI list wins as soon as it is present, even if no valid address comes out of it.
    if (data.hasFormat(uriList)) return urlsFromUriList(data.data(uriList));
    for (const QString& format : {copiedFilesFormat, mateCopiedFilesFormat})
        if (data.hasFormat(format)) return urlsFromCopiedFiles(data.data(format));
    return {};
}

std::unique_ptr<QMimeData> copiedFilesData(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    // Each address follows its own line break, so two files give "copy", then two lines, with none
    // trailing.
    QByteArray list = QByteArrayLiteral("copy");
    for (const QUrl& url : urls) list += '\n' + url.toEncoded();
    data->setData(copiedFilesFormat, list);
    // Caja reads only its own.
    data->setData(mateCopiedFilesFormat, list);
    return data;
}

namespace {

// Holds the image's bytes as stored (shared, not copied); Qt would encode
// an image handed to it as a QImage anew for every paste.
class StoredImageData final : public QMimeData {
public:
    explicit StoredImageData(const ClipboardImage& image) : encoded_(image.encoded), type_(image.type) {}

    QStringList formats() const override {
        QStringList all{type_};
        // PNG is offered before any conversion is tried; the work waits until someone asks for it.
        if (type_ != png()) all.append(png());
        return all + QMimeData::formats();
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType kind) const override {
        // Comes before the PNG branch so that an image stored as PNG is handed out unchanged.
        if (type == type_) return encoded_;
        if (type == png()) {
            if (!converted_) {
                // Once: the next paste gets the same bytes.
                QBuffer in;
                in.setData(encoded_);
                in.open(QIODevice::ReadOnly);
                const QImage decoded = QImageReader(&in).read();
                QByteArray bytes;
                QBuffer out(&bytes);
                out.open(QIODevice::WriteOnly);
                // A failed conversion is stored as empty bytes, so later requests get the empty
                // answer without another try.
                if (decoded.isNull() || !decoded.save(&out, "PNG")) bytes.clear();
                converted_ = std::move(bytes);
            }
            return *converted_;
        }
        return QMimeData::retrieveData(type, kind);
    }

private:
    static QString png() { return QStringLiteral("image/png"); }

    QByteArray encoded_;
    QString type_;
    // Unset means not yet tried, which differs from set but empty. Mutable because `retrieveData`
    // is const.
    mutable std::optional<QByteArray> converted_;
};

} // namespace

std::unique_ptr<QMimeData> storedImageData(const ClipboardImage& image) {
    return std::make_unique<StoredImageData>(image);
}

ClipboardOffer Clipboard::offerFrom(const QMimeData& data, const QStringList& dataFormats) {
    ClipboardOffer offer;
    offer.formats = data.formats();
    // A requested format that is not offered gets no entry in `offer.data`, rather than an empty
    // one.
    for (const QString& format : dataFormats)
        if (offer.formats.contains(format)) offer.data.insert(format, data.data(format));
    offer.urls = urlsFromFileLists(data);
    // A plain URI list cannot say whether files were cut, so the first copied-files format present
    // decides, even when the addresses came from elsewhere.
    for (const QString& format : {copiedFilesFormat, mateCopiedFilesFormat}) {
        if (!data.hasFormat(format)) continue;
        offer.cut = copiedFilesFrom(data.data(format)).cut;
        break;
    }
    // Qt's own reading covers the browsers' forms of links.
    if (offer.urls.isEmpty() && data.hasUrls()) offer.urls = data.urls();
    if (data.hasText()) offer.text = data.text();
    // Web addresses alone do not count as files: a picture copied together with its https link
    // still has its image read below.
    const bool anyFile = std::any_of(offer.urls.begin(), offer.urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
    const bool anyText = offer.text && !offer.text->trimmed().isEmpty();
    if (anyFile || anyText) return offer;
    for (const QString& format : offer.formats) {
        if (!format.startsWith(QLatin1String("image/"))) continue;
        // Tries the image formats in the order offered; one that does not decode leaves
        // `offer.image` empty and the next gets its turn.
        if ((offer.image = ClipboardImage::fromEncoded(data.data(format), format))) return offer;
    }
    // An in-process owner may hand over a QImage without encoded bytes.
    if (data.hasImage()) offer.image = ClipboardImage::fromImage(qvariant_cast<QImage>(data.imageData()));
    return offer;
}

} // namespace tw
