/*
 * Makes the shelf and the clipboard history on first use and keeps them in parts_, so later calls
 * return the same objects. The history is built on the shelf, and the folder catchers put their
 * files on it too.
 */
#include "platform/clipboard.h"
#include "platform/frontmost_app.h"
#include "platform/thumbnails.h"
#include "shelf/clipboard_manager.h"
#include "shelf/folder_catcher.h"
#include "shelf/shelf_manager.h"
#include "shell/startup_adapters.h"
#include "shell/startup_services.h"
#include "shell/startup_services_parts.h"

namespace tw {

ShelfManager& StartupServices::shelf() {
    Parts& p = *parts_;
    if (!p.shelf) {
        p.thumbnails = adapters::thumbnails(queue_);
        // The files and bookmarks are dereferenced here, so both must be in parts_ before the
        // first call.
        p.shelf = std::make_unique<ShelfManager>(settings_, queue_, *p.files, *p.bookmarks, *p.thumbnails,
                                                 profile_ == RunProfile::selfTest ? selfTestPath(QStringLiteral("Shelf"))
                                                                                  : QString());
        // Expiry deletes the shelf's own files, which the records on disk still name.
        p.shelf->start(profile_ == RunProfile::live ? ShelfManager::Expiry::follows : ShelfManager::Expiry::off);
    }
    return *p.shelf;
}

void StartupServices::flushPendingWrites() {
    // Asks for the pointer, not shelf(), which would build a shelf just to flush it.
    if (parts_->shelf) parts_->shelf->flush();
}

ClipboardManager& StartupServices::clipboardHistory() {
    Parts& p = *parts_;
    if (!p.clipboardHistory) {
        p.clipboard = adapters::clipboard(queue_);
        p.frontmost = adapters::frontmostApp(queue_);
        p.clipboardHistory = std::make_unique<ClipboardManager>(settings_, queue_, *p.clipboard, *p.frontmost, shelf());
    }
    return *p.clipboardHistory;
}

FolderCatcherServices StartupServices::catcherServices() {
    return FolderCatcherServices{
        settings_, notifications_, queue_, *parts_->folderWatch, *parts_->files, *this, [this](const QUrl& url) {
            // Looked up when a file arrives, so handing out these services does not build the
            // shelf.
            return shelf().add(url, false);
        }};
}

} // namespace tw
