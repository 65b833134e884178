/*
 * Hands out cover bytes by address and turns such bytes into an image of limited size. Bytes that
 * are already there are posted to the main queue; otherwise the callback waits under its address
 * until the shared fetch signals that address.
 */
#include "media/artwork_downloads.h"

#include "platform/artwork_fetch.h"
#include "platform/main_queue.h"

#include <QBuffer>
#include <QImageReader>

namespace tw {

FetchArtworkDownloads::FetchArtworkDownloads(ArtworkFetch& fetch, MainQueue& queue) : fetch_(fetch), queue_(queue) {
    connect(&fetch_, &ArtworkFetch::fetched, this, [this](const QString& address) {
        auto found = waiting_.find(address);
        if (found == waiting_.end()) return;
        std::vector<Done> done = std::move(found.value());
        // The entry goes before the callbacks run, since one of them may call fetch again and
        // change waiting_ under the iterator.
        waiting_.erase(found);
        const QByteArray bytes = fetch_.lookup(address).value_or(QByteArray());
        for (const Done& d : done) d(bytes);
    });
}

void FetchArtworkDownloads::fetch(const QString& address, Done done) {
    if (auto bytes = fetch_.lookup(address)) {
        // Later, like a download, so callers never see `done` inside `fetch`.
        queue_.post([done = std::move(done), bytes = *bytes] { done(bytes); });
        return;
    }
    waiting_[address].push_back(std::move(done));
}

ArtworkRef decodeArtwork(const QByteArray& bytes) {
    if (bytes.isEmpty()) return nullptr;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asks for the size before decoding; when the format cannot tell, it is invalid and the image
    // is read unscaled.
    const QSize size = reader.size();
    // A very thin image could scale to nothing: with a limit of 100, 10000 by 10 becomes 100 by 0,
    // which is raised to 100 by 1.
    constexpr int largest = MusicPlayerImageSizes::decodedPixels;
    // Readers that can (JPEG) decode straight to the small size.
    if (size.width() > largest || size.height() > largest)
        reader.setScaledSize(size.scaled(largest, largest, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    return std::make_shared<const QImage>(std::move(image));
}

} // namespace tw
