#pragma once

#include <QUrl>

#include <functional>

namespace tw {

// The desktop's file services: a quick preview of a file, or a file-manager
// window with the file selected. Each call answers later on the main thread
// whether a service showed it, so the caller can fall back.
class FilePreviewer {
public:
    using Done = std::function<void(bool shown)>;
    virtual ~FilePreviewer() = default;
    virtual void preview(const QUrl& file, Done done) = 0;
    virtual void reveal(const QUrl& file, Done done) = 0;
};

} // namespace tw
