#pragma once

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>

namespace tw {

class Thumbnails;

// The thumbnails of the shelf's tiles that are shown: asked for when a tile
// first wants one, and kept for the last `capacity` tiles that did. The
// others cost nothing in memory; asked for again, they come from the
// freedesktop thumbnail cache on disk.
class ShelfThumbnails {
public:
    // Well above the tiles an open notch shows at once, so tiles in view
    // never push each other out.
    static constexpr int capacity = 48;

    // `arrived` runs on the main queue when a thumbnail came in.
    ShelfThumbnails(Thumbnails& source, int pixels, std::function<void(const QUuid&)> arrived);
    ~ShelfThumbnails();

    // The thumbnail when it is kept (and now the most recently used);
    // otherwise none, and it is asked for unless it already is.
    std::optional<QImage> get(const QUuid& id, const QString& path);
    // Kept and not asked for (for tests and the report).
    bool holds(const QUuid& id) const { return index_.contains(id); }
    int heldCount() const { return int(index_.size()); }
    int pendingCount() const { return int(pending_.size()); }

private:
    using Entry = std::pair<QUuid, QImage>;
    void keep(const QUuid& id, QImage image);

    Thumbnails& source_;
    int pixels_;
    std::function<void(const QUuid&)> arrived_;
    // Most recently used first.
    std::list<Entry> used_;
    QHash<QUuid, std::list<Entry>::iterator> index_;
    QSet<QUuid> pending_;
    std::shared_ptr<ShelfThumbnails*> self_;
};

} // namespace tw
