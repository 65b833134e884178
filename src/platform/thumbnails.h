#pragma once

#include <QImage>
#include <QString>
#include <functional>

namespace tw {

// Thumbnails of files, produced away from the main thread.
class Thumbnails {
public:
    using Completion = std::function<void(QImage)>;
    virtual ~Thumbnails() = default;
    // Calls `done` later on the main queue with an image at most `pixels`
    // square: a preview of the file when one can be had, else its type icon.
    virtual void request(const QString& path, int pixels, Completion done) = 0;
};

} // namespace tw
