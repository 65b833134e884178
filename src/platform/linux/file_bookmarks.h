/*
 * Declares the bookmarks that find a file again by path, then by device and inode.
 */
#pragma once

#include "platform/bookmarks.h"

namespace tw {

class FileBookmarks final : public Bookmarks {
public:
    std::optional<BookmarkRecord> make(const QString& path, bool shelfMade, double addedAt) const override;
    std::optional<QString> resolve(const BookmarkRecord& record) const override;
};

} // namespace tw
