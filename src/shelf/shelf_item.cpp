/*
 * Derives an item's path and type text from its URL on each call, so both follow a rename.
 */
#include "shelf/shelf_item.h"

#include "platform/native_names.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace tw {

QString ShelfItem::path() const { return nativeNames::localPath(url); }

QString ShelfItem::typeDescription() const {
    const QString extension = QFileInfo(path()).suffix();
    if (!extension.isEmpty()) {
        // Matches by name alone, without reading the file's content.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path(), QMimeDatabase::MatchExtension);
        // An unknown extension gives the default type, so "a.qqq" falls through to "QQQ".
        if (type.isValid() && !type.isDefault() && !type.comment().isEmpty()) return type.comment();
    }
    return extension.toUpper();
}

bool operator==(const ShelfItem& a, const ShelfItem& b) {
    return a.id == b.id && a.url == b.url;
}

} // namespace tw
