/*
 * Keeps recently shown images in a most-recent-first list with a hash of iterators into it. A miss
 * in get() sends one request per id, and the answer passes through keep() before `arrived_` runs,
 * so a get() made from that callback finds the image.
 */
#include "shelf/shelf_thumbnails.h"

#include "platform/thumbnails.h"

namespace tw {

ShelfThumbnails::ShelfThumbnails(Thumbnails& source, int pixels, std::function<void(const QUuid&)> arrived)
    : source_(source),
      pixels_(pixels),
      arrived_(std::move(arrived)),
      self_(std::make_shared<ShelfThumbnails*>(this)) {}

// Answers still on their way find nobody to hand them to.
ShelfThumbnails::~ShelfThumbnails() { *self_ = nullptr; }

std::optional<QImage> ShelfThumbnails::get(const QUuid& id, const QString& path) {
    if (const auto it = index_.constFind(id); it != index_.constEnd()) {
        // Relinking the node copies nothing and leaves the iterator stored in index_ valid.
        used_.splice(used_.begin(), used_, *it);
        return used_.front().second;
    }
    if (pending_.contains(id)) return std::nullopt;
    // Marked before the request, so an answer that comes at once still clears it.
    pending_.insert(id);
    source_.request(path, pixels_, [weak = std::weak_ptr(self_), id](QImage image) {
        const auto self = weak.lock();
        if (!self || !*self) return;
        (*self)->pending_.remove(id);
        (*self)->keep(id, std::move(image));
        (*self)->arrived_(id);
    });
    return std::nullopt;
}

void ShelfThumbnails::keep(const QUuid& id, QImage image) {
    used_.emplace_front(id, std::move(image));
    index_.insert(id, used_.begin());
    while (int(used_.size()) > capacity) {
        // The index entry goes first, while the list still holds its key.
        index_.remove(used_.back().first);
        used_.pop_back();
    }
}

} // namespace tw
