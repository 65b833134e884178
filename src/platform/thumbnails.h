#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace tw {

class MainQueue;

// Thumbnails of files, produced away from the main thread.
class Thumbnails {
public:
    using Completion = std::function<void(QImage)>;
    virtual ~Thumbnails() = default;
    // Calls `done` later on the main queue with an image at most `pixels`
    // square: a preview of the file when one can be had, else its type icon.
    virtual void request(const QString& path, int pixels, Completion done) = 0;
};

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
