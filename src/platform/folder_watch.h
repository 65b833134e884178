#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace tw {

// Stops its watch when destroyed.
class FolderWatchToken {
public:
    virtual ~FolderWatchToken() = default;
};

// Events of one folder: an entry created, moved in, written or closed after
// writing. Callbacks run on the main thread.
class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    // `changed` after each burst of events; `gone` once when the folder
    // itself is deleted or moved away (the watch has then ended). None when
    // the folder cannot be watched.
    virtual std::unique_ptr<FolderWatchToken> watch(const QString& folder, std::function<void()> changed,
                                                    std::function<void()> gone) = 0;
};

// The same through inotify.
class InotifyFolderWatch final : public FolderWatch {
public:
    std::unique_ptr<FolderWatchToken> watch(const QString& folder, std::function<void()> changed,
                                            std::function<void()> gone) override;
};

} // namespace tw
