#pragma once

#include "platform/file_ops.h"
#include "platform/main_queue.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tw {

// One file on the shelf.
struct ShelfItem {
    QUuid id;
    // A local file URL (file or folder).
    QUrl url;
    QString name;
    qint64 size = 0;
    Seconds addedAt = 0;
    // Made by the shelf in its own folder; deleted when the item goes.
    bool isTemporary = false;
    // The file as the shelf made it: only a file that still has this
    // identity is deleted. Unknown for everything else.
    FileIdentity made;

    // As the file system gives it (platform/native_names.h).
    QString path() const;
    // The file type's description, else its extension in capitals.
    QString typeDescription() const;

    // By id and URL; name, size, date and flag are not compared (the
    // thumbnail is the store's, kept apart).
    friend bool operator==(const ShelfItem& a, const ShelfItem& b);
};

} // namespace tw
