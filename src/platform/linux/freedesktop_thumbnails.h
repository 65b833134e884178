#pragma once

#include "platform/thumbnails.h"

#include <QImage>
#include <QString>
#include <memory>

namespace tw {

class MainQueue;

// The freedesktop thumbnail cache, else the image itself read with a memory
// limit on a pool thread, else the icon theme's icon for the file's type.
class FreedesktopThumbnails final : public Thumbnails {
public:
    explicit FreedesktopThumbnails(MainQueue& queue);
    // Answers still being made are dropped, never handed to the queue.
    ~FreedesktopThumbnails() override;
    void request(const QString& path, int pixels, Completion done) override;

    // Where the cache keeps the thumbnail of `path` for that size class.
    static QString cachePath(const QString& path, bool large);
    // Runs on any thread; a null image when there is no preview.
    static QImage preview(const QString& path, int pixels);
    // Main thread only.
    static QImage typeIcon(const QString& path, int pixels);

private:
    struct Link;
    std::shared_ptr<Link> link_;
};

} // namespace tw
