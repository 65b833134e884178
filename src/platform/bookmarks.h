#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tw {

// What the shelf keeps of one item across restarts.
struct BookmarkRecord {
    QString path;
    // The file's identity when the record was made; 0 when unknown.
    quint64 device = 0;
    quint64 inode = 0;
    // The shelf made this file in its own folder and may delete it.
    bool shelfMade = false;
    // Wall seconds since the epoch.
    double addedAt = 0;

    // A small versioned JSON object; decode gives none for anything else.
    QByteArray encode() const;
    static std::optional<BookmarkRecord> decode(const QByteArray& data);
};

// Finds files again after a restart.
class Bookmarks {
public:
    virtual ~Bookmarks() = default;
    // A record of the file at `path` with its current identity; none when
    // nothing is there.
    virtual std::optional<BookmarkRecord> make(const QString& path, bool shelfMade, double addedAt) const = 0;
    // Where the record's file is now: at its path, else the entry of the same
    // identity in its old folder (a rename, for records not made by the
    // shelf); none when neither is found.
    virtual std::optional<QString> resolve(const BookmarkRecord& record) const = 0;
};

} // namespace tw
