/*
 * Turns an artwork address into bytes, at once where it can. lookup returns nullopt when a
 * download is pending or has just been started; an empty array means there is nothing to show.
 * Data addresses and finished downloads go through remember into cache_, while files go through
 * readFile into files_, which is checked against the disk on each lookup. A download passes from
 * startDownload to finishDownload, which stores the result and then emits fetched so that the
 * caller can look again.
 */
#include "platform/qt/qt_artwork_fetch.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace tw {

namespace {
constexpr int cachedAddresses = 16;
}

std::optional<QByteArray> decodeDataAddress(const QString& address) {
    if (!address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return std::nullopt;
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0) return std::nullopt;
    // The prefix holds no comma, so comma is at least 5 and the length never goes negative. For
    // "data:image/png;base64,QUJD" the comma is at 21, the header is the 16 characters
    // "image/png;base64" and the payload decodes to "ABC".
    const QString header = address.mid(5, comma - 5);
    const QByteArray payload = QByteArray::fromPercentEncoding(address.mid(comma + 1).toUtf8());
    if (!header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) return payload;
    auto decoded = QByteArray::fromBase64Encoding(payload.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

QtArtworkFetch::QtArtworkFetch(std::unique_ptr<HttpClient> web, qint64 maximumBytes, QObject* parent)
    : ArtworkFetch(parent), maximumBytes_(maximumBytes), web_(std::move(web)) {}

QtArtworkFetch::~QtArtworkFetch() = default;

std::optional<QByteArray> QtArtworkFetch::lookup(const QString& address) {
    if (address.isEmpty()) return QByteArray();
    if (auto hit = cache_.constFind(address); hit != cache_.constEnd()) return *hit;
    if (pending_.contains(address)) return std::nullopt;

    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    QByteArray bytes;
    if (scheme == QLatin1String("data")) {
        bytes = decodeDataAddress(address).value_or(QByteArray());
    } else if (scheme == QLatin1String("file")) {
        return readFile(url.toLocalFile());
    } else if (web_ && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        startDownload(address);
        return std::nullopt;
    }
    if (bytes.size() > maximumBytes_) bytes.clear();
    remember(address, bytes);
    return bytes;
}

QByteArray QtArtworkFetch::readFile(const QString& path) {
    // Regular files only: opening a pipe or device could block or never end.
    // One that is not there yet is looked for again next time.
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    if (auto hit = files_.constFind(path); hit != files_.constEnd() && hit->modified == modified && hit->size == info.size())
        return hit->bytes;
    QByteArray bytes;
    QFile file(path);
    // Asking for one byte past the limit reveals a file that grew after its size was taken: with a
    // limit of 100, 101 bytes come back and the next line drops them all.
    if (info.size() <= maximumBytes_ && file.open(QIODevice::ReadOnly)) bytes = file.read(maximumBytes_ + 1);
    if (bytes.size() > maximumBytes_) bytes.clear();
    if (!files_.contains(path)) {
        fileOrder_.append(path);
        if (fileOrder_.size() > cachedAddresses) files_.remove(fileOrder_.takeFirst());
    }
    files_.insert(path, {modified, info.size(), bytes});
    return bytes;
}

void QtArtworkFetch::remember(const QString& address, const QByteArray& bytes) {
    if (!cache_.contains(address)) {
        order_.append(address);
        // Eviction follows insertion, not use: the 17th new address pushes out the first.
        if (order_.size() > cachedAddresses) cache_.remove(order_.takeFirst());
    }
    cache_.insert(address, bytes);
}

void QtArtworkFetch::startDownload(const QString& address) {
    pending_.insert(address);
    web_->get(QUrl(address), [this, address](const HttpResponse& response) { finishDownload(address, response); });
}

void QtArtworkFetch::finishDownload(const QString& address, const HttpResponse& response) {
    pending_.remove(address);
    QByteArray bytes;
    if (response.completed && response.status / 100 == 2) bytes = response.body;
    if (bytes.size() > maximumBytes_) bytes.clear();
    // Stored before the signal, so a slot that calls lookup again finds the bytes, or the empty
    // array of a failure, and starts no second download.
    remember(address, bytes);
    emit fetched(address);
}

} // namespace tw
