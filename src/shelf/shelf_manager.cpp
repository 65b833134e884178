#include "shelf/shelf_manager.h"

#include "core/app_identity.h"
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "core/standard_folders.h"
#include "platform/file_ops.h"
#include "platform/native_names.h"
#include "platform/thumbnails.h"
#include "shelf/shelf_names.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

namespace tw {
namespace {

void log(const QString& message) { DiagnosticLog::write(QStringLiteral("shelf"), message); }

// ["a", "b"]
QString listText(const QStringList& texts) {
    QStringList quoted;
    for (const QString& text : texts) quoted.append(QLatin1Char('"') + text + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The folder holding `path`; a trailing "/" does not make a folder its own.
QString parentFolder(const QString& path) { return QFileInfo(QDir::cleanPath(path)).absolutePath(); }

QString canonicalFolderOf(const QString& path) { return QFileInfo(parentFolder(path)).canonicalFilePath(); }

// File managers put the dragged files' paths or URLs in the text as well.
bool namesOnlyFiles(const QString& text, const QList<QUrl>& files) {
    QStringList names;
    for (const QUrl& url : files) {
        names << nativeNames::localPath(url) << url.toString() << QString::fromUtf8(url.toEncoded());
    }
    bool any = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) continue;
        if (!names.contains(trimmed)) return false;
        any = true;
    }
    return any;
}

// What the shelf refuses, in words for the log; empty for what it takes.
QString refusedKind(FileKind kind) {
    switch (kind) {
    case FileKind::regular:
    case FileKind::folder:
    case FileKind::missing: return {};
    case FileKind::pipe: return QStringLiteral("a named pipe");
    case FileKind::device: return QStringLiteral("a device");
    case FileKind::socket: return QStringLiteral("a socket");
    case FileKind::kernel: return QStringLiteral("a file the kernel makes up, as in /proc");
    }
    return {};
}

} // namespace

ShelfManager::ShelfManager(Settings& settings, MainQueue& queue, FileOps& files, Bookmarks& bookmarks,
                           Thumbnails& thumbnails, QString folder)
    : settings_(settings),
      queue_(queue),
      files_(files),
      bookmarks_(bookmarks),
      // An answer for an item that has left changes nothing shown.
      thumbnailCache_(thumbnails, thumbnailPixels, [this](const QUuid& id) {
          if (item(id)) emit changed();
      }),
      folder_(folder.isEmpty() ? standardFolder() : QDir::cleanPath(folder)) {
    // The folder is made with the first file the shelf makes, so a shelf
    // that only lists makes nothing.
}

ShelfManager::~ShelfManager() { flush(); }

QString ShelfManager::standardFolder() {
    return standardDirectory(StandardFolder::caches, QStringLiteral(".cache")) + QLatin1Char('/') +
           appId + QStringLiteral("/Shelf");
}

void ShelfManager::start(Expiry expiry) {
    expires_ = expiry == Expiry::follows;
    // A reset (no key) counts as a change of this key too.
    settingsSubscription_ = settings_.notifications().observe(notice::settingsChanged, [this](const Notification& n) {
        if (n.concerns(key::shelfExpiryHours.key())) updateExpiryTimer();
    });
    restorePending_ = true;
    restoreTimer_ = queue_.after(restoreDelay, [this] { restoreNow(); });
}

void ShelfManager::restoreNow() const {
    if (!std::exchange(restorePending_, false)) return;
    // Reading the shelf is not changing it, so callers that only read may
    // be const; the restore itself is what `start` would have done.
    auto* self = const_cast<ShelfManager*>(this);
    self->restoreTimer_.cancel();
    self->restore();
    self->dropExpiredItems();
    self->updateExpiryTimer();
}

void ShelfManager::updateExpiryTimer() {
    if (!expires_ || items_.empty() || settings_.get(key::shelfExpiryHours) <= 0) {
        expiryTimer_.cancel();
        return;
    }
    if (!expiryTimer_.isPending()) expiryTimer_ = queue_.every(expiryInterval, [this] { dropExpiredItems(); });
}

const ShelfItem* ShelfManager::item(const QUuid& id) const {
    restoreNow();
    auto it = std::find_if(items_.begin(), items_.end(), [&](const ShelfItem& i) { return i.id == id; });
    return it == items_.end() ? nullptr : &*it;
}

void ShelfManager::setSelection(QSet<QUuid> ids) {
    restoreNow();
    if (ids == selection_) return;
    selection_ = std::move(ids);
    emit changed();
}

ShelfItem ShelfManager::makeItem(const QString& path, QUrl url, bool isTemporary, Seconds addedAt) const {
    ShelfItem item;
    item.id = QUuid::createUuid();
    item.url = std::move(url);
    item.name = lastPathComponent(path);
    item.size = files_.size(path);
    item.addedAt = addedAt;
    item.isTemporary = isTemporary;
    return item;
}

bool ShelfManager::add(const QUrl& url, bool isTemporary) {
    // The duplicate check needs the stored items.
    restoreNow();
    const QString path = nativeNames::localPath(url);
    if (path.isEmpty() || !files_.exists(path)) {
        log(QStringLiteral("rejected, file does not exist (or is unreadable): ") + path);
        return false;
    }
    // Reading one could block, never end or give what is not the file.
    if (const QString kind = refusedKind(files_.kind(path)); !kind.isEmpty()) {
        log(QStringLiteral("rejected, not a regular file or folder (%1): %2").arg(kind, path));
        return false;
    }
    if (byUrl_.contains(url)) {
        log(QStringLiteral("rejected, already on the shelf: ") + lastPathComponent(path));
        return false;
    }
    ShelfItem item = makeItem(path, url, isTemporary, queue_.clock().now());
    if (isTemporary) item.made = madeFiles_.value(path);
    madeFiles_.remove(path);
    if (const auto record = makeRecord(item)) records_.insert(item.id, *record);
    insertItem(item);
    // One pass: a "%1" inside the name must stay as it is.
    log(QStringLiteral("added %1, now holding %2").arg(item.name, QString::number(items_.size())));
    return true;
}

void ShelfManager::insertItem(ShelfItem item) {
    byUrl_.insert(item.url, item.id);
    items_.push_front(std::move(item));
    persist();
    emit changed();
}

bool ShelfManager::addContents(const ClipboardSnapshot& contents) {
    log(QStringLiteral("reading drop, types=") + listText(contents.types));
    QStringList paths;
    for (const QUrl& url : contents.fileUrls) paths.append(nativeNames::localPath(url));
    log(QStringLiteral("file URLs on pasteboard: ") + listText(paths));

    bool added = false;
    for (const QUrl& url : contents.fileUrls) added = add(url, false) || added;
    if (added) return true;
    if (addWebLink(contents)) return true;
    if (addImage(contents)) return true;
    return addText(contents).value_or(false);
}

bool ShelfManager::addWebLink(const ClipboardSnapshot& contents) {
    if (contents.urls.isEmpty()) return false;
    const QUrl& link = contents.urls.first();
    if (!link.scheme().startsWith(QLatin1String("http"))) return false;
    const QString host = link.host();
    const QString name = (host.isEmpty() ? QStringLiteral("Link") : host) + QStringLiteral(".webloc");
    const auto made = makeFile(name, weblocData(link));
    return made && add(*made, true);
}

bool ShelfManager::addImage(const ClipboardSnapshot& contents) {
    if (!contents.hasImage()) return false;
    const QImage image = QImage::fromData(contents.imageData);
    if (image.isNull()) return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;
    const auto made = makeFile(QStringLiteral("Dropped Image ") + timestampSuffix() + QStringLiteral(".png"), png);
    return made && add(*made, true);
}

std::optional<bool> ShelfManager::addText(const ClipboardSnapshot& contents) {
    if (!contents.text || contents.text->isEmpty()) return std::nullopt;
    // Files already on the shelf: their paths are not new content.
    if (!contents.fileUrls.isEmpty() && namesOnlyFiles(*contents.text, contents.fileUrls)) return std::nullopt;
    const auto made =
        makeFile(QStringLiteral("Dropped Text ") + timestampSuffix() + QStringLiteral(".txt"), contents.text->toUtf8());
    return made && add(*made, true);
}

void ShelfManager::remove(const QUuid& id) { removeItem(id, true); }

void ShelfManager::removeItem(const QUuid& id, bool deleteFile) {
    restoreNow();
    auto it = std::find_if(items_.begin(), items_.end(), [&](const ShelfItem& i) { return i.id == id; });
    if (it == items_.end()) return;
    const ShelfItem gone = *it;
    items_.erase(it);
    forgetRecord(gone);
    selection_.remove(id);
    if (deleteFile) deleteIfOurs(gone);
    persist();
    emit changed();
}

bool ShelfManager::forgetVanishedItems(const std::optional<QUuid>& id) {
    restoreNow();
    bool changedAny = false;
    for (auto it = items_.begin(); it != items_.end();) {
        if (files_.exists(it->path())) {
            ++it;
            continue;
        }
        changedAny = true;
        const QByteArray stored = records_.value(it->id);
        const auto record = BookmarkRecord::decode(stored);
        // A made file is only ever at its own path; the user's may have been
        // renamed in its folder.
        const auto found = record && !it->isTemporary ? bookmarks_.resolve(*record) : std::nullopt;
        if (found && !byUrl_.contains(nativeNames::fileUrl(*found))) {
            forgetRecord(*it);
            it->url = nativeNames::fileUrl(*found);
            it->name = lastPathComponent(*found);
            byUrl_.insert(it->url, it->id);
            if (const auto made = makeRecord(*it)) records_.insert(it->id, *made);
            ++it;
            continue;
        }
        if (!stored.isEmpty()) unresolved_.append(stored);
        selection_.remove(it->id);
        forgetRecord(*it);
        it = items_.erase(it);
    }
    if (changedAny) {
        persist();
        emit changed();
    }
    return !id || item(*id);
}

void ShelfManager::removeSelected() {
    const QSet<QUuid> snapshot = selection_;
    for (const QUuid& id : snapshot) remove(id);
    setSelection({});
}

void ShelfManager::clear() {
    // What is cleared must not come back a turn later.
    restoreNow();
    for (const ShelfItem& item : items_) deleteIfOurs(item);
    items_.clear();
    records_.clear();
    byUrl_.clear();
    selection_.clear();
    // A cleared shelf stays empty when a missing file turns up again.
    unresolved_.clear();
    persist();
    emit changed();
}

bool ShelfManager::isInsideFolder(const QString& path) const {
    const QString ours = QFileInfo(folder_).canonicalFilePath();
    return !ours.isEmpty() && canonicalFolderOf(path) == ours;
}

void ShelfManager::deleteIfOurs(const ShelfItem& item) {
    if (!item.isTemporary) return;
    if (holds_.contains(item.path())) {
        heldDeletions_.insert(item.path(), item.made);
        return;
    }
    // Only the file the shelf made, still in its folder; a failure is ignored.
    if (isInsideFolder(item.path())) files_.removeRegularFile(item.path(), item.made);
}

void ShelfManager::holdFile(const QUrl& url) { ++holds_[nativeNames::localPath(url)]; }

bool ShelfManager::isHeld(const QUrl& url) const { return holds_.contains(nativeNames::localPath(url)); }

void ShelfManager::releaseFile(const QUrl& url) {
    restoreNow();
    const QString path = nativeNames::localPath(url);
    auto it = holds_.find(path);
    if (it == holds_.end()) return;
    if (--it.value() > 0) return;
    holds_.erase(it);
    const auto deletion = heldDeletions_.constFind(path);
    if (deletion == heldDeletions_.constEnd()) return;
    const FileIdentity made = *deletion;
    heldDeletions_.erase(deletion);
    // Dropped back on the shelf meanwhile: the file is wanted again.
    if (std::any_of(items_.begin(), items_.end(), [&](const ShelfItem& i) { return i.path() == path; })) return;
    if (isInsideFolder(path)) files_.removeRegularFile(path, made);
}

ShelfManager::RenameResult ShelfManager::renameItem(const QUuid& id, const QString& newName) {
    restoreNow();
    auto it = std::find_if(items_.begin(), items_.end(), [&](const ShelfItem& i) { return i.id == id; });
    if (it == items_.end()) return RenameResult::noItem;
    QString name = newName.trimmed();
    if (name.isEmpty()) return RenameResult::invalidName;
    if (name == it->name) return RenameResult::unchanged;
    // Sanitised first, so "/" never splits off a false extension.
    auto clean = sanitizedFileName(name);
    if (!clean) return RenameResult::invalidName;
    const QString oldExtension = fileExtension(it->name);
    if (!oldExtension.isEmpty() && fileExtension(*clean).isEmpty())
        clean = sanitizedFileName(*clean + QLatin1Char('.') + oldExtension);
    if (*clean == it->name) return RenameResult::unchanged;
    const QString target = parentFolder(it->path()) + QLatin1Char('/') + *clean;
    if (files_.exists(target) || files_.isLink(target)) return RenameResult::nameTaken;
    const FileResult moved = files_.move(it->path(), target);
    if (!moved.ok) {
        log(QStringLiteral("rename failed: ") + moved.error);
        return RenameResult::failed;
    }
    forgetRecord(*it);
    it->url = nativeNames::fileUrl(target);
    it->name = *clean;
    // A move within the folder keeps the file; one that had to copy made a
    // new one, ours only if the old one was.
    if (it->made.isKnown()) it->made = files_.identity(target);
    byUrl_.insert(it->url, it->id);
    if (const auto record = makeRecord(*it)) records_.insert(it->id, *record);
    persist();
    emit changed();
    return RenameResult::renamed;
}

bool ShelfManager::send(const QUuid& id, const QString& folder, bool keepingOriginal) {
    const ShelfItem* found = item(id);
    if (!found) return false;
    const ShelfItem sent = *found;
    const QString destination = QDir::cleanPath(folder);
    const QString name = freeFileName(sent.name, [&](const QString& candidate) {
        const QString path = destination + QLatin1Char('/') + candidate;
        return files_.exists(path) || files_.isLink(path);
    });
    const QString target = destination + QLatin1Char('/') + name;
    const FileResult result = keepingOriginal ? files_.copy(sent.path(), target) : files_.move(sent.path(), target);
    for (const QString& skipped : result.skipped) log(QStringLiteral("send skipped ") + skipped);
    if (!result.ok) {
        log(QStringLiteral("send failed: ") + result.error);
        return false;
    }
    // The shelf keeps what it makes private; a copy the user sent to a
    // folder is theirs, as any new file there would be.
    if (sent.isTemporary) files_.giveNewFileMode(target);
    // The file has left; nothing of ours remains to delete.
    if (!keepingOriginal) removeItem(id, false);
    log(QStringLiteral("sent %1 to %2").arg(sent.name, lastPathComponent(destination)));
    return true;
}

QList<QUrl> ShelfManager::selectedURLs() const {
    restoreNow();
    QList<QUrl> urls;
    for (const ShelfItem& item : items_)
        if (selection_.contains(item.id)) urls.append(item.url);
    return urls;
}

QList<QUrl> ShelfManager::shareURLs() const {
    QList<QUrl> urls = selectedURLs();
    if (!urls.isEmpty()) return urls;
    for (const ShelfItem& item : items_) urls.append(item.url);
    return urls;
}

QUrl ShelfManager::uniqueURL(const QString& name) const {
    const QString free = freeFileName(name, [&](const QString& candidate) {
        const QString path = folder_ + QLatin1Char('/') + candidate;
        return files_.exists(path) || files_.isLink(path);
    });
    return nativeNames::fileUrl(folder_ + QLatin1Char('/') + free);
}

std::optional<QUrl> ShelfManager::makeFile(const QString& name, const QByteArray& data) {
    files_.makeFolder(folder_);
    // Another writer may take the free name first: then look again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QUrl url = uniqueURL(name);
        const QString path = nativeNames::localPath(url);
        const FileResult written = files_.createExclusive(path, data);
        if (written.ok) {
            madeFiles_.insert(path, written.made);
            return url;
        }
        if (!written.exists) return std::nullopt;
    }
    return std::nullopt;
}

QString ShelfManager::timestampSuffix() const { return timestampSuffix(queue_.clock().now()); }

QString ShelfManager::timestampSuffix(Seconds unixSeconds) { return timestampText(unixSeconds); }

void ShelfManager::dropExpiredItems() {
    restoreNow();
    const qint64 hours = settings_.get(key::shelfExpiryHours);
    if (!expires_ || hours <= 0) return;
    const Seconds cutoff = queue_.clock().now() - double(hours) * 3600.0;
    std::vector<QUuid> expired;
    for (const ShelfItem& item : items_)
        if (item.addedAt < cutoff) expired.push_back(item.id);
    for (const QUuid& id : expired) remove(id);
    if (!expired.empty()) log(QStringLiteral("dropped %1 expired item(s)").arg(expired.size()));
}

std::optional<QImage> ShelfManager::thumbnail(const QUuid& id) {
    const ShelfItem* shown = item(id);
    return shown ? thumbnailCache_.get(id, shown->path()) : std::nullopt;
}

std::optional<QByteArray> ShelfManager::makeRecord(const ShelfItem& item) const {
    auto record = bookmarks_.make(item.path(), item.isTemporary, item.addedAt);
    if (!record) return std::nullopt;
    // A made file is known by how it was made, never by what is there now.
    if (item.isTemporary) {
        record->device = item.made.device;
        record->inode = item.made.inode;
    }
    return record->encode();
}

void ShelfManager::forgetRecord(const ShelfItem& item) {
    records_.remove(item.id);
    const auto at = byUrl_.constFind(item.url);
    if (at != byUrl_.constEnd() && *at == item.id) byUrl_.erase(at);
}

void ShelfManager::persist() {
    if (!saveTimer_.isPending()) saveTimer_ = queue_.after(saveDelay, [this] { save(); });
    updateExpiryTimer();
}

void ShelfManager::flush() {
    if (!saveTimer_.isPending()) return;
    saveTimer_.cancel();
    save();
}

void ShelfManager::save() {
    QVariantList records;
    records.reserve(qsizetype(items_.size()) + unresolved_.size());
    for (const ShelfItem& item : items_) {
        auto record = records_.constFind(item.id);
        // Restored from a record that no longer says where it is, or whose
        // file was missing when it changed: made now, when it can be.
        if (record == records_.constEnd()) {
            const auto made = makeRecord(item);
            if (!made) continue;
            record = records_.insert(item.id, *made);
        }
        records.append(*record);
    }
    for (const QByteArray& record : unresolved_) records.append(record);
    // Straight into the store: this key announces nothing.
    settings_.store().setValue(key::shelfBookmarks.key(), records);
}

void ShelfManager::restore() {
    const QVariant stored = settings_.store().value(key::shelfBookmarks.key());
    if (stored.typeId() != QMetaType::QVariantList) return;
    std::deque<ShelfItem> restored;
    QHash<QUrl, QUuid> byUrl;
    int unreadable = 0;
    for (const QVariant& value : stored.toList()) {
        const auto record =
            value.typeId() == QMetaType::QByteArray ? BookmarkRecord::decode(value.toByteArray()) : std::nullopt;
        if (!record) {
            ++unreadable;
            continue;
        }
        // A file the shelf made is only ever its own path in its folder:
        // another file of the same identity is not ours to delete.
        const auto path = record->shelfMade ? (isInsideFolder(record->path) && files_.exists(record->path)
                                                   ? std::optional(record->path)
                                                   : std::nullopt)
                                            : bookmarks_.resolve(*record);
        if (!path) {
            unresolved_.append(value.toByteArray());
            continue;
        }
        const QUrl url = nativeNames::fileUrl(*path);
        if (byUrl.contains(url)) continue;
        // Ours only while it is still the file that was made; without a
        // recorded identity nothing proves it, so it is kept as the user's.
        const FileIdentity made{record->device, record->inode};
        const bool ours = record->shelfMade && made.isKnown() && files_.identity(*path) == made;
        const Seconds addedAt = record->addedAt > 0 ? record->addedAt : queue_.clock().now();
        restored.push_back(makeItem(*path, url, ours, addedAt));
        byUrl.insert(url, restored.back().id);
        if (ours) restored.back().made = made;
        // Kept as stored until the item changes, also while its file is away.
        if (*path == record->path && ours == record->shelfMade) records_.insert(restored.back().id, value.toByteArray());
    }
    if (unreadable > 0) log(QStringLiteral("left out %1 stored item(s) that could not be read").arg(unreadable));
    items_ = std::move(restored);
    byUrl_ = std::move(byUrl);
    updateExpiryTimer();
    emit changed();
}

} // namespace tw
