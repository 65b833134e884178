#include "platform/freedesktop_thumbnails.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

namespace tw {

ShelfManager& StartupServices::shelf() {
    Parts& p = *parts_;
    if (!p.shelf) {
        p.thumbnails = std::make_unique<FreedesktopThumbnails>(queue_);
        p.shelf = std::make_unique<ShelfManager>(settings_, queue_, p.files, p.bookmarks, *p.thumbnails,
                                                 isolatedShelfFolder_);
        // Expiry deletes the shelf's own files, which the records on disk still name.
        p.shelf->start(isolated_ ? ShelfManager::Expiry::off : ShelfManager::Expiry::follows);
    }
    return *p.shelf;
}

void StartupServices::flushPendingWrites() {
    if (parts_->shelf) parts_->shelf->flush();
}

ClipboardManager& StartupServices::clipboardHistory() {
    Parts& p = *parts_;
    if (!p.clipboardHistory) {
        p.clipboard = std::make_unique<X11Clipboard>(queue_);
        p.frontmost = std::make_unique<X11FrontmostApp>();
        p.clipboardHistory = std::make_unique<ClipboardManager>(settings_, queue_, *p.clipboard, *p.frontmost, shelf());
    }
    return *p.clipboardHistory;
}

FolderCatcherServices StartupServices::catcherServices() {
    return FolderCatcherServices{settings_, notifications_,
                                 queue_,    parts_->folderWatch,
                                 *this,     [this](const QUrl& url) { return shelf().add(url, false); }};
}

} // namespace tw
