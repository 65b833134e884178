#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tw {

// Stops its watch when destroyed.
class FolderWatchToken {
public:
    virtual ~FolderWatchToken() = default;
};

// The entries of one folder: names created or moved in. Writes into the
// files inside are not events, so a long download being written costs
// nothing. Callbacks run on the main thread.
class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    // `changed` after each burst of events, with the names that appeared in
    // it (possibly not all of them when the kernel dropped events); `gone`
    // once when the folder itself is deleted or moved away (the watch has
    // then ended). None when the folder cannot be watched.
    virtual std::unique_ptr<FolderWatchToken> watch(const QString& folder,
                                                    std::function<void(const QStringList& appeared)> changed,
                                                    std::function<void()> gone) = 0;
};

} // namespace tw
