#pragma once

#include "platform/bookmarks.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "shelf/clipboard_snapshot.h"
#include "shelf/shelf_item.h"
#include "shelf/shelf_thumbnails.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <deque>
#include <optional>

namespace tw {

class FileOps;
class Settings;
class Thumbnails;

// The shelf: a newest-first list of parked files, kept across restarts.
// Content that arrives without a file (links, images, text) becomes a file
// in the shelf's own folder, deleted again when its item leaves.
class ShelfManager : public QObject {
    Q_OBJECT
public:
    static constexpr Seconds expiryInterval = 300;
    // Changes that follow each other within this long are stored together.
    static constexpr Seconds saveDelay = 0.5;
    static constexpr int thumbnailPixels = 256;

    // `folder` is where made files go; empty means the standard one.
    ShelfManager(Settings& settings, MainQueue& queue, FileOps& files, Bookmarks& bookmarks, Thumbnails& thumbnails,
                 QString folder = {});
    ~ShelfManager() override;

    // Restores the stored shelf, drops what expired and follows the expiry
    // setting. Call once. Without expiry nothing ever expires: the modes
    // that must leave the user's files alone start it so. The shelf is
    // read `restoreDelay` later, once the panels are up and drawn (a read
    // on the queue's next turn would still hold up their first frame);
    // whatever asks for the shelf before that has it read at once.
    static constexpr Seconds restoreDelay = 1.0;
    enum class Expiry { follows, off };
    void start(Expiry expiry = Expiry::follows);

    // Newest first.
    const std::deque<ShelfItem>& items() const {
        restoreNow();
        return items_;
    }
    const ShelfItem* item(const QUuid& id) const;
    const QSet<QUuid>& selection() const { return selection_; }
    void setSelection(QSet<QUuid> ids);
    // The item's thumbnail when it is at hand; otherwise none, and it is
    // made (`changed` follows). Only tiles being shown ask, and only the
    // last few are kept.
    std::optional<QImage> thumbnail(const QUuid& id);
    const ShelfThumbnails& thumbnails() const { return thumbnailCache_; }

    // Puts one file or folder on the shelf; false when it is missing, already
    // there, or neither a regular file nor a folder (a pipe, a device, a
    // kernel file of /proc).
    bool add(const QUrl& url, bool isTemporary);
    // A drop: its files, else its first web link, else its image, else its
    // text. True when anything was added.
    bool addContents(const ClipboardSnapshot& contents);
    void remove(const QUuid& id);
    // Items whose files another program moved or deleted leave the shelf,
    // as they would at the next start, their records kept in case the file
    // comes back by then; one renamed within its folder follows its file.
    // True when the item `id` (if given) is still there afterwards.
    bool forgetVanishedItems(const std::optional<QUuid>& id = std::nullopt);
    void removeSelected();
    void clear();
    // Why a rename did or did not happen.
    enum class RenameResult { renamed, noItem, unchanged, invalidName, nameTaken, failed };
    RenameResult renameItem(const QUuid& id, const QString& newName);
    bool rename(const QUuid& id, const QString& newName) { return renameItem(id, newName) == RenameResult::renamed; }
    bool send(const QUuid& id, const QString& folder, bool keepingOriginal);

    // A drag out of the shelf reads the file until the drop: while a file is
    // held, removing its item keeps a file the shelf made, and the last
    // release deletes it (unless an item stands for it again by then).
    void holdFile(const QUrl& url);
    void releaseFile(const QUrl& url);
    bool isHeld(const QUrl& url) const;

    // The selected items' URLs, else every item's, in shelf order.
    QList<QUrl> shareURLs() const;
    QList<QUrl> selectedURLs() const;

    // The shelf's own folder.
    const QString& folder() const { return folder_; }
    static QString standardFolder();
    // A free file name in the shelf's folder.
    QUrl uniqueURL(const QString& name) const;
    // Writes a new file of that name (or a free variant) into the shelf's
    // folder; none when it could not be written. Added as temporary, it is
    // the shelf's to delete for as long as it is that same file.
    std::optional<QUrl> makeFile(const QString& name, const QByteArray& data);
    QString timestampSuffix() const;
    static QString timestampSuffix(Seconds unixSeconds);

    void dropExpiredItems();
    // The expiry check runs every `expiryInterval` only while items can
    // expire: the shelf holds some and "shelfExpiryHours" is above 0.
    bool isExpiryTimerArmed() const {
        restoreNow();
        return expiryTimer_.isPending();
    }

    // Stores the changes still waiting for `saveDelay` now; the destructor
    // does it too.
    void flush();
    bool hasPendingSave() const { return saveTimer_.isPending(); }

signals:
    void changed();

private:
    // What `start` left for its next turn, done now; nothing once done.
    void restoreNow() const;
    void restore();
    // Marks the shelf changed; it is stored `saveDelay` after the first
    // change not yet stored.
    void persist();
    void save();
    std::optional<QByteArray> makeRecord(const ShelfItem& item) const;
    void forgetRecord(const ShelfItem& item);
    void updateExpiryTimer();
    ShelfItem makeItem(const QString& path, QUrl url, bool isTemporary, Seconds addedAt) const;
    void insertItem(ShelfItem item);
    void removeItem(const QUuid& id, bool deleteFile);
    void deleteIfOurs(const ShelfItem& item);
    bool isInsideFolder(const QString& path) const;
    bool addWebLink(const ClipboardSnapshot& contents);
    bool addImage(const ClipboardSnapshot& contents);
    std::optional<bool> addText(const ClipboardSnapshot& contents);

    Settings& settings_;
    MainQueue& queue_;
    FileOps& files_;
    Bookmarks& bookmarks_;
    ShelfThumbnails thumbnailCache_;
    QString folder_;
    // A deque: a new item goes in front at the same cost however long the
    // shelf is.
    std::deque<ShelfItem> items_;
    QSet<QUuid> selection_;
    // Stored records whose files were not found at start; kept for later.
    QList<QByteArray> unresolved_;
    // Each item's stored record, made when the item is and again only when
    // it changes; kept while its file is briefly missing.
    QHash<QUuid, QByteArray> records_;
    // The items by address, for the duplicate check.
    QHash<QUrl, QUuid> byUrl_;
    TimerToken saveTimer_;
    QHash<QString, int> holds_;
    // Made files whose items left while they were held, as they were made.
    QHash<QString, FileIdentity> heldDeletions_;
    // Files `makeFile` wrote that no item stands for yet.
    QHash<QString, FileIdentity> madeFiles_;
    TimerToken expiryTimer_;
    bool expires_ = true;
    mutable bool restorePending_ = false;
    TimerToken restoreTimer_;
    NotificationCenter::Subscription settingsSubscription_;
};

} // namespace tw
